// Project Cleanup through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one: projects under ~/Projects (a web project with its dependencies and build
// output, a Rust project, a stray `target` without a project file, a Python project whose
// virtual environment is on the protection list). The page is opened by its shortcut, the home
// previewed, everything safe by default selected and moved to the Trash; in a second run a
// dependency folder is swapped for a link to a folder outside the home after the preview. The
// Trash is read back with trash-cli. Everything the application reads or writes lies in the
// temporary folder. A third run removes 300 projects' dependencies while a program keeps writing
// into one of them, as a development server does.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <stop_token>
#include <thread>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

const QString kPage = QStringLiteral("projectCleanupPage");

class ProjectCleanupEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.writeFile("home/Projects/web/package.json", "{\"name\": \"web\"}\n");
        m_root.writeFile("home/Projects/web/src/index.js", "console.log('hi');\n", 400);
        m_root.writeFile("home/Projects/web/node_modules/left-pad/index.js", "module.exports = 1;\n", 9000);
        m_root.writeFile("home/Projects/web/node_modules/left-pad/package.json", "{}\n", 300);
        m_root.writeFile("home/Projects/web/dist/app.js", "bundle\n", 5000);
        m_root.writeFile("home/Projects/rusty/Cargo.toml", "[package]\nname = \"rusty\"\n");
        m_root.writeFile("home/Projects/rusty/src/main.rs", "fn main() {}\n");
        m_root.writeFile("home/Projects/rusty/target/debug/rusty", "\x7f" "ELF", 20000);
        m_root.writeFile("home/Projects/lonely/target/keep.txt", "not a build folder\n", 700);
        m_root.writeFile("home/Projects/py/pyproject.toml", "[project]\nname = \"py\"\n");
        m_root.writeFile("home/Projects/py/.venv/bin/python", "#!/bin/sh\n", 3000);
        m_root.writeFile("home/Projects/py/__pycache__/mod.cpython-312.pyc", "bytecode", 1200);
        m_root.writeFile("home/Projects/py/src/mod.py", "x = 1\n");
        m_root.writeFile("outside/precious/data.txt", std::string(2500, 'o'));
        m_root.writeFile("home/.config/sorvi/whitelist", home() + "/Projects/py/.venv\n");
        m_root.writeSettings({"purge"});
    }

    [[nodiscard]] std::string home() const { return m_root.home(); }
    [[nodiscard]] std::string project(const std::string& relative) const { return home() + "/Projects/" + relative; }

    // Opens the page and previews the home; the entry paths the list shows.
    static std::set<std::string> preview(SorviSession& sorvi) {
        if (sorvi.run(QStringLiteral("key Ctrl+7")).startsWith(QStringLiteral("error"))) return {};
        if (!sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:purge"), 10000)) return {};
        if (!sorvi.click(QStringLiteral("previewButton"))) return {};
        if (!sorvi.waitFor(kPage, QStringLiteral("previewFinished"), QStringLiteral("true"), 120000)) return {};
        std::set<std::string> paths;
        const QJsonArray rows = QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("list.rowsJson")).toUtf8()).array();
        for (const QJsonValue& row : rows) {
            if (row[QStringLiteral("kind")].toString() == QStringLiteral("entry"))
                paths.insert(row[QStringLiteral("path")].toString().toStdString());
        }
        return paths;
    }

    // Select All, the batch confirmation, and the receipt that follows.
    static QJsonObject trashSafeByDefault(SorviSession& sorvi, QString& selected) {
        const QString before = sorvi.print(kPage, QStringLiteral("receiptJson"));
        if (!sorvi.click(QStringLiteral("selectButton"))) return {};
        selected = sorvi.print(kPage, QStringLiteral("list.selectedPathsJson"));
        if (!sorvi.click(QStringLiteral("commitButton"))) return {};
        if (!sorvi.waitFor(QStringLiteral("confirmBatch"), QStringLiteral("visible"), QStringLiteral("true"), 10000)) return {};
        if (!sorvi.click(QStringLiteral("confirmBatch"))) return {};
        if (!sorvi.waitForChange(kPage, QStringLiteral("receiptJson"), before, 60000)) return {};
        if (!sorvi.waitFor(kPage, QStringLiteral("previewFinished"), QStringLiteral("true"), 60000)) return {};
        return QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("receiptJson")).toUtf8()).object();
    }

    [[nodiscard]] std::set<std::string> underProjects(const std::set<std::string>& paths) const {
        std::set<std::string> out;
        for (const auto& path : paths) {
            if (isAtOrBelow(path, home() + "/Projects")) out.insert(path);
        }
        return out;
    }

    [[nodiscard]] std::vector<std::string> untouched() const {
        return {"home/Projects/web/src", "home/Projects/rusty/src", "home/Projects/py/src", "home/Projects/lonely",
                "home/Projects/rusty/target", "home/Projects/web/dist", "home/Projects/py/.venv", "outside"};
    }

    FixtureHome m_root{"sorvi-project-e2e"};
};

