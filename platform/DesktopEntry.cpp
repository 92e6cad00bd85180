/*
 * Wraps GLib's key file for desktop entries and works out from an "Exec" line which program it
 * starts. An entry comes from parse, directly or through readFile; lookups and changes then go to
 * the one GKeyFile it owns, until text() writes it out. execProgram runs a chain: string() undoes
 * the key file's escapes, splitDesktopExec cuts the value into arguments, and programOf looks at
 * the first word. For a wrapper, programOf calls envProgram or shellProgram, which pass the
 * remaining words back to it with a depth count that bounds the recursion. A std::nullopt from one
 * step ends the chain.
 */
#include "platform/DesktopEntry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>

#include <glib.h>

#include "platform/TextFields.h"

namespace sorvi::platform {

// Ties the GKeyFile's lifetime to the entry's unique_ptr. Copying is deleted because two copies
// would free the same file.
struct DesktopEntry::KeyFile {
    GKeyFile* file = g_key_file_new();
    KeyFile() = default;
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;
    ~KeyFile() { g_key_file_free(file); }
};

namespace {

// GLib hands out strings it allocated; this takes ownership of one.
std::optional<std::string> takeGString(gchar* value) {
    if (value == nullptr) return std::nullopt;
    std::string out(value);
    g_free(value);
    return out;
}

// Wrappers inside wrappers ("env sh -c 'env …'") are looked through this many levels deep.
constexpr int kMaxExecNesting = 4;

using Words = std::span<const std::string>;

// Only for comparing: "/usr/bin/env" gives "env", while programOf returns the word with its path.
std::string_view commandName(std::string_view word) {
    const auto slash = word.find_last_of('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

bool isShellName(std::string_view name) {
    constexpr std::array<std::string_view, 6> kShells{"sh", "bash", "dash", "zsh", "ksh", "mksh"};
    return std::find(kShells.begin(), kShells.end(), name) != kShells.end();
}

// "NAME=VALUE" with a shell variable name.
bool isAssignment(std::string_view word) {
    // The first '=' ends the name, so "A=b=c" assigns to A. "=x", "1A=x" and "--opt=x" are
    // ordinary words.
    const auto equals = word.find('=');
    if (equals == 0 || equals == std::string_view::npos) return false;
    const auto nameChar = [](char c, bool first) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (!first && c >= '0' && c <= '9');
    };
    for (std::size_t i = 0; i < equals; ++i) {
        if (!nameChar(word[i], i == 0)) return false;
    }
    return true;
}

// Declared ahead because envProgram and shellProgram call it and it calls them.
std::optional<std::string> programOf(Words words, int depth);

// The words of the first simple command of a shell command string, by the shell's quoting rules
// (blanks separate words; '…' is literal; "…" and a backslash escape), up to the first unquoted
// operator or comment. std::nullopt for an unclosed quote or a word the shell would expand.
std::optional<std::vector<std::string>> firstShellCommand(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() so that '' or "" still counts as a word, an empty one.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has an unspecified value; clearing it gives the next word a
            // known empty start.
            word.clear();
            inWord = false;
            continue;
        }
        // '#' starts a comment only at the beginning of a word: "a#b" stays whole. Stopping here
        // also means that expansions after the first command do no harm: "app; echo $HOME" still
        // yields "app".
        if (c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')' ||
            (c == '#' && !inWord)) {
            break;
        }
        // Refuses the whole command, even when the expansion is in a later argument. Inside single
        // quotes '$' never reaches this test, since that branch jumps to the closing quote.
        if (c == '$' || c == '`') return std::nullopt;
        inWord = true;
        if (c == '\\') {
            if (++i == text.size()) return std::nullopt;
            // A backslash before a newline continues the line, so neither character enters the
            // word.
            if (text[i] != '\n') word.push_back(text[i]);
        } else if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word.append(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == text.size()) return std::nullopt;
                if (text[i] == '"') break;
                if (text[i] == '$' || text[i] == '`') return std::nullopt;
                // Before any other character the backslash is literal inside double quotes: "a\b"
                // keeps all three characters.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == '$' || text[i + 1] == '`')) {
                    ++i;
                }
                word.push_back(text[i]);
            }
        } else {
            word.push_back(c);
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// env [OPTION]... [NAME=VALUE]... COMMAND [ARG]...
std::optional<std::string> envProgram(Words arguments, int depth) {
    std::size_t i = 0;
    for (; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {
            ++i;
            break;
        }
        if (argument == "-") continue;  // the same as -i
        if (argument.size() < 2 || argument.front() != '-') break;
        std::optional<std::string> split;  // the string of -S: the rest of the command, split at blanks
        if (argument.starts_with("--")) {
            const auto equals = argument.find('=');
            // Without '=' the position is npos and substr takes the whole argument.
            const std::string_view name = argument.substr(0, equals);
            const bool hasValue = equals != std::string_view::npos;
            if (name == "--unset" || name == "--chdir" || name == "--split-string") {
                // The values of --unset and --chdir are read only to move past them; otherwise the
                // name or folder would be taken for the command.
                std::string value;
                if (hasValue) {
                    value = std::string(argument.substr(equals + 1));
                } else if (++i < arguments.size()) {
                    value = arguments[i];
                } else {
                    return std::nullopt;
                }
                if (name == "--split-string") split = std::move(value);
            } else if (name != "--ignore-environment" && name != "--null" && name != "--debug" &&
                       name != "--block-signal" && name != "--default-signal" && name != "--ignore-signal") {
                // An unknown option might take the next word as its value, so what follows can no
                // longer be told apart from the command.
                return std::nullopt;
            }
        } else {
            // Short options may be joined, and the first one with a value takes the rest of the
            // word or else the next word. In "env -iu LANG app", 'i' is passed over, 'u' consumes
            // "LANG", and the loop goes on at "app".
            for (std::size_t j = 1; j < argument.size(); ++j) {
                const char option = argument[j];
                if (option == 'i' || option == '0' || option == 'v') continue;
                if (option != 'u' && option != 'C' && option != 'S') return std::nullopt;
                std::string value;
                if (j + 1 < argument.size()) {
                    value = std::string(argument.substr(j + 1));
                } else if (++i < arguments.size()) {
                    value = arguments[i];
                } else {
                    return std::nullopt;
                }
                if (option == 'S') split = std::move(value);
                break;
            }
        }
        if (split) {
            std::vector<std::string> rest;
            for (const std::string_view piece : splitNonEmpty(*split, " \t")) rest.emplace_back(piece);
            // Here i is on the last word consumed, so the copy starts one after it. For "env -S
            // 'A=1 app' x" the pieces "A=1" and "app" are followed by "x", and the new list is
            // read as env's arguments from the start, options included.
            rest.insert(rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            // Each -S costs a level too, as its string may hold another -S.
            if (depth >= kMaxExecNesting) return std::nullopt;
            return envProgram(rest, depth + 1);
        }
    }
    while (i < arguments.size() && arguments[i].find('=') != std::string::npos) ++i;
    // Any word containing '=' was passed over as an assignment, without the shell's name rule of
    // isAssignment. If no word is left, programOf gets an empty span and answers std::nullopt.
    return programOf(arguments.subspan(std::min(i, arguments.size())), depth);
}

// sh [OPTION]... -c COMMAND_STRING [NAME [ARG]...], or sh [OPTION]... SCRIPT [ARG]...
std::optional<std::string> shellProgram(Words arguments, int depth) {
    bool commandString = false;
    std::size_t i = 0;
    for (; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--" || argument == "-") {
            ++i;
            break;
        }
        if (argument.size() < 2 || (argument.front() != '-' && argument.front() != '+')) break;
        if (argument.starts_with("--")) {
            // These two take the next word as their value; other long options are taken to stand
            // alone.
            if (argument == "--rcfile" || argument == "--init-file") ++i;
            continue;
        }
        // Reads joined letters: for "bash -eo pipefail -c app", the 'o' moves i onto "pipefail",
        // the loop steps to "-c", and "app" is the command string. Options after -c are still
        // read, because the string is the first word that is not an option.
        for (const char option : argument.substr(1)) {
            if (option == 'c') commandString = true;
            if (option == 'o' || option == 'O') ++i;  // takes the next argument
        }
    }
    // An option that takes a value may have moved i past the end, hence >= and not ==.
    if (i >= arguments.size()) return std::nullopt;
    if (!commandString) return arguments[i];
    const auto words = firstShellCommand(arguments[i]);
    if (!words) return std::nullopt;
    std::size_t start = 0;
    while (start < words->size() && isAssignment((*words)[start])) ++start;
    if (start < words->size() && (*words)[start] == "exec") {
        ++start;
        while (start < words->size() && (*words)[start].starts_with('-')) {
            const bool last = (*words)[start] == "--";
            // "-a" takes a name as well: "exec -a name app" leaves start at "app". With "-a" as
            // the last word start passes the end, which the std::min below brings back.
            start += (*words)[start] == "-a" ? 2 : 1;
            if (last) break;
        }
    }
    return programOf(Words(*words).subspan(std::min(start, words->size())), depth);
}

std::optional<std::string> programOf(Words words, int depth) {
    if (words.empty() || words.front().empty()) return std::nullopt;
    const std::string_view name = commandName(words.front());
    const bool wrapper = name == "env" || isShellName(name);
    // Tested before the depth, so a program inside exactly kMaxExecNesting wrappers is still
    // found; only one more wrapper is refused.
    if (!wrapper) return words.front();
    if (depth >= kMaxExecNesting) return std::nullopt;
    return name == "env" ? envProgram(words.subspan(1), depth + 1) : shellProgram(words.subspan(1), depth + 1);
}

}  // namespace

