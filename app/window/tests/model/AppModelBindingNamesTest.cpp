// The window binds the application model by name, and QML reads a missing name as undefined
// without complaint: this check holds the real AppModel to every name of the window's stand-in.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/model/models/AppModel.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::window {
namespace {

std::unique_ptr<QGuiApplication> makeApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing compiled from QML is kept in the cache folder of whoever runs the tests.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    static int argc = 1;
    static char name[] = "AppModelBindingNamesTest";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::set<QString> methodNames(const QMetaObject& meta, int from) {
    std::set<QString> names;
    for (int index = from; index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        if (method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot)
            names.insert(QString::fromLatin1(method.name()));
    }
    return names;
}

// Holds one object of the stand-in to the real type it stands for: every name it declares
// (its `standInOnly` names excepted) is a property of the real type that updates bindings, or
// a method the real type can be asked; returns the number of properties checked.
int expectNamesOf(const QObject& standIn, const QMetaObject& real, const std::set<QString>& written,
                  std::set<QString> standInOnly = {}) {
    for (const QVariant& name : standIn.property("standInOnly").toList()) standInOnly.insert(name.toString());
    EXPECT_FALSE(standInOnly.empty()) << real.className();
    const QMetaObject& fake = *standIn.metaObject();
    int checked = 0;
    for (int index = QObject::staticMetaObject.propertyCount(); index < fake.propertyCount(); ++index) {
        const QString name = QString::fromLatin1(fake.property(index).name());
        if (standInOnly.contains(name)) continue;
        ++checked;
        const int found = real.indexOfProperty(name.toLatin1().constData());
        if (found < 0) {
            ADD_FAILURE() << real.className() << " has no property " << name.toStdString();
            continue;
        }
        const QMetaProperty property = real.property(found);
        EXPECT_TRUE(property.hasNotifySignal() || property.isConstant())
            << name.toStdString() << " would not update the window's bindings";
        if (written.contains(name)) {
            EXPECT_TRUE(property.isWritable()) << name.toStdString();
        }
    }
    const std::set<QString> realMethods = methodNames(real, QObject::staticMetaObject.methodCount());
    for (const QString& name : methodNames(fake, QObject::staticMetaObject.methodCount())) {
        if (standInOnly.contains(name)) continue;
        EXPECT_TRUE(realMethods.contains(name)) << real.className() << " cannot be asked " << name.toStdString() << "()";
    }
    return checked;
}

TEST(AppModelBindingNamesTest, RealModelHasEveryNameOfTheWindowsStandIn) {
    const auto application = makeApplication();
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(QString::fromStdString(::sorvi::testing::buildPath(SORVI_FAKE_APP_MODEL))));
    std::unique_ptr<QObject> standIn(component.create());
    ASSERT_TRUE(standIn) << component.errorString().toStdString();

    // The properties the window writes back.
    const std::set<QString> written = {"selection", "installPrompt", "showingUpdateSheet", "alertMessage"};
    // The parts, as the window reaches them through the model's constant properties.
    const std::vector<std::pair<const char*, const QMetaObject*>> parts = {
        {"navigation", &appmodel::AppNavigation::staticMetaObject},
        {"status", &appmodel::AppStatus::staticMetaObject},
        {"settings", &appmodel::AppSettings::staticMetaObject},
        {"updates", &appmodel::AppUpdates::staticMetaObject},
    };
    int checked = 0;
    for (const auto& [name, real] : parts) {
        auto* part = standIn->property(name).value<QObject*>();
        ASSERT_NE(part, nullptr) << "the stand-in has no part " << name;
        checked += expectNamesOf(*part, *real, written);
        const int index = appmodel::AppModel::staticMetaObject.indexOfProperty(name);
        ASSERT_GE(index, 0) << "AppModel has no part " << name;
        EXPECT_TRUE(appmodel::AppModel::staticMetaObject.property(index).isConstant()) << name;
    }
    // The root's own names; the parts are checked above.
    std::set<QString> partNames;
    for (const auto& entry : parts) partNames.insert(QString::fromLatin1(entry.first));
    checked += expectNamesOf(*standIn, appmodel::AppModel::staticMetaObject, written, partNames);
    EXPECT_GE(checked, 20);
}

}  // namespace
}  // namespace sorvi::window
