// The category scan of a home's personal files (the personal file index: Music, Videos,
// Pictures, Documents, Desktop and Downloads, where this platform's home layout keeps them, each
// file classified by name and first bytes) as one process, so a whole-process timer can pair it with `find -printf` and
// `find | xargs head -c256` over the same folders.
//
//   bench_category_scan generate HOME [files]   builds the tree (default 200,000 files)
//   bench_category_scan scan HOME               one index run; prints the totals per kind
//   bench_category_scan dump HOME               every entry, one line each, in a stable order
//                                               (to compare two builds byte for byte)
//   bench_category_scan report HOME             one index run made into the deduplicated report
//                                               the application shows (as the engine makes it);
//                                               prints each summary's totals and capacities and
//                                               those of a selection of 1,000 rows per kind
//
// Nothing outside HOME is read or written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/PersonalFileIndex.h"
#include "core/scan-model/ScanItemJson.h"
#include "platform/HomeLayout.h"

namespace {

using namespace sorvi;

void makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                std::perror(partial.c_str());
                std::exit(1);
            }
        }
    }
}

void writeFile(const std::string& path, std::string_view head, std::size_t bytes) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    std::string content(head);
    content.resize(std::max(bytes, head.size()), 'a');
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

struct Sample {
    const char* extension;  // with its dot, or "" for none
    std::string_view head;  // the first bytes written
};

// A mix of what personal folders hold: named and unnamed documents, music, video and photos,
// some whose first bytes disagree with their name, and archives and data files.
constexpr Sample kSamples[] = {
    {".pdf", "%PDF-1.7\n"},       {".txt", "plain notes\n"},     {".docx", "PK\x03\x04"},
    {".mp3", "ID3\x03"},          {".flac", "fLaC"},             {".mp4", std::string_view("\0\0\0\x18" "ftypmp42", 12)},
    {".mov", std::string_view("\0\0\0\x14" "ftypqt  ", 12)},     {".jpg", "\xFF\xD8\xFF\xE0"},
    {".png", "\x89PNG\r\n\x1A\n"}, {".heic", std::string_view("\0\0\0\x18" "ftypheic", 12)},
    {".zip", "PK\x03\x04"},       {"", "no extension, text\n"}, {".dat", "\x01\x02\x03\x04"},
    {".md", "# heading\n"},       {".jpg", "not really a photo\n"}, {".csv", "a,b,c\n1,2,3\n"},
};

// The folders the index reads, as the home layout places them (here "Movies" is ~/Videos).
std::vector<std::string> personalFolders(const platform::HomeLayout& layout) {
    std::vector<std::string> folders;
    for (const char* designed : {"Music", "Movies", "Pictures", "Documents", "Desktop", "Downloads"}) {
        const std::vector<std::string> places = layout.locate(designed);
        if (places.empty()) {
            std::fprintf(stderr, "the home layout has no place for %s\n", designed);
            std::exit(1);
        }
        folders.push_back(places.front());
    }
    return folders;
}

int generate(const platform::HomeLayout& layout, int count) {
    const std::vector<std::string> folders = personalFolders(layout);
    constexpr int kPerFolder = 200;
    constexpr int kSampleCount = sizeof(kSamples) / sizeof(kSamples[0]);
    for (int i = 0; i < count; ++i) {
        const int group = i / kPerFolder;
        const std::string folder =
            folders[static_cast<std::size_t>(group % 6)] + "/g" + std::to_string(group / 60) + "/d" + std::to_string(group);
        if (i % kPerFolder == 0) makeDirs(folder);
        const Sample& sample = kSamples[i % kSampleCount];
        writeFile(folder + "/f" + std::to_string(i) + sample.extension, sample.head,
                  64 + static_cast<std::size_t>(i % 13) * 300);
    }
    return count;
}

}  // namespace

int runCategoryScanBench(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s generate|scan|dump|report HOME [files]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string home = argv[2];
    // The layout of this platform for a home given alone: its user folders at their defaults.
    const platform::HomeLayout layout = platform::HomeLayout::forHome(home);
    if (mode == "generate") {
        const int count = argc > 3 ? std::atoi(argv[3]) : 200000;
        std::printf("%d files under %s\n", generate(layout, count), home.c_str());
        return 0;
    }
    const previews::ClassifiedFileIndex index = previews::PersonalFileIndex::index(layout, nullptr, nullptr);
    if (mode == "report") {
        const auto report = previews::CategoryCleanupReport::deduplicating(index.summaries);
        const auto capacityText = [](const scan::CapacitySummary& capacity) {
            return std::to_string(capacity.logical.bytes().value_or(-1)) + "/" +
                   std::to_string(capacity.allocated.bytes().value_or(-1)) + "/" +
                   std::to_string(capacity.reclaimable.bytes().value_or(-1)) +
                   (capacity.reclaimable.isExact() ? " exact" : " not exact");
        };
        for (const previews::CategoryCleanupSummary& summary : report.summaries()) {
            std::set<std::string> selection;
            for (std::size_t i = 0; i < summary.entries.size() && selection.size() < 1000; i += 3) {
                selection.insert(summary.entries[i].path);
            }
            std::printf("%s: %lld entries, %zu shown, %lld bytes, capacity %s, selection of %zu %s\n",
                        std::string(previews::rawValue(summary.kind)).c_str(),
                        static_cast<long long>(summary.discoveredCount), summary.entries.size(),
                        static_cast<long long>(summary.totalByteCount), capacityText(summary.capacity).c_str(),
                        selection.size(), capacityText(report.capacity(selection)).c_str());
        }
        return 0;
    }
    for (const previews::CategoryCleanupSummary& summary : index.summaries) {
        if (mode == "dump") {
            for (const previews::CategoryCleanupEntry& entry : summary.entries) {
                const auto modifiedAt = entry.modifiedAt();
                const auto modified = modifiedAt ? modifiedAt->time_since_epoch().count() : -1;
                const auto identity = entry.fileIdentity();
                std::printf("%s\t%s\t%s\t%s\t%lld\t%lld\t%llu:%llu\n", std::string(previews::rawValue(summary.kind)).c_str(),
                            entry.path.c_str(), entry.name().c_str(), entry.source().c_str(),
                            static_cast<long long>(entry.byteCount), static_cast<long long>(modified),
                            static_cast<unsigned long long>(identity ? identity->device : 0),
                            static_cast<unsigned long long>(identity ? identity->inode : 0));
                entry.forEachAccountingObject([](const previews::CategoryAccountingObject& object) {
                    auto item = scan::toJson(object.scanItem);
                    std::printf("  %lld %s\n", static_cast<long long>(object.byteCount),
                                item ? item->dump().c_str() : "(no json)");
                });
            }
        }
        std::printf("%s: %lld entries, %lld bytes, %lld inaccessible\n", std::string(previews::rawValue(summary.kind)).c_str(),
                    static_cast<long long>(summary.discoveredCount), static_cast<long long>(summary.totalByteCount),
                    static_cast<long long>(summary.inaccessibleRootCount));
    }
    return 0;
}