DesktopEntry::DesktopEntry(std::unique_ptr<KeyFile> keyFile) : m_keyFile(std::move(keyFile)) {}
// These members are defined here because unique_ptr needs the complete KeyFile to destroy it. A
// moved-from entry holds a null pointer that the lookups would dereference: only assign to it or
// destroy it.
DesktopEntry::DesktopEntry(DesktopEntry&&) noexcept = default;
DesktopEntry& DesktopEntry::operator=(DesktopEntry&&) noexcept = default;
DesktopEntry::~DesktopEntry() = default;

Result<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    auto keyFile = std::make_unique<KeyFile>();
    GError* error = nullptr;
    // Without these flags GLib drops comments and the translations for languages outside the
    // current locale, which text() would then lose and localeString could not find.
    const int flags = G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS;
    if (!g_key_file_load_from_data(keyFile->file, text.data(), text.size(), static_cast<GKeyFileFlags>(flags),
                                   &error)) {
        // Copied before g_clear_error frees the GError that owns the message.
        std::string message = error != nullptr ? error->message : "not a key file";
        g_clear_error(&error);
        return Error{EINVAL, "parse", {}, std::move(message)};
    }
    const std::string main(kMainGroup);
    if (!g_key_file_has_group(keyFile->file, main.c_str())) {
        return Error{EINVAL, "parse", {}, "no [Desktop Entry] group"};
    }
    return DesktopEntry(std::move(keyFile));
}

