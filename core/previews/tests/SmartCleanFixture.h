#pragma once

// A generated macOS-like home folder for the Smart Clean tests: several applications' caches,
// browser caches, logs, developer caches, diagnostics, a Trash and a freedesktop trash, all
// under a test folder. Expected sizes are read with lstat here, never written as constants.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"

namespace sorvi::previews::testfixture {

// Allocated bytes of every regular file at or below `path` (links not followed, each inode
// once), leaving out whatever lies at or below one of `excluded`.
inline std::int64_t allocatedBelow(const std::string& path, const std::vector<std::string>& excluded = {}) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t total = 0;
    std::vector<std::string> pending{path};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        bool skip = false;
        for (const auto& e : excluded) skip = skip || current == e;
        if (skip) continue;
        struct stat s {};
        if (::lstat(current.c_str(), &s) != 0) continue;
        if (S_ISREG(s.st_mode)) {
            if (seen.insert({s.st_dev, s.st_ino}).second) total += static_cast<std::int64_t>(s.st_blocks) * 512;
        } else if (S_ISDIR(s.st_mode)) {
            auto names = platform::listDirectoryNames(current);
            if (!names) continue;
            for (const std::string& name : names.value()) pending.push_back(current + "/" + name);
        }
    }
    return total;
}

// The fixture home at dir/"home"; the freedesktop data folder at dir/"home/.local/share".
struct FixtureHome {
    // With `withLinks`, two locations are reached through symbolic links (one is a link, one lies
    // under a linked folder); both point at dir/"outside", which must never be touched.
    explicit FixtureHome(const testing::TempDir& root, bool withLinks = true) : dir(root), home(root / "home") {
        const auto file = [&](const std::string& relative, std::size_t bytes, char fill = 'x') {
            dir.writeFile("home/" + relative, std::string(bytes, fill));
        };
        file("Library/Caches/com.example.Notes/cache.db", 40'000);
        file("Library/Caches/com.example.Notes/.hidden-index", 9'000);
        file("Library/Caches/com.example.Mail/Data/blob", 12'000);
        file("Library/Caches/Yarn/v6/pkg.tgz", 50'000);
        file("Library/Caches/com.apple.Safari/WebKitCache/1", 20'000);
        file("Library/Caches/Google/Chrome/Default/Cache/data_1", 30'000);
        dir.makeDir("home/Library/Application Support/Google/Chrome/Default/Code Cache");
        file("Library/Caches/com.tinyspeck.slackmacgap/Cache.db", 15'000);
        file("Library/Logs/app.log", 8'000);
        file("Library/Logs/DiagnosticReports/crash.ips", 6'000);
        file("Library/Saved Application State/com.example.savedState/window.data", 4'000);
        file("Library/Developer/Xcode/DerivedData/App-abc/Build/obj.o", 70'000);
        file("Library/Developer/Xcode/DerivedData/ModuleCache.noindex/Foundation.pcm", 25'000);
        file("Library/Developer/Xcode/Archives/2026/App.xcarchive/Info.plist", 3'000);
        file(".npm/_cacache/index", 11'000);
        file(".Trash/old-report.pdf", 33'000);
        file(".local/share/Trash/files/old.txt", 7'000);
        file(".local/share/Trash/info/old.txt.trashinfo", 60);
        // A location that is a link to a folder outside: never a row, never followed.
        if (!withLinks) return;
        dir.writeFile("outside/keep/caches/precious.txt", std::string(5'000, 'p'));
        dir.makeSymlink(root / "outside/keep", "home/.gradle");
        dir.makeDir("home/Library/pnpm");
        dir.makeSymlink(root / "outside/keep/caches", "home/Library/pnpm/store");
    }

    [[nodiscard]] std::string at(const std::string& relative) const { return home + "/" + relative; }
    [[nodiscard]] std::string freedesktopTrash() const { return at(".local/share/Trash"); }

    const testing::TempDir& dir;
    std::string home;
};

}  // namespace sorvi::previews::testfixture
