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

#include "app/model/models/AppModel.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::window {
namespace {

std::unique_ptr<QGuiApplication> makeApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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

TEST(AppModelBindingNamesTest, RealModelHasEveryNameOfTheWindowsStandIn) {
    const auto application = makeApplication();
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(QString::fromStdString(::sorvi::testing::buildPath(SORVI_FAKE_APP_MODEL))));
    std::unique_ptr<QObject> standIn(component.create());
    ASSERT_TRUE(standIn) << component.errorString().toStdString();

    std::set<QString> standInOnly;
    for (const QVariant& name : standIn->property("standInOnly").toList()) standInOnly.insert(name.toString());
    ASSERT_FALSE(standInOnly.empty());

    const QMetaObject& real = appmodel::AppModel::staticMetaObject;
    // The properties the window writes back.
    const std::set<QString> written = {"selection", "installPrompt", "showingUpdateSheet", "alertMessage"};
    const QMetaObject& fake = *standIn->metaObject();
    int checked = 0;
    for (int index = QObject::staticMetaObject.propertyCount(); index < fake.propertyCount(); ++index) {
        const QString name = QString::fromLatin1(fake.property(index).name());
        if (standInOnly.contains(name)) continue;
        ++checked;
        const int found = real.indexOfProperty(name.toLatin1().constData());
        ASSERT_GE(found, 0) << "AppModel has no property " << name.toStdString();
        const QMetaProperty property = real.property(found);
        EXPECT_TRUE(property.hasNotifySignal() || property.isConstant())
            << name.toStdString() << " would not update the window's bindings";
        if (written.contains(name)) {
            EXPECT_TRUE(property.isWritable()) << name.toStdString();
        }
    }
    EXPECT_GE(checked, 20);

    const std::set<QString> realMethods = methodNames(real, QObject::staticMetaObject.methodCount());
    for (const QString& name : methodNames(fake, QObject::staticMetaObject.methodCount())) {
        if (standInOnly.contains(name)) continue;
        EXPECT_TRUE(realMethods.contains(name)) << "AppModel cannot be asked " << name.toStdString() << "()";
    }
}

}  // namespace
}  // namespace sorvi::window