Result<DesktopEntry> DesktopEntry::readFile(const std::string& path, FinalLink finalLink) {
    auto text = readFileLimited(path, kMaxBytes, finalLink);
    if (!text) return text.error();
    auto entry = parse(*text);
    if (!entry) {
        // parse sees only text, so the path is added to its error here.
        Error error = entry.error();
        error.path = path;
        return error;
    }
    return entry;
}

bool DesktopEntry::hasGroup(std::string_view group) const {
    // GLib needs terminated strings, which a string_view does not promise; the temporary copies
    // live until the call returns.
    return g_key_file_has_group(m_keyFile->file, std::string(group).c_str()) != FALSE;
}

bool DesktopEntry::hasKey(std::string_view key, std::string_view group) const {
    return g_key_file_has_key(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), nullptr) != FALSE;
}

std::optional<std::string> DesktopEntry::string(std::string_view key, std::string_view group) const {
    return takeGString(
        g_key_file_get_string(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), nullptr));
}

std::optional<std::string> DesktopEntry::localeString(std::string_view key, std::string_view locale,
                                                      std::string_view group) const {
    // An empty locale becomes null, for which GLib uses the languages of the current locale.
    const std::string localeText(locale);
    return takeGString(g_key_file_get_locale_string(m_keyFile->file, std::string(group).c_str(),
                                                    std::string(key).c_str(),
                                                    localeText.empty() ? nullptr : localeText.c_str(), nullptr));
}

