// A stand-in for the scanning worker, driven by its environment, for the client's tests.
//
//   STUB_LINES    output lines (separated by newlines); "@ID@" becomes the request's identifier
//   STUB_DRIBBLE  "1": write the output one byte at a time
//   STUB_STDERR   text written to standard error after the lines
//   STUB_WAIT     "cancel": wait for a cancel line, then write STUB_ON_CANCEL and exit
//                 "eof": wait until standard input ends
//                 "stubborn": ignore SIGTERM and never exit by itself
//   STUB_ON_CANCEL lines written after a cancel line
//   STUB_EXIT     exit status (default 0)
//   STUB_RECORD   file that receives every input line read
//   STUB_ENV_OUT  file that receives the environment, one entry per line
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;  // NOLINT

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool readLine(std::string& line) {
    line.clear();
    char c;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got <= 0) return !line.empty();
        if (c == '\n') return true;
        line.push_back(c);
    }
}

void record(const std::string& line) {
    const std::string path = env("STUB_RECORD");
    if (path.empty()) return;
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string requestIdOf(const std::string& request) {
    const std::string key = "\"requestID\":\"";
    const auto start = request.find(key);
    if (start == std::string::npos) return "unknown";
    const auto end = request.find('"', start + key.size());
    return request.substr(start + key.size(), end - start - key.size());
}

void writeAll(int fd, const std::string& text, bool dribble) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t chunk = dribble ? 1 : text.size() - offset;
        const ssize_t wrote = ::write(fd, text.data() + offset, chunk);
        if (wrote <= 0) return;
        offset += static_cast<std::size_t>(wrote);
        if (dribble) ::usleep(200);
    }
}

std::string expand(std::string text, const std::string& id) {
    for (std::size_t at = text.find("@ID@"); at != std::string::npos; at = text.find("@ID@", at + id.size())) {
        text.replace(at, 4, id);
    }
    return text;
}

}  // namespace

int main() {
    if (const std::string out = env("STUB_ENV_OUT"); !out.empty()) {
        if (FILE* f = std::fopen(out.c_str(), "w")) {
            for (char** e = environ; *e != nullptr; ++e) std::fprintf(f, "%s\n", *e);
            std::fclose(f);
        }
    }
    const std::string wait = env("STUB_WAIT");
    if (wait == "stubborn") ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    std::string request;
    readLine(request);
    record(request);
    const std::string id = requestIdOf(request);
    writeAll(STDOUT_FILENO, expand(env("STUB_LINES"), id), env("STUB_DRIBBLE") == "1");
    writeAll(STDERR_FILENO, env("STUB_STDERR"), false);

    std::string line;
    if (wait == "cancel") {
        while (readLine(line)) {
            record(line);
            if (line.find("\"control\":\"cancel\"") != std::string::npos) {
                writeAll(STDOUT_FILENO, expand(env("STUB_ON_CANCEL"), id), false);
                break;
            }
        }
    } else if (wait == "eof") {
        while (readLine(line)) record(line);
    } else if (wait == "stubborn") {
        while (readLine(line)) record(line);
        for (;;) ::pause();
    }
    return std::atoi(env("STUB_EXIT").c_str());
}
