// qt-tool-cache: what the build runs in place of Qt's moc and rcc, of the compiler's macro
// listing AUTOMOC asks for once per target, and of cmake for the copies Qt's QML module functions
// make.
//
// A fresh build folder runs moc on every header again, and each run reads a few megabytes of Qt
// headers: about half a second of processor time per header, where a compiler cache hit costs a
// tenth of that. This program keeps moc's results the way the compiler cache keeps compilations:
//   - the key is moc's own file (path, size, time), its arguments and the working folder, with the
//     checkout's and the build folder's paths written as place holders, so a clone at another path
//     finds what an earlier one stored;
//   - an entry holds every file moc read (from the dependency file moc writes) with a digest of
//     its contents, and moc's outputs (the code, the dependency file, the meta-type description,
//     what it printed). It is used only while every one of those files still has the contents it
//     had, and its outputs are written back with this build's paths in place of the holders.
// The same is done for the compiler's macro listing (keyed by the compiler's file and the
// command). For rcc it sets the time rcc writes into the resource data from the resource's
// contents (see cmake/SorviDependencies.cmake) and runs rcc itself.
//
// Invoked through a link named after the tool (`moc`, `rcc`, `cmake`) next to this program, or as
// `qt-tool-cache --predefs <command>`. Settings come from qt-tool-cache.conf beside it. The cache
// lives in $SORVI_QT_TOOL_CACHE_DIR, else $XDG_CACHE_HOME/sorvi/qt-tools (~/.cache/...); it is
// off when SORVI_QT_TOOL_CACHE=0 or when the compiler cache is (CCACHE_DISABLE).
#include <openssl/evp.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr std::string_view kSourceHolder = "@@SORVI_SOURCE_ROOT@@";
constexpr std::string_view kBinaryHolder = "@@SORVI_BINARY_ROOT@@";
constexpr std::string_view kEntryHeader = "sorvi-qt-tool-cache 2\n";
// Results kept per key: a header edited back and forth, or clones at other commits, each keep theirs.
constexpr size_t kRecordsPerKey = 8;

struct Settings {
    std::map<std::string, std::string> values;
    std::vector<std::string> skippedIncludes;
    std::string value(const std::string& key) const {
        auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    }
};

// The real tool's command for this call, once it is known: from then on a failure of this
// program's own (its cache, its digests, its pipes) runs the real tool in its place, so the cache
// never fails a build that the tool itself would not.
std::vector<std::string> g_fallBack;

[[noreturn]] void fail(const std::string& message) {
    if (!g_fallBack.empty() && !g_fallBack.front().empty()) {
        std::vector<std::string> command = std::move(g_fallBack);
        g_fallBack.clear();
        std::fprintf(stderr, "qt-tool-cache: %s; running %s itself\n", message.c_str(), command.front().c_str());
        std::vector<char*> argv;
        for (auto& argument : command) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::fprintf(stderr, "qt-tool-cache: cannot run %s: %s\n", argv[0], std::strerror(errno));
        std::exit(127);
    }
    std::fprintf(stderr, "qt-tool-cache: %s\n", message.c_str());
    std::exit(2);
}

std::optional<std::string> readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string contents;
    std::array<char, 65536> buffer;
    for (;;) {
        ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer.data(), static_cast<size_t>(count));
    }
    ::close(fd);
    return contents;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

// Written beside the target and renamed over it: a reader sees the old file or the new one.
bool writeFileAtomically(const std::string& path, std::string_view data) {
    std::string temporary = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool written = writeAll(fd, data);
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string hexDigest(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        fail("cannot compute a digest");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Settings readSettings() {
    std::array<char, 4096> self{};
    ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        fail("cannot find its own file");
    }
    std::string path = directoryOf(std::string(self.data(), static_cast<size_t>(length))) + "/qt-tool-cache.conf";
    auto text = readFile(path);
    if (!text) {
        fail("cannot read " + path);
    }
    Settings settings;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) {
            end = text->size();
        }
        std::string line = text->substr(start, end - start);
        start = end + 1;
        auto equals = line.find('=');
        if (line.empty() || equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "skip-include") {
            settings.skippedIncludes.push_back(value);
        } else {
            settings.values[key] = value;
        }
    }
    return settings;
}

