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

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Sha256.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace sorvi::testing::automation {

namespace fs = std::filesystem;

// One file-system tree as path (relative to its root) -> what lies there: a folder, a file's
// size and digest, a link's target text, or the kind of anything else (a pipe is never opened).
// Links are never followed: a link is listed under its own name, so one removed or pointed
// elsewhere shows as a change.
//
// A fixture often makes part of its tree unreadable (a folder of mode 0) to see that the run
// leaves it alone; root reads it all the same. The snapshot reads such a part the way root does,
// whoever runs the test: what this process owns but may not read or search, it may for the
// moment of the snapshot, and the mode is put back. Take snapshots while the application is not
// reading the tree. What it still cannot read is listed as "unreadable …" with the cause,
// never left out in silence.
using TreeState = std::map<std::string, std::string>;

namespace tree_state_detail {

// Gives this process `wanted` (R_OK, X_OK) on `path`, which it owns and lacks them on, until
// restore(); changes nothing where it has them already or does not own `path`.
class OwnerAccess {
public:
    OwnerAccess(const fs::path& path, int wanted) : m_path(path) {
        if (::faccessat(AT_FDCWD, path.c_str(), wanted, AT_EACCESS) == 0 || errno != EACCES) return;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || status.st_uid != ::geteuid()) return;
        const mode_t mode = status.st_mode & 07777;
        const mode_t added = ((wanted & R_OK) != 0 ? S_IRUSR : 0) | ((wanted & X_OK) != 0 ? S_IXUSR : 0);
        if (::chmod(path.c_str(), mode | added) == 0) m_mode = mode;
    }
    ~OwnerAccess() { (void)restore(); }
    OwnerAccess(const OwnerAccess&) = delete;
    OwnerAccess& operator=(const OwnerAccess&) = delete;

    // Puts the mode back; "" or why it could not.
    std::string restore() {
        if (!m_mode) return {};
        const bool restored = ::chmod(m_path.c_str(), *m_mode) == 0;
        const int error = errno;
        m_mode.reset();
        return restored ? std::string() : " (its mode could not be put back: " + std::string(std::strerror(error)) + ")";
    }

private:
    fs::path m_path;
    std::optional<mode_t> m_mode;
};

inline std::string describeFile(const fs::path& path) {
    OwnerAccess access(path, R_OK);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::string bytes;
    int error = fd < 0 ? errno : 0;
    for (char chunk[65536]; fd >= 0;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    if (fd >= 0) ::close(fd);
    const std::string described = error != 0 ? "unreadable file: " + std::string(std::strerror(error))
                                             : "file " + std::to_string(bytes.size()) + " " + sorvi::platform::sha256Hex(bytes);
    return described + access.restore();
}

// Lists what lies below `folder` into `state`, each under `prefix` + its name, and returns what
// the folder itself is: "folder", or "unreadable folder: " and why.
inline std::string describeFolder(TreeState& state, const fs::path& folder, const std::string& prefix) {
    OwnerAccess access(folder, R_OK | X_OK);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string relative = prefix + path.filename().string();
        std::error_code statusError;
        const fs::file_status status = fs::symlink_status(path, statusError);
        if (statusError) {
            state[relative] = "unreadable: " + statusError.message();
        } else if (fs::is_symlink(status)) {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(path, linkError);
            state[relative] = linkError ? "unreadable link: " + linkError.message() : "link " + target.string();
        } else if (fs::is_directory(status)) {
            state[relative] = describeFolder(state, path, relative + "/");
        } else if (fs::is_regular_file(status)) {
            state[relative] = describeFile(path);
        } else {
            state[relative] = fs::is_fifo(status)     ? "pipe"
                              : fs::is_socket(status) ? "socket"
                                                      : "device or other";
        }
    }
    const std::string described = error ? "unreadable folder: " + error.message() : std::string("folder");
    return described + access.restore();
}

}  // namespace tree_state_detail

inline TreeState describeTree(const std::string& root) {
    TreeState state;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error))) return state;
    // Lexical names below the root as given: a root that is a link is read through it.
    if (const std::string itself = tree_state_detail::describeFolder(state, root, ""); itself != "folder") state[""] = itself;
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
