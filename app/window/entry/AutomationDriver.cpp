#include "app/window/entry/AutomationDriver.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

namespace sorvi::window {

namespace {

// Searches the visual tree (delegates made by repeaters have no object parent) for a visible
// item of that object name.
QQuickItem* findVisibleItem(QQuickItem* item, const QString& name) {
    if (item == nullptr || !item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findVisibleItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem* findAutomationItem(QQuickWindow& window, const QString& name) {
    if (QQuickItem* found = findVisibleItem(window.contentItem(), name)) {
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

}  // namespace

AutomationDriver::AutomationDriver(QQuickWindow& window, QElapsedTimer startedAt)
    : QObject(&window), m_window(window), m_startedAt(startedAt) {
    (void)m_input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered);
    (void)m_output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_notifier = std::make_unique<QSocketNotifier>(m_input.handle(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &AutomationDriver::readInput);
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &AutomationDriver::runNext);
    connect(&m_window, &QQuickWindow::frameSwapped, this, [this] {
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

void AutomationDriver::run(const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    if (command == QLatin1String("key") && words.size() == 2) {
        const QKeySequence sequence(words[1]);
        if (sequence.isEmpty()) {
            say(QStringLiteral("error no key sequence: ") + words[1]);
            return;
        }
        QTest::keySequence(&m_window, sequence);
    } else if (command == QLatin1String("press") && words.size() == 2) {
        QQuickItem* item = findAutomationItem(m_window, words[1]);
        if (item == nullptr) {
            say(QStringLiteral("error no visible item ") + words[1]);
            return;
        }
        m_pressAt = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        m_pointer = m_pressAt;
        QTest::mouseMove(&m_window, m_pointer);
        QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, m_pointer);
    } else if (command == QLatin1String("move") && words.size() == 3) {
        m_pointer = m_pressAt + QPoint(words[1].toInt(), words[2].toInt());
        QTest::mouseMove(&m_window, m_pointer);
    } else if (command == QLatin1String("release")) {
        QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, m_pointer);
    } else if (command == QLatin1String("wait") && words.size() == 2) {
        m_next.start(words[1].toInt());
    } else if (command == QLatin1String("print") && words.size() == 3) {
        QObject* object = words[1] == QLatin1String("window")
                              ? static_cast<QObject*>(&m_window)
                              : static_cast<QObject*>(findAutomationItem(m_window, words[1]));
        if (object == nullptr) {
            say(QStringLiteral("error no visible item ") + words[1]);
            return;
        }
        const QVariant value = object->property(words[2].toUtf8().constData());
        say(words[1] + QLatin1Char('.') + words[2] + QLatin1Char('=') +
            (value.canConvert<QStringList>() && value.typeId() != QMetaType::QString
                 ? value.toStringList().join(QLatin1Char(','))
                 : value.toString()));
    } else if (command == QLatin1String("quit")) {
        say(QStringLiteral("ok quit"));
        QTimer::singleShot(0, &m_window, &QWindow::close);
        return;
    } else if (command == QLatin1String("resize") && words.size() == 3) {
        m_window.resize(words[1].toInt(), words[2].toInt());
    } else if (command == QLatin1String("snapshot") && words.size() == 2) {
        if (!m_window.grabWindow().save(words[1])) {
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