bool switchedOff(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return false;
    }
    std::string_view text(value);
    return !(text == "0" || text == "false" || text == "no");
}

std::string cacheFolder() {
    if (std::getenv("SORVI_QT_TOOL_CACHE") != nullptr && std::string_view(std::getenv("SORVI_QT_TOOL_CACHE")) == "0") {
        return {};
    }
    if (switchedOff("CCACHE_DISABLE")) {
        return {};
    }
    if (const char* folder = std::getenv("SORVI_QT_TOOL_CACHE_DIR"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
        return std::string(cache) + "/sorvi/qt-tools";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::string(home) + "/.cache/sorvi/qt-tools";
    }
    return {};
}

void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
}

// Paths of this checkout and build folder <-> place holders. The longer root is matched first, so
// a build folder inside the checkout becomes the build holder.
class Roots {
public:
    Roots(std::string source, std::string binary) {
        if (!binary.empty()) {
            m_pairs.emplace_back(std::move(binary), std::string(kBinaryHolder));
        }
        if (!source.empty()) {
            m_pairs.emplace_back(std::move(source), std::string(kSourceHolder));
        }
        if (m_pairs.size() == 2 && m_pairs[0].first.size() < m_pairs[1].first.size()) {
            std::swap(m_pairs[0], m_pairs[1]);
        }
    }

    // Nothing when the text already holds a place holder (it could not be told back).
    std::optional<std::string> portable(std::string_view text) const {
        if (text.find(kSourceHolder) != std::string_view::npos || text.find(kBinaryHolder) != std::string_view::npos) {
            return std::nullopt;
        }
        return replace(text, false);
    }

    std::string local(std::string_view text) const { return replace(text, true); }

private:
    std::string replace(std::string_view text, bool toLocal) const {
        std::string result;
        result.reserve(text.size());
        size_t position = 0;
        while (position < text.size()) {
            bool matched = false;
            for (const auto& [root, holder] : m_pairs) {
                const std::string& from = toLocal ? holder : root;
                const std::string& to = toLocal ? root : holder;
                if (!from.empty() && text.compare(position, from.size(), from) == 0) {
                    result += to;
                    position += from.size();
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                result += text[position++];
            }
        }
        return result;
    }

    std::vector<std::pair<std::string, std::string>> m_pairs;
};

struct Outcome {
    int status = 1;
    std::string out;
    std::string err;
};

// Runs `arguments` (with `extraEnvironment` added), collecting what it prints.
Outcome run(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {}) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        fail("cannot make a pipe");
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        fail("cannot start " + arguments.front());
    }
    if (child == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        std::fprintf(stderr, "qt-tool-cache: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Outcome outcome;
    std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&outcome.out, &outcome.err};
    int open = 2;
    std::array<char, 65536> buffer;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot wait for " + arguments.front());
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            sinks[i]->append(buffer.data(), static_cast<size_t>(count));
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return outcome;
}

int finish(const Outcome& outcome) {
    writeAll(1, outcome.out);
    writeAll(2, outcome.err);
    return outcome.status;
}

[[noreturn]] void execute(const std::vector<std::string>& arguments) {
    g_fallBack.clear();
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    fail("cannot run " + arguments.front() + ": " + std::strerror(errno));
}

std::string fileIdentity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        fail("cannot find " + path);
    }
    return path + " " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec);
}

// The files a make-style dependency file names after its first "target:".
std::vector<std::string> dependencies(std::string_view text) {
    std::vector<std::string> files;
    size_t colon = text.find(": ");
    if (colon == std::string_view::npos) {
        return files;
    }
    std::string current;
    for (size_t i = colon + 2; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\\' || text[i + 1] == '#')) {
            current += text[++i];
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            if (!current.empty()) {
                files.push_back(std::move(current));
                current.clear();
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) {
                files.push_back(std::move(current));
                current.clear();
            }
        } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '$') {
            current += '$';
            ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        files.push_back(std::move(current));
    }
    return files;
}