TEST_F(ProjectCleanupEndToEndTest, MovesTheSafeByDefaultArtifactsToTheTrashAndNothingElse) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    const std::set<std::string> shown = underProjects(preview(sorvi));
    // A stray `target` without a project file and the source folders are never listed.
    EXPECT_EQ(shown, (std::set<std::string>{project("web/node_modules"), project("web/dist"), project("rusty/target"),
                                            project("py/.venv"), project("py/__pycache__")}))
        << sorvi.transcript();
    // A project's folder is written from the home on.
    EXPECT_TRUE(sorvi.print(QStringLiteral("projectHeader"), QStringLiteral("path")).startsWith(QStringLiteral("~/Projects/")))
        << sorvi.transcript();

    QString selected;
    const QJsonObject receipt = trashSafeByDefault(sorvi, selected);
    // Review entries (dist, target) are not selected for the user.
    EXPECT_EQ(underProjects(stringSet(jsonStrings(QJsonDocument::fromJson(selected.toUtf8()).array()))),
              (std::set<std::string>{project("web/node_modules"), project("py/.venv"), project("py/__pycache__")}));
    const auto results = receiptItemResults(receipt);
    ASSERT_TRUE(results.contains(project("py/.venv"))) << sorvi.transcript();
    // The application's own cache folder in the home is listed by the scan's ".cache" rule; the
    // host refuses it as a protected location.
    if (results.contains(home() + "/.cache")) {
        EXPECT_EQ(results.at(home() + "/.cache").first, "skipped");
    }
    EXPECT_EQ(results.at(project("web/node_modules")).first, "succeeded");
    EXPECT_EQ(results.at(project("py/__pycache__")).first, "succeeded");
    EXPECT_EQ(results.at(project("py/.venv")).first, "skipped");
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{project("web/node_modules"), project("py/__pycache__")}));
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    const TreeState after = describeTree(m_root.path());
    for (const auto& folder : untouched()) EXPECT_EQ(subtree(after, folder), subtree(before, folder)) << folder;
    const auto removed = [&](const std::string& path) {
        return isAtOrBelow(path, project("web/node_modules")) || isAtOrBelow(path, project("py/__pycache__"));
    };
    const auto cache = [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, cache), std::vector<std::string>{});
}

TEST_F(ProjectCleanupEndToEndTest, AFolderSwappedForALinkAfterThePreviewIsSkipped) {
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_TRUE(preview(sorvi).contains(project("web/node_modules"))) << sorvi.transcript();
    // Between the preview and the confirmation the dependencies become a link to a folder
    // outside the home.
    fs::rename(project("web/node_modules"), m_root / "outside/old_modules");
    fs::create_directory_symlink(m_root / "outside/precious", project("web/node_modules"));
    const TreeState before = describeTree(m_root.path());

    QString selected;
    const QJsonObject receipt = trashSafeByDefault(sorvi, selected);
    const auto results = receiptItemResults(receipt);
    ASSERT_TRUE(results.contains(project("web/node_modules"))) << sorvi.transcript();
    EXPECT_EQ(results.at(project("web/node_modules")).first, "skipped");
    EXPECT_EQ(m_root.trashList(), std::set<std::string>{project("py/__pycache__")});
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    const TreeState after = describeTree(m_root.path());
    EXPECT_TRUE(fs::is_symlink(project("web/node_modules")));
    for (const auto& folder : untouched()) EXPECT_EQ(subtree(after, folder), subtree(before, folder)) << folder;
}

// Three hundred web projects; a program keeps adding files straight into one project's
// dependency folder from before the removal is confirmed until its receipt is shown, so the
// folder changes after its plan is made. That one project is refused with its reason, the 299
// others go, and no other line of the receipt names a failure.
class ProjectCleanupBusyProjectEndToEndTest : public ::testing::Test {
protected:
    static constexpr int kProjects = 300;
    static constexpr int kBusy = 137;

