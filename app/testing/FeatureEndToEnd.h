#pragma once

// A temporary home laid out the way Linux keeps one, for end-to-end tests that start the real
// Sorvi executable on it: the environment that points every XDG folder, the runtime folder and
// the temporary folder inside it, the settings file that installs plugins, the freedesktop Trash
// read back with trash-cli, and the check that nothing outside what a run removed changed.
// Header only; needs QtCore, GoogleTest is not used.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/AutomationSession.h"
#include "platform/testing/TempDir.h"

namespace sorvi::testing::automation {

class FixtureHome {
public:
    explicit FixtureHome(std::string_view prefix) : m_root(prefix) {}

    [[nodiscard]] const sorvi::testing::TempDir& root() const { return m_root; }
    [[nodiscard]] std::string path() const { return m_root.path(); }
    // The home folder: "<root>/home".
    [[nodiscard]] std::string home() const { return m_root / "home"; }
    [[nodiscard]] std::string operator/(std::string_view relative) const { return m_root / relative; }

    void makeDir(std::string_view relative) const { m_root.makeDir(relative); }
    void makeSymlink(std::string_view target, std::string_view relative) const { m_root.makeSymlink(target, relative); }
    // Writes `relative` (below the root) with `head` padded with 'x' to `size` bytes.
    void writeFile(const std::string& relative, std::string_view head, std::size_t size = 0) const {
        std::string content(head);
        if (content.size() < size) content.resize(size, 'x');
        m_root.writeFile(relative, content);
    }

    // The settings file with `plugins` installed, onboarding done, and `extraValues` (already
    // JSON members such as `"cleanupDestination": {"string": "trash"}`) added.
    void writeSettings(const std::vector<std::string>& plugins, const std::string& extraValues = {}) const {
        std::string installed;
        for (const auto& plugin : plugins) {
            if (!installed.empty()) installed += ", ";
            installed += "{\"string\": \"" + plugin + "\"}";
        }
        m_root.writeFile("home/.config/Sorvi/settings.json",
                         "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {"
                         "\"plugins.installed\": {\"array\": [" + installed + "]}, "
                         "\"plugins.onboardingVersion\": {\"int\": 3}" +
                             (extraValues.empty() ? std::string() : ", " + extraValues) + "}}\n");
    }

    // The environment of the executable: the home, every XDG folder inside it, a private runtime
    // folder, its own temporary folder, the offscreen platform with the software renderer, and
    // no session bus. `language` is "en" or "zh_CN".
    [[nodiscard]] QProcessEnvironment environment(const QString& language = QStringLiteral("en")) const {
        const QString home = QString::fromStdString(this->home());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_root / "runtime"));
        environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(m_root / "tmp"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("QT_QUICK_CONTROLS_STYLE"), QStringLiteral("Basic"));
        environment.insert(QStringLiteral("LANGUAGE"), language);
        environment.insert(QStringLiteral("LANG"), language + QStringLiteral(".UTF-8"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_root.makeDir("runtime");
        fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        m_root.makeDir("tmp");
        return environment;
    }

    // The original paths of what lies in the home's freedesktop Trash, as trash-cli's
    // `trash-list` reads it (its lines: date, time, path). (`gio trash --list` needs the GVfs
    // daemons for its trash:// location.) Only paths below the root count: the tool also lists
    // the Trash folders of other mounted volumes.
    [[nodiscard]] std::set<std::string> trashList() const {
        QProcess lister;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home() + "/.local/share"));
        lister.setProcessEnvironment(env);
        lister.start(QStringLiteral("/usr/bin/trash-list"), {});
        if (!lister.waitForFinished(20000)) return {"<trash-list did not answer>"};
        std::set<std::string> paths;
        for (const QByteArray& line : lister.readAllStandardOutput().split('\n')) {
            const auto first = line.indexOf(' ');
            const auto second = first < 0 ? -1 : line.indexOf(' ', first + 1);
            if (second < 0) continue;
            const std::string original = QString::fromUtf8(line.mid(second + 1)).toStdString();
            if (isAtOrBelow(original, m_root.path())) paths.insert(original);
        }
        return paths;
    }

    // What the application keeps and changes itself below the root: its settings, data, caches,
    // plans, the Trash, the runtime and temporary folders.
    [[nodiscard]] static bool isApplicationOwned(const std::string& relative) {
        return isAtOrBelow(relative, "home/.config/Sorvi") || isAtOrBelow(relative, "home/.local") ||
               isAtOrBelow(relative, "home/.cache/Sorvi") || isAtOrBelow(relative, "runtime") ||
               isAtOrBelow(relative, "tmp");
    }

    // Every difference between `before` and `after` (both from `describeTree(path())`) apart from
    // what the application owns and what `removed` (given an absolute path) accepts as removed:
    // an entry gone or changed, or an entry that appeared. Empty when the run touched nothing else.
    [[nodiscard]] std::vector<std::string> unexpectedChanges(
        const TreeState& before, const TreeState& after,
        const std::function<bool(const std::string& absolute)>& removed,
        const std::function<bool(const std::string& relative)>& alsoOwned = {}) const {
        std::vector<std::string> changes;
        const auto ignored = [&](const std::string& relative) {
            return isApplicationOwned(relative) || (alsoOwned && alsoOwned(relative));
        };
        for (const auto& [relative, what] : before) {
            if (ignored(relative) || (removed && removed(m_root / relative))) continue;
            const auto found = after.find(relative);
            if (found == after.end()) changes.push_back("gone: " + relative);
            else if (found->second != what) changes.push_back("changed: " + relative);
        }
        for (const auto& [relative, what] : after) {
            if (!before.contains(relative) && !ignored(relative)) changes.push_back("new: " + relative);
        }
        return changes;
    }

private:
    sorvi::testing::TempDir m_root;
};

// path -> (result, reason) of every item of a receipt as the pages print it (`receiptJson`).
inline std::map<std::string, std::pair<std::string, std::string>> receiptItemResults(const QJsonObject& receipt) {
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (const QJsonValue& item : receipt[QStringLiteral("itemReceipts")].toArray()) {
        out[item[QStringLiteral("path")].toString().toStdString()] = {
            item[QStringLiteral("result")].toString().toStdString(),
            item[QStringLiteral("reason")].toString().toStdString()};
    }
    return out;
}

}  // namespace sorvi::testing::automation