std::optional<bool> DesktopEntry::boolean(std::string_view key, std::string_view group) const {
    // GLib returns FALSE both for the value false and for a failure; only the error tells them
    // apart.
    GError* error = nullptr;
    const gboolean value =
        g_key_file_get_boolean(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), &error);
    if (error != nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return value != FALSE;
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments() const {
    const auto exec = string("Exec");
    if (!exec) return std::nullopt;
    // Two layers of escaping are undone in order: "\\$" in the file is "\$" after string(), and
    // inside quotes it becomes "$" here.
    return splitDesktopExec(*exec);
}

std::optional<std::string> DesktopEntry::execProgram() const {
    const auto arguments = execArguments();
    if (!arguments) return std::nullopt;
    return desktopExecProgram(*arguments);
}

void DesktopEntry::setBoolean(std::string_view key, bool value, std::string_view group) {
    // Creates the group or key if missing. The change stays in memory until a caller writes out
    // text().
    g_key_file_set_boolean(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(),
                           value ? TRUE : FALSE);
}

void DesktopEntry::removeKey(std::string_view key, std::string_view group) {
    // FALSE means the key was not there: already as asked.
    (void)g_key_file_remove_key(m_keyFile->file, std::string(group).c_str(), std::string(key).c_str(), nullptr);
}

std::string DesktopEntry::text() const {
    gsize length = 0;
    gchar* data = g_key_file_to_data(m_keyFile->file, &length, nullptr);
    if (data == nullptr) return {};
    std::string out(data, length);
    g_free(data);
    return out;
}

std::optional<std::vector<std::string>> splitDesktopExec(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    bool wasQuoted = false;
    // Ends the current argument and resets the state for the next. A quoted "%f" is kept, as is a
    // code within a longer word such as "--file=%f".
    const auto finish = [&] {
        // A field code standing alone is replaced by nothing at launch: it is no argument here.
        const bool fieldCode = !wasQuoted && current.size() == 2 && current[0] == '%' && current[1] != '%';
        if (!fieldCode) {
            std::string unescaped;
            for (std::size_t i = 0; i < current.size(); ++i) {
                // Skips the first '%' of a pair and keeps the second: "100%%" becomes "100%".
                if (current[i] == '%' && i + 1 < current.size() && current[i + 1] == '%') ++i;
                unescaped.push_back(current[i]);
            }
            arguments.push_back(std::move(unescaped));
        }
        current.clear();
        inArgument = false;
        wasQuoted = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() &&
                (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                current.push_back(exec[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                current.push_back(c);
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument) finish();
            continue;
        }
        // Set before the quote is looked at, so that "" yields an empty argument. Quoted and bare
        // parts that touch form one argument: a"b c"d gives "ab cd".
        inArgument = true;
        if (c == '"') {
            quoted = true;
            wasQuoted = true;
        } else {
            current.push_back(c);
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument) finish();
    // Covers a value of nothing but field codes, and a command whose first argument is "".
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;
    return arguments;
}

std::optional<std::string> desktopExecProgram(const std::vector<std::string>& arguments) {
    return programOf(arguments, 0);
}

}  // namespace sorvi::platform
