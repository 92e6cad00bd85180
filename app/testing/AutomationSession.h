#pragma once

// The Sorvi executable driven in automation mode, and the fixture-tree snapshots end-to-end
// tests and benchmarks compare before and after a run. Header only; needs QtCore and the
// platform's test support. SORVI_EXECUTABLE must name the executable.
#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/Sha256.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace sorvi::testing::automation {

namespace fs = std::filesystem;

// One file-system tree as path (relative to its root) -> what lies there: a folder, a file's
// size and digest, or a link's target text. Links are never followed: a link is listed under its
// own name, so one removed or pointed elsewhere shows as a change.
using TreeState = std::map<std::string, std::string>;

inline TreeState describeTree(const std::string& root) {
    TreeState state;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error))) return state;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // Lexical: fs::relative would resolve a link and name it by its target.
        const std::string relative = path.lexically_relative(root).generic_string();
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            state[relative] = "link " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            state[relative] = "folder";
        } else {
            const std::string bytes = sorvi::testing::readFileText(path.string());
            state[relative] = "file " + std::to_string(bytes.size()) + " " + sorvi::platform::sha256Hex(bytes);
        }
    }
    return state;
}

// The entries of `state` at or below `relative`, re-rooted there ("" for the item itself).
inline TreeState subtree(const TreeState& state, const std::string& relative) {
    TreeState below;
    for (const auto& [path, what] : state) {
        if (path == relative) below[""] = what;
        else if (path.starts_with(relative + "/")) below[path.substr(relative.size() + 1)] = what;
    }
    return below;
}

inline bool isAtOrBelow(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

// The Path= value of a ".trashinfo" record, percent-decoded.
inline std::string trashInfoPath(const std::string& record) {
    const std::string key = "\nPath=";
    const auto start = record.find(key);
    if (start == std::string::npos) return {};
    const auto end = record.find('\n', start + key.size());
    const std::string encoded = record.substr(start + key.size(), end - start - key.size());
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += encoded[i];
        }
    }
    return decoded;
}

inline QStringList jsonStrings(const QJsonValue& value) {
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) strings << item.toString();
    return strings;
}

inline std::set<std::string> stringSet(const QStringList& list) {
    std::set<std::string> set;
    for (const QString& item : list) set.insert(item.toStdString());
    return set;
}

// One running Sorvi in automation mode: a command per line in, its answers read back one by one.
class SorviSession {
public:
    bool start(const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromStdString(::sorvi::testing::buildPath(SORVI_EXECUTABLE)), {QStringLiteral("--automation")});
        if (!m_process.waitForStarted(10000)) return false;
        const QString first = readLine(60000);
        m_transcript << first;
        return first.startsWith(QStringLiteral("first-frame "));
    }

    ~SorviSession() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Runs one command; returns what it printed before its "ok", or a line starting with
    // "error" when it failed or did not answer.
    QString run(const QString& command, int timeoutMs = 60000) {
        m_process.write((command + QLatin1Char('\n')).toUtf8());
        QString printed;
        for (;;) {
            const QString line = readLine(timeoutMs);
            m_transcript << line;
            if (line.isEmpty()) return QStringLiteral("error no answer to ") + command;
            if (line.startsWith(QStringLiteral("error"))) return line;
            if (line == QStringLiteral("ok ") + command) return printed;
            printed = line;
        }
    }

    QString print(const QString& object, const QString& property, int timeoutMs = 60000) {
        const QString line = run(QStringLiteral("print ") + object + QLatin1Char(' ') + property, timeoutMs);
        const QString prefix = object + QLatin1Char('.') + property + QLatin1Char('=');
        return line.startsWith(prefix) ? line.mid(prefix.size()) : QStringLiteral("<") + line + QLatin1Char('>');
    }

    bool click(const QString& object) {
        return !run(QStringLiteral("press ") + object).startsWith(QStringLiteral("error")) &&
               !run(QStringLiteral("release")).startsWith(QStringLiteral("error"));
    }

    // Asks again every 200 ms until the property reads `expected`.
    bool waitFor(const QString& object, const QString& property, const QString& expected, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (print(object, property) == expected) return true;
            (void)run(QStringLiteral("wait 200"));
        }
        return false;
    }

    // Asks again every 200 ms until the property reads something else than `before`.
    bool waitForChange(const QString& object, const QString& property, const QString& before, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QString now = print(object, property);
            if (now != before && !now.startsWith(QLatin1Char('<'))) return true;
            (void)run(QStringLiteral("wait 200"));
        }
        return false;
    }

    // Asks every 200 ms until the property reads the same twice running: an item sliding or
    // fading in has come to rest, so a point taken from it (or from what it may cover) holds.
    bool waitUntilStill(const QString& object, const QString& property, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        QString before = print(object, property);
        while (clock.elapsed() < timeoutMs) {
            (void)run(QStringLiteral("wait 200"));
            const QString now = print(object, property);
            if (now == before && !now.startsWith(QLatin1Char('<'))) return true;
            before = now;
        }
        return false;
    }

    // The process's identifier while it runs (0 before it started).
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }

    int quit() {
        (void)run(QStringLiteral("quit"));
        return waitForExit(20000);
    }

    // Waits up to `timeoutMs` for the process to end by itself (a quit asked through the window);
    // its exit code, or -1 when it is still running or crashed.
    int waitForExit(int timeoutMs) {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    [[nodiscard]] std::string transcript() {
        return (m_transcript.join(QLatin1Char('\n')) + QStringLiteral("\n-- stderr --\n") + standardError()).toStdString();
    }

    // All the process wrote on standard error so far.
    [[nodiscard]] QString standardError() {
        m_standardError += QString::fromUtf8(m_process.readAllStandardError());
        return m_standardError;
    }

private:
    QString readLine(int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!m_buffer.contains('\n')) {
            const int left = timeoutMs - static_cast<int>(clock.elapsed());
            if (left <= 0 || m_process.state() == QProcess::NotRunning) return {};
            if (m_process.waitForReadyRead(left)) m_buffer += m_process.readAllStandardOutput();
        }
        const auto newline = m_buffer.indexOf('\n');
        const QString line = QString::fromUtf8(m_buffer.left(newline));
        m_buffer.remove(0, newline + 1);
        return line;
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_transcript;
    QString m_standardError;
};

}  // namespace sorvi::testing::automation