    void SetUp() override {
        for (int index = 0; index < kProjects; ++index) {
            const std::string name = project(index);
            m_root.writeFile("home/Projects/" + name + "/package.json", "{\"name\": \"" + name + "\"}\n");
            m_root.writeFile("home/Projects/" + name + "/src/index.js", "console.log('hi');\n");
            m_root.writeFile("home/Projects/" + name + "/node_modules/left-pad/index.js", "module.exports = 1;\n", 2000);
        }
        m_root.writeSettings({"purge"});
    }

    [[nodiscard]] static std::string project(int index) {
        char name[16];
        std::snprintf(name, sizeof name, "web%03d", index);
        return name;
    }
    [[nodiscard]] std::string modules(int index) const { return m_root.home() + "/Projects/" + project(index) + "/node_modules"; }

    FixtureHome m_root{"sorvi-project-busy-e2e"};
};

TEST_F(ProjectCleanupBusyProjectEndToEndTest, AProjectWrittenToWhileItsRemovalIsPreparedIsRefusedAloneAndTheOthersGo) {
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+7")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:purge"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("previewButton")));
    ASSERT_TRUE(sorvi.waitFor(kPage, QStringLiteral("previewFinished"), QStringLiteral("true"), 120000)) << sorvi.transcript();
    const QString before = sorvi.print(kPage, QStringLiteral("receiptJson"));
    ASSERT_TRUE(sorvi.click(QStringLiteral("selectButton")));
    const std::set<std::string> selected =
        stringSet(jsonStrings(QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("list.selectedPathsJson")).toUtf8()).array()));
    ASSERT_EQ(selected.size(), static_cast<std::size_t>(kProjects)) << sorvi.transcript();

    // The development server: a new file in the folder at every turn, the oldest of its own
    // files taken away once it holds fifty, until it is stopped.
    const std::string busy = modules(kBusy);
    std::atomic<int> written{0};
    std::jthread server([&](std::stop_token stop) {
        for (int turn = 0; !stop.stop_requested(); ++turn) {
            std::ofstream(busy + "/.build-" + std::to_string(turn)) << turn;
            if (turn >= 50) std::remove((busy + "/.build-" + std::to_string(turn - 50)).c_str());
            ++written;
        }
    });
    while (written.load() == 0) std::this_thread::yield();

    ASSERT_TRUE(sorvi.click(QStringLiteral("commitButton")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmBatch"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmBatch")));
    const bool done = sorvi.waitForChange(kPage, QStringLiteral("receiptJson"), before, 120000);
    server.request_stop();
    server.join();
    ASSERT_TRUE(done) << sorvi.transcript();
    const QJsonObject receipt = QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("receiptJson")).toUtf8()).object();
    const auto results = receiptItemResults(receipt);

    ASSERT_TRUE(results.contains(busy)) << sorvi.transcript();
    EXPECT_EQ(results.at(busy).first, "failed");
    // The advice to scan again for a folder that changed after its cleanup was prepared (or, should the road's
    // comparison with the scan see the writes first, that it changed since the scan).
    EXPECT_TRUE(results.at(busy).second == "The item changed after the cleanup was prepared. Scan again." ||
                results.at(busy).second == "changed since scan")
        << results.at(busy).second;
    EXPECT_TRUE(fs::exists(busy + "/left-pad/index.js"));
    int removed = 0;
    for (int index = 0; index < kProjects; ++index) {
        if (index == kBusy) continue;
        ASSERT_TRUE(results.contains(modules(index))) << modules(index);
        const auto& [result, reason] = results.at(modules(index));
        EXPECT_EQ(result, "succeeded") << modules(index) << ": " << reason;
        EXPECT_EQ(reason, "") << modules(index);
        removed += result == "succeeded" && !fs::exists(modules(index)) ? 1 : 0;
        EXPECT_TRUE(fs::exists(m_root.home() + "/Projects/" + project(index) + "/src/index.js"));
    }
    EXPECT_EQ(removed, kProjects - 1);
    EXPECT_EQ(results.size(), static_cast<std::size_t>(kProjects));
    EXPECT_EQ(m_root.trashList().size(), static_cast<std::size_t>(kProjects - 1));
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
}

}  // namespace
