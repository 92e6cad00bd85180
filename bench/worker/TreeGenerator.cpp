// Builds the deterministic benchmark tree of the scanning worker: 1,000,000 regular files in
// 122,040 folders (40 x 50 x 60 leaf folders under 40 x 50 middle ones), with a hard link
// every 997 files and a symbolic link every 1,009 files. File sizes follow a fixed
// pseudo-random sequence: a fifth are empty, most hold a few hundred bytes, one in fifty
// holds 16 to 64 KiB. Running it twice gives the same tree.
//
// Usage: sorvi-bench-tree-generator ROOT [PROJECTS]   (ROOT must not exist yet)
//   PROJECTS: top folders of 3,000 leaf folders each, 1 to 40 (default 40: 1,000,000 files;
//   12 gives a tree of 300,000 files in 36,612 folders, the same shape)

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint64_t s_state = 0x9E3779B97F4A7C15ULL;

std::uint64_t nextRandom() {
    s_state ^= s_state << 13;
    s_state ^= s_state >> 7;
    s_state ^= s_state << 17;
    return s_state;
}

bool makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "mkdir %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

}  // namespace

int runTreeGenerator(int argc, char** argv) {
    const int projects = argc == 3 ? std::atoi(argv[2]) : 40;
    if ((argc != 2 && argc != 3) || projects < 1 || projects > 40) {
        std::fprintf(stderr, "usage: %s ROOT [PROJECTS 1-40]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    if (::mkdir(root.c_str(), 0755) != 0) {
        std::fprintf(stderr, "mkdir %s: %s (the root must not exist)\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    static char buffer[65536];
    for (std::size_t i = 0; i < sizeof buffer; ++i) buffer[i] = static_cast<char>('a' + i % 26);
    std::uint64_t files = 0;
    std::string lastFile;
    for (int top = 0; top < projects; ++top) {
        const std::string a = root + "/project-" + std::to_string(top);
        if (!makeDir(a)) return 1;
        for (int mid = 0; mid < 50; ++mid) {
            const std::string b = a + "/module-" + std::to_string(mid);
            if (!makeDir(b)) return 1;
            for (int leaf = 0; leaf < 60; ++leaf) {
                const std::string c = b + "/src-" + std::to_string(leaf);
                if (!makeDir(c)) return 1;
                const int index = (top * 50 + mid) * 60 + leaf;
                const int count = 8 + (index % 3 == 0 ? 1 : 0);
                for (int f = 0; f < count; ++f) {
                    const std::string file = c + "/file-" + std::to_string(f) + ".dat";
                    ++files;
                    if (files % 997 == 0 && !lastFile.empty()) {
                        if (::link(lastFile.c_str(), file.c_str()) != 0) return 1;
                        continue;
                    }
                    const std::uint64_t r = nextRandom() % 100;
                    std::size_t size = 0;
                    if (r >= 20 && r < 98) size = 1 + nextRandom() % 900;
                    if (r >= 98) size = 16384 + nextRandom() % 49152;
                    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0) {
                        std::fprintf(stderr, "open %s: %s\n", file.c_str(), std::strerror(errno));
                        return 1;
                    }
                    if (size > 0 && ::write(fd, buffer, size) != static_cast<ssize_t>(size)) return 1;
                    ::close(fd);
                    lastFile = file;
                    if (files % 1009 == 0) {
                        if (::symlink(file.c_str(), (c + "/link-" + std::to_string(f)).c_str()) != 0) return 1;
                    }
                }
            }
        }
    }
    std::printf("%llu files\n", static_cast<unsigned long long>(files));
    return 0;
}