// One stored result: the files it was made from (digest, portable path) and named blobs.
struct Entry {
    std::vector<std::pair<std::string, std::string>> inputs;
    std::map<std::string, std::string> blobs;
};

std::string serialize(const Entry& entry) {
    std::string text = "inputs " + std::to_string(entry.inputs.size()) + "\n";
    for (const auto& [digest, path] : entry.inputs) {
        text += digest + " " + path + "\n";
    }
    text += "blobs " + std::to_string(entry.blobs.size()) + "\n";
    for (const auto& [name, data] : entry.blobs) {
        text += name + " " + std::to_string(data.size()) + "\n";
        text += data;
    }
    return text;
}

std::optional<Entry> parse(std::string_view text) {
    size_t position = 0;
    auto line = [&]() -> std::optional<std::string_view> {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view result = text.substr(position, end - position);
        position = end + 1;
        return result;
    };
    auto count = [](std::string_view value) -> std::optional<size_t> {
        if (value.empty() || value.size() > 12) {
            return std::nullopt;
        }
        size_t number = 0;
        for (char c : value) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            number = number * 10 + static_cast<size_t>(c - '0');
        }
        return number;
    };
    // A section starts with "<name> <count>".
    auto section = [&](std::string_view name) -> std::optional<size_t> {
        auto header = line();
        if (!header || header->size() <= name.size() || header->substr(0, name.size()) != name ||
            (*header)[name.size()] != ' ') {
            return std::nullopt;
        }
        return count(header->substr(name.size() + 1));
    };
    Entry entry;
    auto inputs = section("inputs");
    if (!inputs) {
        return std::nullopt;
    }
    for (size_t i = 0; i < *inputs; ++i) {
        auto input = line();
        if (!input || input->size() < 66 || (*input)[64] != ' ') {
            return std::nullopt;
        }
        entry.inputs.emplace_back(std::string(input->substr(0, 64)), std::string(input->substr(65)));
    }
    auto blobs = section("blobs");
    if (!blobs) {
        return std::nullopt;
    }
    for (size_t i = 0; i < *blobs; ++i) {
        auto header = line();
        if (!header) {
            return std::nullopt;
        }
        auto space = header->rfind(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        auto size = count(header->substr(space + 1));
        if (!size || position + *size > text.size()) {
            return std::nullopt;
        }
        entry.blobs[std::string(header->substr(0, space))] = std::string(text.substr(position, *size));
        position += *size;
    }
    if (position != text.size()) {
        return std::nullopt;
    }
    return entry;
}

// A cache file: the header, then each record's length and record.
std::vector<Entry> parseRecords(std::string_view text) {
    std::vector<Entry> records;
    if (text.substr(0, kEntryHeader.size()) != kEntryHeader) {
        return records;
    }
    size_t position = kEntryHeader.size();
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos || text.substr(position, 7) != "record ") {
            return {};
        }
        std::string length(text.substr(position + 7, end - position - 7));
        char* last = nullptr;
        unsigned long long size = std::strtoull(length.c_str(), &last, 10);
        if (length.empty() || *last != '\0' || end + 1 + size > text.size()) {
            return {};
        }
        auto record = parse(text.substr(end + 1, size));
        if (!record) {
            return {};
        }
        records.push_back(std::move(*record));
        position = end + 1 + size;
    }
    return records;
}

std::string serializeRecords(const std::vector<Entry>& records) {
    std::string text(kEntryHeader);
    for (const auto& record : records) {
        std::string data = serialize(record);
        text += "record " + std::to_string(data.size()) + "\n" + data;
    }
    return text;
}

// Whether every input of `entry` still has the contents it had.
bool inputsUnchanged(const Entry& entry, const Roots& roots) {
    for (const auto& [digest, path] : entry.inputs) {
        auto contents = readFile(roots.local(path));
        if (!contents || hexDigest(*contents) != digest) {
            return false;
        }
    }
    return true;
}

std::string entryPath(const std::string& folder, const std::string& kind, const std::string& key) {
    return folder + "/" + kind + "/" + key.substr(0, 2) + "/" + key;
}

