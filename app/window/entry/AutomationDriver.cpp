#include "app/window/entry/AutomationDriver.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QGuiApplication>
#include <QJSValue>
#include <QJsonDocument>
#include <QKeySequence>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWheelEvent>
#include <cstdio>

#include "ui-kit/qml/ShownItem.h"

namespace sorvi::window {

namespace {

QQuickItem* findAutomationItem(QQuickWindow& window, const QString& name) {
    if (QQuickItem* found = kit::findShownItem(window.contentItem(), name)) {
        return found;
    }
    // Popups (menus, dialogs) keep their items outside the content item.
    const auto items = window.findChildren<QQuickItem*>(name);
    for (QQuickItem* item : items) {
        if (item->isVisible()) {
            return item;
        }
    }
    return nullptr;
}

// A popup (a sheet or dialog) of that name: the shown one, else any (a closed sheet prints that
// it is closed).
QObject* findAutomationPopup(QQuickWindow& window, const QString& name) {
    QObject* any = nullptr;
    const auto objects = window.findChildren<QObject*>(name);
    for (QObject* object : objects) {
        if (!object->inherits("QQuickPopup")) {
            continue;
        }
        if (object->property("visible").toBool()) {
            return object;
        }
        any = any != nullptr ? any : object;
    }
    return any;
}

}  // namespace

AutomationDriver::AutomationDriver(QQuickWindow& window, QElapsedTimer startedAt)
    : QObject(&window), m_window(window), m_startedAt(startedAt) {
    // Automation only: a driver whose streams do not open answers nothing, which its caller sees.
    (void)m_input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered);
    (void)m_output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_notifier = std::make_unique<QSocketNotifier>(m_input.handle(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &AutomationDriver::readInput);
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &AutomationDriver::runNext);
    connect(&m_window, &QQuickWindow::frameSwapped, this, [this] {
        ++m_frames;
        if (!m_firstFrame) {
            m_firstFrame = true;
            say(QStringLiteral("first-frame %1").arg(m_startedAt.elapsed()));
            runNext();
        }
    });
}

void AutomationDriver::say(const QString& text) {
    const QByteArray line = text.toUtf8() + '\n';
    m_output.write(line);
    m_output.flush();
}

void AutomationDriver::readInput() {
    const QByteArray chunk = m_input.read(4096);
    if (chunk.isEmpty()) {
        // End of input: nothing more will come.
        m_notifier->setEnabled(false);
        return;
    }
    m_pending += chunk;
    qsizetype newline = 0;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(newline)).trimmed();
        m_pending.remove(0, newline + 1);
        if (!line.isEmpty()) {
            m_queue << line;
        }
    }
    if (m_firstFrame && !m_next.isActive()) {
        runNext();
    }
}

void AutomationDriver::runNext() {
    while (!m_queue.isEmpty() && !m_next.isActive()) {
        run(m_queue.takeFirst());
    }
}

namespace {

// A value as QML holds it, with script arrays and objects turned into lists and maps.
QVariant automationPlainValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        return value.value<QJSValue>().toVariant();
    }
    return value;
}

QObject* automationObjectOf(const QVariant& value) {
    if ((value.metaType().flags() & QMetaType::PointerToQObject) != 0) {
        return value.value<QObject*>();
    }
    return nullptr;
}

// One step of a property path; nothing when the step names nothing.
std::optional<QVariant> automationStep(const QVariant& from, const QString& step) {
    const QVariant value = automationPlainValue(from);
    if (QObject* object = automationObjectOf(value)) {
        const QByteArray name = step.toUtf8();
        if (object->metaObject()->indexOfProperty(name.constData()) < 0 &&
            !object->dynamicPropertyNames().contains(name)) {
            return std::nullopt;
        }
        return automationPlainValue(object->property(name.constData()));
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        if (!map.contains(step)) {
            return std::nullopt;
        }
        return automationPlainValue(map.value(step));
    }
    if (value.metaType() == QMetaType::fromType<QVariantList>() || value.metaType() == QMetaType::fromType<QStringList>()) {
        const QVariantList list = value.toList();
        if (step == QLatin1String("length")) {
            return QVariant(static_cast<int>(list.size()));
        }
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        if (!isIndex || index < 0 || index >= list.size()) {
            return std::nullopt;
        }
        return automationPlainValue(list.at(index));
    }
    return std::nullopt;
}

