#pragma once

// A virtual X display (Xvfb) for a window test or benchmark: the real window system plugin, an X
// server and whatever the application chooses there, as a desktop runs it. Header only; needs
// QtCore and Xvfb (scripts/setup.sh installs it).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sorvi::testing {

class VirtualDisplay {
public:
    VirtualDisplay(int width, int height) {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000)) {
            m_problem = QStringLiteral("Xvfb could not be started (%1); install it (scripts/setup.sh does)")
                            .arg(m_server.errorString());
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(20000)) number += m_server.readAllStandardOutput();
        if (!number.contains('\n')) {
            m_problem = QStringLiteral("Xvfb gave no display number: %1")
                            .arg(QString::fromUtf8(m_server.readAllStandardError()).trimmed());
            return;
        }
        m_name = QStringLiteral(":") + QString::fromUtf8(number).trimmed();
    }
    ~VirtualDisplay() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":<n>", or empty when the display could not be started (`problem` says why).
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& problem() const { return m_problem; }

private:
    QProcess m_server;
    QString m_name;
    QString m_problem;
};

}  // namespace sorvi::testing