// `entry` goes first; a record made from the same inputs is replaced, and the oldest beyond
// kRecordsPerKey are dropped.
bool store(const std::string& path, const Entry& entry) {
    makeFolders(directoryOf(path));
    std::vector<Entry> records{entry};
    if (auto text = readFile(path)) {
        for (auto& record : parseRecords(*text)) {
            if (record.inputs != entry.inputs && records.size() < kRecordsPerKey) {
                records.push_back(std::move(record));
            }
        }
    }
    return writeFileAtomically(path, serializeRecords(records));
}

std::string workingFolder() {
    std::array<char, 4096> buffer{};
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        fail("cannot read the working folder");
    }
    return buffer.data();
}

// moc: the arguments AUTOMOC passes (-D, -U, -I, -M joined to their value; --include file;
// --output-json; --output-dep-file; -o file; one header). Anything else runs moc uncached, with
// the arguments as given.
int moc(const Settings& settings, const std::vector<std::string>& given) {
    std::string tool = settings.value("moc");
    std::vector<std::string> asGiven{tool};
    asGiven.insert(asGiven.end(), given.begin(), given.end());
    g_fallBack = asGiven;
    std::vector<std::string> arguments{tool};
    for (const auto& argument : given) {
        bool skipped = false;
        for (const auto& folder : settings.skippedIncludes) {
            skipped = skipped || argument == "-I" + folder;
        }
        if (!skipped) {
            arguments.push_back(argument);
        }
    }
    std::string output;
    std::string input;
    bool dependencyFile = false;
    bool metaTypes = false;
    bool cacheable = true;
    for (size_t i = 1; i < arguments.size() && cacheable; ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" || argument == "--include") {
            if (i + 1 >= arguments.size()) {
                cacheable = false;
            } else if (argument == "-o") {
                output = arguments[++i];
            } else {
                ++i;
            }
        } else if (argument == "--output-dep-file") {
            dependencyFile = true;
        } else if (argument == "--output-json") {
            metaTypes = true;
        } else if (argument.size() > 2 && (argument.starts_with("-D") || argument.starts_with("-U") || argument.starts_with("-I") ||
                                           argument.starts_with("-M"))) {
        } else if (!argument.empty() && argument[0] != '-' && argument[0] != '@' && input.empty()) {
            input = argument;
        } else {
            cacheable = false;
        }
    }
    std::string folder = cacheFolder();
    if (!cacheable || !dependencyFile || output.empty() || input.empty()) {
        execute(asGiven);
    }
    if (folder.empty()) {
        execute(arguments);
    }

    Roots roots(settings.value("source"), settings.value("binary"));
    // moc names the header by its path relative to the output: the key holds where the build
    // folder lies relative to the checkout, and the working folder.
    auto binary = Roots(settings.value("source"), "").portable(settings.value("binary"));
    auto working = roots.portable(workingFolder());
    if (!binary || !working) {
        execute(arguments);
    }
    std::string key = std::string("moc 1\n") + fileIdentity(tool) + "\n" + *binary + "\n" + *working + "\n";
    for (size_t i = 1; i < arguments.size(); ++i) {
        auto portable = roots.portable(arguments[i]);
        if (!portable) {
            execute(arguments);
        }
        key += *portable + '\0';
    }
    std::string entryFile = entryPath(folder, "moc", hexDigest(key));
    std::vector<std::pair<std::string, std::string>> outputs{{"code", output}, {"dependencies", output + ".d"}};
    if (metaTypes) {
        outputs.emplace_back("metatypes", output + ".json");
    }

    if (auto text = readFile(entryFile)) {
        for (auto& entry : parseRecords(*text)) {
            bool complete = true;
            for (const auto& [name, path] : outputs) {
                complete = complete && entry.blobs.count(name) == 1;
            }
            if (!complete || !inputsUnchanged(entry, roots)) {
                continue;
            }
            bool written = true;
            for (const auto& [name, path] : outputs) {
                written = written && writeFileAtomically(path, roots.local(entry.blobs[name]));
            }
            if (written) {
                writeAll(1, roots.local(entry.blobs["stdout"]));
                writeAll(2, roots.local(entry.blobs["stderr"]));
                return 0;
            }
            break;
        }
    }

    Outcome outcome = run(arguments);
    if (outcome.status != 0) {
        return finish(outcome);
    }
    Entry entry;
    bool storable = true;
    for (const auto& [name, path] : outputs) {
        auto contents = readFile(path);
        auto portable = contents ? roots.portable(*contents) : std::nullopt;
        storable = storable && portable.has_value();
        if (portable) {
            entry.blobs[name] = *portable;
        }
    }
    if (storable) {
        for (const auto& file : dependencies(*readFile(output + ".d"))) {
            auto contents = readFile(file);
            auto portable = roots.portable(file);
            if (!contents || !portable || portable->find('\n') != std::string::npos) {
                storable = false;
                break;
            }
            entry.inputs.emplace_back(hexDigest(*contents), *portable);
        }
    }
    auto out = roots.portable(outcome.out);
    auto err = roots.portable(outcome.err);
    if (storable && !entry.inputs.empty() && out && err) {
        entry.blobs["stdout"] = *out;
        entry.blobs["stderr"] = *err;
        store(entryFile, entry);
    }
    return finish(outcome);
}