QString automationText(const QVariant& from) {
    const QVariant value = automationPlainValue(from);
    if (QObject* object = automationObjectOf(value)) {
        return object == nullptr ? QString() : (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                                                : object->objectName());
    }
    if (value.metaType() == QMetaType::fromType<QVariantList>() || value.metaType() == QMetaType::fromType<QStringList>()) {
        QStringList parts;
        for (const QVariant& element : value.toList()) {
            parts << automationText(element);
        }
        return parts.join(QLatin1Char(','));
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    }
    if (value.metaType() == QMetaType::fromType<QUrl>()) {
        return value.toUrl().toString();
    }
    return value.toString();
}

// The key of one typed character, so that items reading the key (not only the text) see it.
Qt::Key automationKeyOf(QChar character) {
    const char16_t code = character.toUpper().unicode();
    if ((code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9') || code == u' ') {
        return static_cast<Qt::Key>(code);
    }
    return Qt::Key_unknown;
}

// The kit's focus ring drawn for `item` below `at`, or null.
QQuickItem* automationRingOf(const QQuickItem& item, const QQuickItem& at) {
    const auto children = at.childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == QLatin1String("focusRing") && child->property("target").value<QObject*>() == &item) {
            return child;
        }
        if (QQuickItem* inner = automationRingOf(item, *child)) {
            return inner;
        }
    }
    return nullptr;
}

// Where the keyboard focus is, as "<name>;shown=<bool>;ring=<bool>;in=<a/b/c>": the focused
// item's name (its class when it has none), whether it shows (it and every item above it
// visible), whether its ring shows (the kit's ring, else a control's focus from the keyboard),
// and the names of the named items above it, outermost first.
QString automationFocus(const QQuickWindow& window) {
    const QQuickItem* item = window.activeFocusItem();
    if (item == nullptr) {
        return QStringLiteral("nothing");
    }
    bool ring = item->hasActiveFocus();
    if (const QQuickItem* drawn = automationRingOf(*item, *item)) {
        ring = drawn->isVisible();
    } else if (const QVariant visual = item->property("visualFocus"); visual.isValid()) {
        ring = visual.toBool();
    }
    QStringList above;
    for (const QQuickItem* at = item->parentItem(); at != nullptr; at = at->parentItem()) {
        if (!at->objectName().isEmpty()) above.prepend(at->objectName());
    }
    const QString name = item->objectName().isEmpty() ? QLatin1String(item->metaObject()->className()) : item->objectName();
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return name + QStringLiteral(";shown=") + flag(item->isVisible()) + QStringLiteral(";ring=") + flag(ring) +
           QStringLiteral(";in=") + above.join(QLatin1Char('/'));
}

}  // namespace

QObject* AutomationDriver::target(const QString& name) const {
    if (name == QLatin1String("window")) {
        return &m_window;
    }
    const QStringList steps = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QQuickItem* item = steps.isEmpty() ? nullptr : findAutomationItem(m_window, steps.first());
    for (qsizetype i = 1; item != nullptr && i < steps.size(); ++i) {
        QQuickItem* inner = nullptr;
        const auto children = item->childItems();
        for (QQuickItem* child : children) {
            if ((inner = kit::findShownItem(child, steps[i])) != nullptr) {
                break;
            }
        }
        item = inner;
    }
    if (item != nullptr) {
        return item;
    }
    if (steps.size() == 1) {
        if (QObject* popup = findAutomationPopup(m_window, name)) {
            return popup;
        }
        if (QQmlEngine* engine = qmlEngine(&m_window)) {
            const int type = qmlTypeId("Sorvi.Kit", 1, 0, name.toUtf8().constData());
            if (type >= 0) {
                return engine->singletonInstance<QObject*>(type);
            }
        }
    }
    return nullptr;
}

void AutomationDriver::settle() {
    // Positioners and layouts place their items when the window polishes before its next frame;
    // a command that arrives before that frame would find an item where it is not yet shown.
    // Drawing a frame into an image runs that polish now.
    (void)m_window.grabWindow();  // the image is not wanted, only the polish it runs
}

std::optional<QPoint> AutomationDriver::pointOf(const QStringList& words) const {
    auto* item = qobject_cast<QQuickItem*>(target(words.value(1)));
    if (item == nullptr) {
        return std::nullopt;
    }
    QPointF local(item->width() / 2, item->height() / 2);
    if (words.size() == 4) {
        local = QPointF(words[2].toDouble(), words[3].toDouble());
    }
    const QPoint point = item->mapToScene(local).toPoint();
    // A point the window does not show (an item scrolled away) cannot be pointed at.
    if (!QRect(QPoint(0, 0), m_window.size()).contains(point)) {
        return std::nullopt;
    }
    return point;
}

