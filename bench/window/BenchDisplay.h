#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A virtual X display (Xvfb) of 1920 × 1080 for one benchmark run, so the window is measured as
// a desktop pays for it: an X server, its window system plugin and the scene graph the
// application chooses there. Offscreen drawing is no stand-in: it skips presenting every frame.
class BenchDisplay {
public:
    BenchDisplay() {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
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
    ~BenchDisplay() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    BenchDisplay(const BenchDisplay&) = delete;
    BenchDisplay& operator=(const BenchDisplay&) = delete;

    // ":<n>", or empty when the display could not be started (`problem` says why).
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& problem() const { return m_problem; }

private:
    QProcess m_server;
    QString m_name;
    QString m_problem;
};