// The compiler's macro listing: the same for every target of a build, so kept by the compiler's
// file (followed through links), the command and the contents of the files it names.
int predefines(const std::vector<std::string>& command) {
    if (command.empty()) {
        fail("--predefs needs a command");
    }
    g_fallBack = command;
    std::string folder = cacheFolder();
    std::array<char, PATH_MAX> resolved{};
    if (folder.empty() || command[0].empty() || command[0][0] != '/' || ::realpath(command[0].c_str(), resolved.data()) == nullptr) {
        execute(command);
    }
    std::string key = std::string("predefs 1\n") + fileIdentity(resolved.data()) + "\n";
    for (size_t i = 0; i < command.size(); ++i) {
        const std::string& argument = command[i];
        key += argument + '\0';
        struct stat status {};
        // The compiler itself is known by its file's identity above.
        if (i > 0 && ::stat(argument.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            auto contents = readFile(argument);
            key += contents ? hexDigest(*contents) : std::string("unreadable");
            key += '\0';
        }
    }
    std::string entryFile = entryPath(folder, "predefs", hexDigest(key));
    if (auto text = readFile(entryFile)) {
        auto records = parseRecords(*text);
        if (!records.empty() && records.front().blobs.count("stdout") == 1) {
            writeAll(1, records.front().blobs["stdout"]);
            return 0;
        }
    }
    Outcome outcome = run(command);
    if (outcome.status == 0 && outcome.err.empty()) {
        Entry entry;
        entry.blobs["stdout"] = outcome.out;
        store(entryFile, entry);
    }
    return finish(outcome);
}

// rcc: the time written into the resource data comes from the resources' contents (each .qrc
// argument's aliases, relative file names and file bytes), so the same files give the same output in
// every clone, and an edited file gives another time. Nothing when a .qrc cannot be read or holds
// what this reading does not expect, or an argument names a list file or the standard input: rcc
// then writes the files' own times.
std::optional<std::string> rccTime(const std::vector<std::string>& given) {
    std::string contents;
    for (const auto& argument : given) {
        if (argument == "-" || argument.starts_with("@")) {
            return std::nullopt;
        }
        if (!argument.ends_with(".qrc")) {
            continue;
        }
        auto text = readFile(argument);
        if (!text) {
            return std::nullopt;
        }
        contents += "qrc\n";
        size_t position = 0;
        while ((position = text->find("<file", position)) != std::string::npos) {
            size_t close = text->find('>', position);
            size_t end = close == std::string::npos ? std::string::npos : text->find("</file>", close);
            if (end == std::string::npos) {
                return std::nullopt;
            }
            std::string tag = text->substr(position, close - position);
            std::string name = text->substr(close + 1, end - close - 1);
            position = end + 7;
            std::string path = name.starts_with("/") ? name : directoryOf(argument) + "/" + name;
            auto data = readFile(path);
            // An absolute path names this checkout: the alias (in the tag) is the resource's name.
            contents += tag + "\n" + (name.starts_with("/") ? std::string() : name) + "\n" +
                        (data ? hexDigest(*data) : std::string("missing")) + "\n";
        }
    }
    if (contents.empty()) {
        return std::nullopt;
    }
    std::string digest = hexDigest(contents);
    unsigned long long value = std::strtoull(digest.substr(0, 15).c_str(), nullptr, 16);
    // A time between 2001 and 2033, in seconds.
    return std::to_string(1000000000ULL + value % 1000000000ULL);
}

int rcc(const Settings& settings, const std::vector<std::string>& given) {
    std::vector<std::string> arguments{settings.value("rcc")};
    arguments.insert(arguments.end(), given.begin(), given.end());
    g_fallBack = arguments;
    if (auto seconds = rccTime(given)) {
        ::setenv("QT_RCC_SOURCE_DATE_OVERRIDE", seconds->c_str(), 1);
        ::setenv("SOURCE_DATE_EPOCH", seconds->c_str(), 1);
    }
    execute(arguments);
}

// cmake: Qt's QML module functions copy every QML file of a module into the build folder with
// `cmake -E copy` (and `copy_if_different` when configuring), a cmake process per file. A copy of
// one file to a path that is not a folder is made here, with the file's permission bits, as
// cmake makes it, and so are `touch` and `make_directory`; every other command runs cmake itself.
int cmake(const Settings& settings, const std::vector<std::string>& given) {
    std::vector<std::string> arguments{settings.value("cmake")};
    arguments.insert(arguments.end(), given.begin(), given.end());
    g_fallBack = arguments;
    // Whatever is not made here, or fails here, is cmake's own (with its own messages).
    auto runCmake = [&arguments]() -> int { execute(arguments); };
    bool copy = given.size() == 4 && given[0] == "-E" && (given[1] == "copy" || given[1] == "copy_if_different");
    struct stat from {};
    struct stat to {};
    if (copy && ::stat(given[2].c_str(), &from) == 0 && S_ISREG(from.st_mode) &&
        !(::stat(given[3].c_str(), &to) == 0 && S_ISDIR(to.st_mode))) {
        auto contents = readFile(given[2]);
        if (contents) {
            if (given[1] == "copy_if_different" && readFile(given[3]) == contents) {
                return 0;
            }
            if (writeFileAtomically(given[3], *contents) && ::chmod(given[3].c_str(), from.st_mode & 07777) == 0) {
                return 0;
            }
        }
    }
    // `touch` and `make_directory`, which the same functions ask for once per module.
    if (given.size() >= 3 && given[0] == "-E" && given[1] == "touch") {
        for (size_t i = 2; i < given.size(); ++i) {
            int fd = ::open(given[i].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
            bool touched = fd >= 0 && ::futimens(fd, nullptr) == 0;
            if (fd >= 0) {
                ::close(fd);
            }
            if (!touched) {
                return runCmake();
            }
        }
        return 0;
    }
    if (given.size() >= 3 && given[0] == "-E" && given[1] == "make_directory") {
        for (size_t i = 2; i < given.size(); ++i) {
            makeFolders(given[i]);
            struct stat made {};
            if (::stat(given[i].c_str(), &made) != 0 || !S_ISDIR(made.st_mode)) {
                return runCmake();
            }
        }
        return 0;
    }
    return runCmake();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string name = baseName(argc > 0 ? argv[0] : "");
    if (!arguments.empty() && arguments[0] == "--predefs") {
        return predefines(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    }
    // The time rcc is handed for these arguments (scripts/tests/qt-tool-output-check.sh compares
    // rcc's output with it to rcc's own, run with the same time); nothing when it is handed none.
    if (!arguments.empty() && arguments[0] == "--rcc-time") {
        auto seconds = rccTime(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
        std::printf("%s\n", seconds ? seconds->c_str() : "");
        return 0;
    }
    Settings settings = readSettings();
    if (name == "moc") {
        return moc(settings, arguments);
    }
    if (name == "rcc") {
        return rcc(settings, arguments);
    }
    if (name == "cmake") {
        return cmake(settings, arguments);
    }
    fail("run as moc, rcc, cmake or with --predefs <command>");
}