void AutomationDriver::run(const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    const bool pointerCommand = command == QLatin1String("press") || command == QLatin1String("click") ||
                                command == QLatin1String("hover");
    if (pointerCommand || command == QLatin1String("wheel") || command == QLatin1String("print")) {
        settle();
    }
    if (command == QLatin1String("key") && words.size() == 2) {
        const QKeySequence sequence(words[1]);
        if (sequence.isEmpty()) {
            say(QStringLiteral("error no key sequence: ") + words[1]);
            return;
        }
        // Keys go where the user's would: to the window that has the keyboard (a preview window
        // the application opened over the main one, else the main window).
        auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
        QTest::keySequence(focused != nullptr && focused->isVisible() ? focused : &m_window, sequence);
    } else if (command == QLatin1String("tab-to") && (words.size() == 2 || words.size() == 3)) {
        // Presses Tab, as a keyboard user does, until the item of that name has the focus (at
        // most the given number of times, 200 by default); says where the focus went.
        const int limit = words.size() == 3 ? words[2].toInt() : 200;
        bool reached = false;
        for (int i = 0; i < limit && !reached; ++i) {
            QTest::keyClick(&m_window, Qt::Key_Tab);
            reached = m_window.activeFocusItem() != nullptr && m_window.activeFocusItem()->objectName() == words[1];
        }
        if (!reached) {
            const QQuickItem* at = m_window.activeFocusItem();
            say(QStringLiteral("error Tab did not reach ") + words[1] + QStringLiteral(", the focus is on ") +
                (at == nullptr ? QStringLiteral("nothing") : at->objectName() + QLatin1Char(' ') + QLatin1String(at->metaObject()->className())));
            return;
        }
    } else if (command == QLatin1String("type") && words.size() >= 2) {
        const QString text = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, &m_window, automationKeyOf(character), QString(character), Qt::NoModifier);
        }
    } else if (pointerCommand && (words.size() == 2 || words.size() == 4)) {
        const std::optional<QPoint> point = pointOf(words);
        if (!point) {
            say(QStringLiteral("error no item shown at that point: ") + words[1]);
            return;
        }
        m_pointer = *point;
        QTest::mouseMove(&m_window, m_pointer);
        if (command != QLatin1String("hover")) {
            m_pressAt = m_pointer;
            QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, m_pointer);
        }
        if (command == QLatin1String("click")) {
            QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, m_pointer);
        }
    } else if (command == QLatin1String("wheel") && words.size() == 3) {
        const std::optional<QPoint> point = pointOf(words.mid(0, 2));
        if (!point) {
            say(QStringLiteral("error no item shown at that point: ") + words[1]);
            return;
        }
        // One notch is 120 eighths of a degree; a positive count moves toward the end.
        const int delta = -120 * words[2].toInt();
        QWheelEvent wheel(QPointF(*point), m_window.mapToGlobal(QPointF(*point)), QPoint(0, delta), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Flickables measure wheel speed between events by their time stamps.
        wheel.setTimestamp(static_cast<quint64>(m_startedAt.elapsed()));
        QCoreApplication::sendEvent(&m_window, &wheel);
    } else if (command == QLatin1String("move") && words.size() == 3) {
        m_pointer = m_pressAt + QPoint(words[1].toInt(), words[2].toInt());
        QTest::mouseMove(&m_window, m_pointer);
    } else if (command == QLatin1String("release")) {
        QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, m_pointer);
    } else if (command == QLatin1String("wait") && words.size() == 2) {
        m_next.start(words[1].toInt());
    } else if (command == QLatin1String("print") && words.size() == 3) {
        QObject* object = target(words[1]);
        if (object == nullptr) {
            say(QStringLiteral("error no visible item ") + words[1]);
            return;
        }
        std::optional<QVariant> value = QVariant::fromValue(object);
        for (const QString& step : words[2].split(QLatin1Char('.'))) {
            value = automationStep(*value, step);
            if (!value) {
                say(QStringLiteral("error no ") + words[2] + QStringLiteral(" on ") + words[1]);
                return;
            }
        }
        say(words[1] + QLatin1Char('.') + words[2] + QLatin1Char('=') + automationText(*value));
    } else if (command == QLatin1String("set") && words.size() >= 4) {
        QObject* object = target(words[1]);
        if (object == nullptr) {
            say(QStringLiteral("error no visible item ") + words[1]);
            return;
        }
        const QByteArray name = words[2].toUtf8();
        const int index = object->metaObject()->indexOfProperty(name.constData());
        if (index < 0) {
            say(QStringLiteral("error no ") + words[2] + QStringLiteral(" on ") + words[1]);
            return;
        }
        const QMetaProperty property = object->metaObject()->property(index);
        QVariant value(QStringList(words.mid(3)).join(QLatin1Char(' ')));
        // A script value (`var`) takes a JSON list or object as a list or a map.
        if (property.metaType() == QMetaType::fromType<QVariant>()) {
            const QJsonDocument json = QJsonDocument::fromJson(value.toString().toUtf8());
            if (json.isArray() || json.isObject()) value = json.toVariant();
        } else if (!value.convert(property.metaType())) {
            say(QStringLiteral("error cannot convert the value for ") + words[2]);
            return;
        }
        if (!property.write(object, value)) {
            say(QStringLiteral("error cannot write ") + words[2]);
            return;
        }
    } else if (command == QLatin1String("answer-save") && words.size() >= 2) {
        // Answers the open save panel with a path, as a user typing it and pressing Save.
        const QString path = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
        QFileDialog* panel = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog != nullptr && dialog->isVisible() && dialog->acceptMode() == QFileDialog::AcceptSave) panel = dialog;
        }
        if (panel == nullptr) {
            say(QStringLiteral("error no save panel open"));
            return;
        }
        // Typed into the name field, as a user would: the panel reads its answer from there.
        auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (nameField != nullptr) nameField->setText(path);
        else panel->selectFile(path);
        static_cast<QDialog*>(panel)->accept();  // QFileDialog::accept, through the dialog interface
    } else if (command == QLatin1String("menus") && words.size() == 1) {
        // The entries of every open pop-up menu (a tray item's among them).
        QStringList menus;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (menu == nullptr || !menu->isVisible()) continue;
            QStringList entries;
            for (QAction* action : menu->actions()) {
                if (!action->isVisible()) continue;
                if (action->isSeparator()) entries << QStringLiteral("-");
                else entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
            }
            menus << entries.join(QLatin1Char('|'));
        }
        say(QStringLiteral("menus=") + menus.join(QStringLiteral(" || ")));
    } else if (command == QLatin1String("focus") && words.size() == 1) {
        settle();
        say(QStringLiteral("focus=") + automationFocus(m_window));
    } else if (command == QLatin1String("where") && words.size() == 2) {
        settle();
        auto* item = qobject_cast<QQuickItem*>(target(words[1]));
        if (item == nullptr) {
            say(QStringLiteral("error no visible item ") + words[1]);
            return;
        }
        const QPoint centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        say(QStringLiteral("where=%1 %2").arg(centre.x()).arg(centre.y()));
    } else if (command == QLatin1String("frames") && words.size() == 1) {
        say(QStringLiteral("frames=%1").arg(m_frames));
    } else if (command == QLatin1String("quit")) {
        say(QStringLiteral("ok quit"));
        QTimer::singleShot(0, &m_window, &QWindow::close);
        return;
    } else if (command == QLatin1String("resize") && words.size() == 3) {
        m_window.resize(words[1].toInt(), words[2].toInt());
    } else if (command == QLatin1String("panel") && words.size() >= 2) {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (panel == nullptr) {
            say(QStringLiteral("error no file panel is open"));
            return;
        }
        const QString answer = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
        if (answer == QLatin1String("cancel")) {
            panel->reject();
        } else {
            // A folder panel answers with the folder it shows; a file panel with the selected file.
            if (panel->fileMode() == QFileDialog::Directory) {
                panel->setDirectory(answer);
                panel->selectFile(QString());
            } else {
                panel->selectFile(answer);
            }
            static_cast<QDialog*>(panel)->accept();  // public in QDialog, protected in QFileDialog
        }
    } else if (command == QLatin1String("snapshot") && words.size() == 2) {
        QImage shown = m_window.grabWindow();
        // An open file panel is a window of its own, which the window's image leaves out: it is
        // drawn over the middle of the window, as a desktop centres it over its parent.
        if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); panel != nullptr && panel->isVisible()) {
            const QImage drawn = panel->grab().toImage();
            QPainter painter(&shown);
            painter.drawImage(QPoint((shown.width() - drawn.width()) / 2, (shown.height() - drawn.height()) / 2), drawn);
        }
        if (!shown.save(words[1])) {
            say(QStringLiteral("error cannot write ") + words[1]);
            return;
        }
    } else {
        say(QStringLiteral("error unknown command: ") + line);
        return;
    }
    say(QStringLiteral("ok ") + line);
}

}  // namespace sorvi::window
