// The code the views call never looks at a file system on the window's thread, checked over every
// product source.
//
// A look at a place (its status, whether it exists, is a folder, what it holds) waits as long as
// the place's file system does: for ever on a share whose server went away, once the kernel no
// longer answers from its cache. On the window's thread that freezes the window. So what the views
// call runs such a look off it (pluginkit::runInBackground, a task body) and keeps the answer as
// state. This sweep finds the functions the views call, by their declarations in the headers:
//   - a property's READ and WRITE functions (Q_PROPERTY),
//   - Q_INVOKABLE functions,
//   - a list model's data(),
//   - a QML item's or image provider's own calls (paint, updatePaintNode, componentComplete,
//     requestImage, requestPixmap, requestImageResponse),
//   - every function of a class that is a desktop's file panels (a FilePanels): the panels' start;
// finds each one's body (inline in its class, or "Class::name(…) … {" in a source of the same
// module), and follows the calls in it one level into the class's other functions and into the
// functions defined in the same source file. In those bodies it reports each file-system call
// (QFileInfo, QDir but its pure string helpers, QFile's own calls, QDirIterator, QStorageInfo,
// the system's stat/lstat/access/open/realpath…, std::filesystem's looks, the platform's path
// helpers such as pathExists, lstatPath, SafeFs::resolvedPath, and the bounded waits
// foldersAnsweringWithin/callWithin, which block their caller up to their bound), except inside
// the arguments of runInBackground, QtConcurrent::run, a task's run or a continuation launched on
// Qt's pool (.then(QtFuture::Launch::Async, …)): what is handed there runs off the window's
// thread. Each finding must be in the allow-list below with its reason, and each entry of the
// list must still find one.
//
// It also follows a call through a data member of the class (m_grants->driveFolder(…)) one level
// into that function of the member's class and of every class derived from it (an interface's
// implementations in the host).
//
// What it cannot see: calls more than one level down; calls through anything but a data member
// (a chain m_context->files().f(…), a local, a parameter); a lambda stored first and handed to
// runInBackground later (it is reported: list it); functions whose body it cannot find (a base
// class's, one of another module); file systems reached through a library not named here
// (QImage(path), QSettings); QML's own reads. The behavioural check is the stopped-share
// window test (StoppedShareEndToEndTest), which presses every page's controls with its places on a
// share that stopped answering.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tests/rules/ProductSources.h"
#include "app/model/tests/rules/SourceLiterals.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::windowthreadsweep {
namespace {

namespace fs = std::filesystem;

// A finding the product keeps, with why.
struct Allowance {
    std::string_view file;
    // The function whose body holds the call, as its definition names it ("Class::name", or the
    // bare name of a function of the file).
    std::string_view function;
    std::string_view why;
};

const std::vector<Allowance> kAllowed{
    Allowance{"app/model/models/AppSettings.cpp", "AppSettings::customWindowBackgroundURL",
              "the application's own copy of the background, in its data folder beside its settings, which the "
              "window reads on its thread as it reads its settings"},
    Allowance{"plugins/editor-chats/CursorChatsModel.cpp", "CursorChatsModel::clearUnfinished",
              "the application's own record of an unfinished removal, in its data folder beside its settings"},
    Allowance{"app/overview/page/OverviewPageModel.cpp", "OverviewPageModel::reveal",
              "the check is made inside the work handed to the thread pool, off the window's thread"},
    Allowance{"plugins/photo-cleanup/PhotoCleanupModel.cpp", "PhotoCleanupModel::folderEntries",
              "the folder's name alone: QFileInfo::fileName reads nothing at the path"},
};

// A call that looks at a file system, as the sweep reports it.
const std::regex& fileSystemCalls() {
    static const std::regex calls(
        R"(\bQFileInfo\b)"
        R"(|\bQDir\s*(?:\(|\{|[A-Za-z_]\w*\s*[({;]))"
        R"(|\bQDir\s*::\s*(?!homePath\b|cleanPath\b|separator\b|toNativeSeparators\b|fromNativeSeparators\b|isAbsolutePath\b|isRelativePath\b|listSeparator\b|Filter\b|SortFlag\b|NoFilter\b|AllEntries\b|Dirs\b|Files\b|NoDotAndDotDot\b|Hidden\b|Name\b)\w+)"
        R"(|\bQFile\s*::\s*(?:exists|remove|rename|copy|link|symLinkTarget|permissions|setPermissions|moveToTrash|resize)\b)"
        R"(|\bQFile\s+[A-Za-z_]\w*\s*[({])"
        R"(|\b(?:QDirIterator|QStorageInfo|QFileSystemWatcher|QSaveFile|QLockFile|QImageReader)\b)"
        R"(|\bmimeTypeForFile\s*\((?![^;]*\bMatchExtension\b))"
        R"(|\b(?:std\s*::\s*filesystem|fs)\s*::\s*(?:exists|is_directory|is_regular_file|is_symlink|is_empty|status|symlink_status|canonical|weakly_canonical|directory_iterator|recursive_directory_iterator|file_size|last_write_time|space|read_symlink|equivalent|create_directory|create_directories|remove|remove_all|rename|copy|copy_file)\b)"
        R"(|(?:^|[^\w.>])(?:::\s*)?(?:stat|lstat|fstatat|statx|access|faccessat|opendir|realpath|statvfs|statfs|readlink|readlinkat|mkdir|unlink)\s*\()"
        R"(|(?:^|[^\w.>:]):: *(?:open|openat|rename)\s*\()"
        R"(|(?:^|[^\w.>])(?:\w+\s*::\s*)*(?:pathExists|pathExistsFollowingLinks|isReadable|lstatPath|lstatAt|listDirectoryNames|readRegularFileHead|isReachedWithoutLinks|mayWriteInFolder|resolvedPath|statPath|statBelow|openRoot|openRootBelow|locateUnder|isDirectory|isRegularFile|foldersAnsweringWithin|callWithin)\s*\()");
    return calls;
}

// The calls whose arguments run off the window's thread (a continuation Qt launches on its own
// pool, .then(QtFuture::Launch::Async, …), too).
const std::regex& backgroundCalls() {
    static const std::regex calls(
        R"(\brunInBackground\s*\(|\bQtConcurrent\s*::\s*run\s*\(|\.\s*run\s*<[^;{}]*>\s*\(|\btasks\s*\(\s*\)\s*\.\s*run\s*\()"
        R"(|\.\s*then\s*\(\s*QtFuture\s*::\s*Launch\s*::\s*Async\b)");
    return calls;
}

// Words followed by "(" that are no function.
bool isKeyword(std::string_view word) {
    static const std::set<std::string_view> words{"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype",
                                                  "alignof", "static_assert", "noexcept", "requires", "co_return", "throw",
                                                  "Q_EMIT", "emit", "Q_UNUSED", "Q_ASSERT", "defined", "operator"};
    return words.contains(word);
}

// The index just past the bracket that closes the one at `open`; npos when it is never closed.
std::size_t closing(const std::string& code, std::size_t open) {
    const char opener = code[open];
    const char closer = opener == '(' ? ')' : opener == '{' ? '}' : opener == '<' ? '>' : ']';
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == opener) ++depth;
        if (code[i] == closer && --depth == 0) return i + 1;
    }
    return std::string::npos;
}

int lineAt(const std::string& code, std::size_t position) {
    return 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

// The body ("{…}", as offsets) of a definition whose parameter list opens at `paren`: after the
// parameters, qualifiers and a trailing return type, a "{"; nothing for a declaration or a call.
std::optional<std::pair<std::size_t, std::size_t>> bodyAfter(const std::string& code, std::size_t paren) {
    std::size_t i = closing(code, paren);
    if (i == std::string::npos) return std::nullopt;
    static const std::regex qualifiers(R"(^(?:\s|const\b|noexcept\b|override\b|final\b|mutable\b|&|->\s*[\w:<>,\s*&]+?(?=\s*\{))*)");
    std::smatch skipped;
    const std::string rest = code.substr(i, 400);
    if (std::regex_search(rest, skipped, qualifiers)) i += static_cast<std::size_t>(skipped.length(0));
    if (i >= code.size() || code[i] != '{') return std::nullopt;
    const std::size_t end = closing(code, i);
    if (end == std::string::npos) return std::nullopt;
    return std::pair{i, end};
}

// A class of a header and the functions of it the views call.
struct ViewClass {
    std::string name;
    std::string header;
    std::size_t open = 0;  // its body in the header
    std::size_t close = 0;
    std::set<std::string> called;
    std::set<std::string> members;
    // The class of each data member ("m_grants" → "ICloudFolderGrants" of a shared_ptr to one).
    std::map<std::string, std::string> memberTypes;
};

// The class a data member's declared type holds: the last name of the type that is no wrapper.
std::string heldClass(const std::string& type) {
    static const std::set<std::string> wrappers{"std", "shared_ptr", "unique_ptr", "weak_ptr", "optional", "QPointer",
                                                "QSharedPointer", "QScopedPointer", "const", "mutable", "static", "inline",
                                                "constexpr", "volatile"};
    static const std::regex name(R"([A-Za-z_]\w*)");
    std::string held;
    for (auto it = std::sregex_iterator(type.begin(), type.end(), name); it != std::sregex_iterator(); ++it) {
        if (!wrappers.contains(it->str(0))) held = it->str(0);
    }
    return held;
}

// The classes of the sources by the names of their bases, through every level: where a call
// through a member of a base's type may lead.
std::map<std::string, std::set<std::string>> derivedClasses(const std::map<std::string, std::string>& code) {
    std::map<std::string, std::set<std::string>> direct;
    static const std::regex declared(R"(\b(?:class|struct)\s+(?:[A-Z_]+\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?:([^;{()]*)\{)");
    static const std::regex name(R"([A-Za-z_]\w*)");
    for (const auto& [file, text] : code) {
        if (!file.ends_with(".h")) continue;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), declared); it != std::sregex_iterator(); ++it) {
            const std::string bases = (*it)[2].str();
            for (auto base = std::sregex_iterator(bases.begin(), bases.end(), name); base != std::sregex_iterator(); ++base) {
                direct[base->str(0)].insert((*it)[1].str());
            }
        }
    }
    std::map<std::string, std::set<std::string>> all;
    for (const auto& [base, classes] : direct) {
        std::vector<std::string> open(classes.begin(), classes.end());
        std::set<std::string>& reached = all[base];
        while (!open.empty()) {
            const std::string next = open.back();
            open.pop_back();
            if (!reached.insert(next).second) continue;
            if (const auto more = direct.find(next); more != direct.end()) open.insert(open.end(), more->second.begin(), more->second.end());
        }
    }
    return all;
}

std::vector<ViewClass> viewClasses(const std::string& header, const std::string& code) {
    std::vector<ViewClass> found;
    static const std::regex declared(R"(\b(?:class|struct)\s+(?:[A-Z_]+\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(:[^;{()]*)?\{)");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), declared); it != std::sregex_iterator(); ++it) {
        ViewClass view;
        view.name = (*it)[1].str();
        view.header = header;
        view.open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
        view.close = closing(code, view.open);
        if (view.close == std::string::npos) continue;
        const std::string body = code.substr(view.open, view.close - view.open);
        static const std::regex property(R"(Q_PROPERTY\s*\(([^;]*?)\)\s*\n)");
        static const std::regex accessor(R"(\b(?:READ|WRITE)\s+(\w+))");
        for (auto p = std::sregex_iterator(body.begin(), body.end(), property); p != std::sregex_iterator(); ++p) {
            const std::string text = (*p)[1].str();
            for (auto a = std::sregex_iterator(text.begin(), text.end(), accessor); a != std::sregex_iterator(); ++a) view.called.insert((*a)[1].str());
        }
        static const std::regex invokable(R"(Q_INVOKABLE\b[^;{(]*?\b(\w+)\s*\()");
        for (auto p = std::sregex_iterator(body.begin(), body.end(), invokable); p != std::sregex_iterator(); ++p) view.called.insert((*p)[1].str());
        static const std::regex viewHooks(R"(\b(data|paint|updatePaintNode|componentComplete|requestImage|requestPixmap|requestImageResponse)\s*\()");
        static const std::regex function(R"(\b([A-Za-z_~]\w*)\s*\()");
        const bool panels = it->length(2) > 0 && std::regex_search((*it)[2].str(), std::regex(R"(\bFilePanels\b)"));
        for (auto p = std::sregex_iterator(body.begin(), body.end(), function); p != std::sregex_iterator(); ++p) {
            const std::string name = (*p)[1].str();
            if (isKeyword(name) || name.starts_with("Q_")) continue;
            view.members.insert(name);
            if (panels && name != view.name && name[0] != '~') view.called.insert(name);
        }
        for (auto p = std::sregex_iterator(body.begin(), body.end(), viewHooks); p != std::sregex_iterator(); ++p) view.called.insert((*p)[1].str());
        static const std::regex dataMember(R"(\b(m_\w+)\s*(?:=[^;]*|\{[^;]*\})?;)");
        for (auto p = std::sregex_iterator(body.begin(), body.end(), dataMember); p != std::sregex_iterator(); ++p) {
            const std::size_t at = static_cast<std::size_t>(p->position(1));
            const std::size_t start = body.find_last_of(";{}:", at - 1);
            std::size_t from = start == std::string::npos ? 0 : start + 1;
            // "std::shared_ptr<X>": the colons of a qualified name are no access label.
            while (start != std::string::npos && from >= 2 && body[from - 1] == ':' && body[from - 2] == ':') {
                const std::size_t earlier = body.find_last_of(";{}", from - 2);
                from = earlier == std::string::npos ? 0 : earlier + 1;
                break;
            }
            view.memberTypes[(*p)[1].str()] = heldClass(body.substr(from, at - from));
        }
        if (!view.called.empty()) found.push_back(std::move(view));
    }
    return found;
}

// "plugins/icloud-cleanup" of "plugins/icloud-cleanup/host/X.cpp": where a class's definitions are looked for.
std::string moduleOf(const std::string& file) {
    const std::size_t first = file.find('/');
    const std::size_t second = first == std::string::npos ? first : file.find('/', first + 1);
    return second == std::string::npos ? file.substr(0, first) : file.substr(0, second);
}

// One body to look in: where it is, and the name its definition gives it.
struct Body {
    std::string file;
    std::string function;
    std::size_t open = 0;
    std::size_t close = 0;
};

// The positions of "(" after each `word` in text[from, to) that is a whole name followed by a
// parameter list; `qualifier` (a class's name) must then stand before it with "::".
std::vector<std::size_t> parensAfter(const std::string& text, std::size_t from, std::size_t to, const std::string& word,
                                     const std::string& qualifier = {}) {
    std::vector<std::size_t> parens;
    for (std::size_t at = text.find(word, from); at != std::string::npos && at < to; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if (end < text.size() && sorvi::testing::isIdentifierChar(text[end])) continue;
        if (at > 0 && sorvi::testing::isIdentifierChar(text[at - 1])) continue;
        if (!qualifier.empty()) {
            std::size_t before = at;
            while (before > 0 && text[before - 1] == ' ') --before;
            if (before < 2 || text.compare(before - 2, 2, "::") != 0) continue;
            before -= 2;
            while (before > 0 && text[before - 1] == ' ') --before;
            if (before < qualifier.size() || text.compare(before - qualifier.size(), qualifier.size(), qualifier) != 0) continue;
            if (before > qualifier.size() && sorvi::testing::isIdentifierChar(text[before - qualifier.size() - 1])) continue;
        }
        std::size_t paren = end;
        while (paren < text.size() && (text[paren] == ' ' || text[paren] == '\n')) ++paren;
        if (paren < text.size() && text[paren] == '(') parens.push_back(paren);
    }
    return parens;
}

// The bodies of `function` of `view`: inline in the class, or defined in a source of its module.
std::vector<Body> memberBodies(const ViewClass& view, const std::string& function, const std::map<std::string, std::string>& code) {
    std::vector<Body> bodies;
    const std::string& header = code.at(view.header);
    for (const std::size_t paren : parensAfter(header, view.open, view.close, function)) {
        if (auto body = bodyAfter(header, paren)) bodies.push_back({view.header, view.name + "::" + function, body->first, body->second});
    }
    const std::string module = moduleOf(view.header) + "/";
    for (auto it = code.lower_bound(module); it != code.end() && it->first.starts_with(module); ++it) {
        for (const std::size_t paren : parensAfter(it->second, 0, it->second.size(), function, view.name)) {
            if (auto body = bodyAfter(it->second, paren)) bodies.push_back({it->first, view.name + "::" + function, body->first, body->second});
        }
    }
    return bodies;
}

// The bodies of the function `function` defined in `file` outside any class: a name after a type.
std::vector<Body> fileFunctionBodies(const std::string& file, const std::string& function, const std::string& text) {
    std::vector<Body> bodies;
    for (const std::size_t paren : parensAfter(text, 0, text.size(), function)) {
        std::size_t before = text.rfind(function, paren);
        while (before > 0 && text[before - 1] == ' ') --before;
        if (before == 0) continue;
        const char type = text[before - 1];
        if (!sorvi::testing::isIdentifierChar(type) && type != '>' && type != '&' && type != '*') continue;
        if (auto body = bodyAfter(text, paren)) bodies.push_back({file, function, body->first, body->second});
    }
    return bodies;
}

// `text` with the arguments of every call that runs off the window's thread blanked.
std::string onTheWindow(std::string text) {
    std::smatch found;
    std::size_t from = 0;
    for (;;) {
        const std::string rest = text.substr(from);
        if (!std::regex_search(rest, found, backgroundCalls())) return text;
        // The call's "(": the match's last character, or the first after ".then".
        const std::size_t start = from + static_cast<std::size_t>(found.position(0));
        const std::size_t paren = found.str(0).back() == '(' ? start + static_cast<std::size_t>(found.length(0)) - 1 : text.find('(', start);
        const std::size_t end = closing(text, paren);
        if (end == std::string::npos) return text;
        for (std::size_t i = paren + 1; i + 1 < end; ++i) {
            if (text[i] != '\n') text[i] = ' ';
        }
        from = end;
    }
}

struct Finding {
    std::string file;
    std::string function;
    int line = 0;
    std::string call;
    std::string reachedFrom;
};

// Every file-system call on the window's thread in what the views call, in `sources` (relative path
// to text).
std::vector<Finding> findings(const std::map<std::string, std::string>& sources) {
    std::map<std::string, std::string> code;
    for (const auto& [file, text] : sources) code[file] = sorvi::testing::codeOnly(text);
    // Every function defined as "Class::name(…) {…}" in the sources, by "Class::name": where a
    // call through a member (m_grants->driveFolder(…)) may lead.
    std::map<std::string, std::vector<Body>> definitions;
    const std::map<std::string, std::set<std::string>> derived = derivedClasses(code);
    static const std::regex qualified(R"(\b([A-Za-z_]\w*)\s*::\s*([A-Za-z_]\w*)\s*\()");
    for (const auto& [file, text] : code) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), qualified); it != std::sregex_iterator(); ++it) {
            const std::size_t paren = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
            if (auto body = bodyAfter(text, paren)) {
                const std::string function = (*it)[1].str() + "::" + (*it)[2].str();
                definitions[function].push_back({file, function, body->first, body->second});
            }
        }
    }
    std::vector<Finding> out;
    std::set<std::tuple<std::string, std::size_t, std::string>> seen;
    const auto look = [&](const Body& body, const std::string& reachedFrom) {
        const std::string& text = code.at(body.file);
        const std::string window = onTheWindow(text.substr(body.open, body.close - body.open));
        for (auto it = std::sregex_iterator(window.begin(), window.end(), fileSystemCalls()); it != std::sregex_iterator(); ++it) {
            const std::size_t at = body.open + static_cast<std::size_t>(it->position(0));
            if (!seen.insert({body.file, at, body.function}).second) continue;
            std::string call = it->str(0);
            call.erase(0, call.find_first_not_of(" \t\n(){},;=!&|:"));
            out.push_back({body.file, body.function, lineAt(text, at), call, reachedFrom});
        }
        return window;
    };
    for (const auto& [file, text] : code) {
        if (!file.ends_with(".h")) continue;
        for (const ViewClass& view : viewClasses(file, text)) {
            for (const std::string& function : view.called) {
                for (const Body& body : memberBodies(view, function, code)) {
                    const std::string window = look(body, "");
                    // One level down: the class's other functions and the functions of the same file.
                    static const std::regex called(R"(\b([A-Za-z_]\w*)\s*\()");
                    std::set<std::string> followed;
                    for (auto it = std::sregex_iterator(window.begin(), window.end(), called); it != std::sregex_iterator(); ++it) {
                        const std::string name = (*it)[1].str();
                        // Not a call of another object's function (x.f(), p->f(), N::f()).
                        if (const auto at = static_cast<std::size_t>(it->position(1)); at > 0 && std::string_view(".>:").find(window[at - 1]) != std::string_view::npos) continue;
                        if (isKeyword(name) || name == function || !followed.insert(name).second) continue;
                        std::vector<Body> helpers;
                        if (view.members.contains(name)) helpers = memberBodies(view, name, code);
                        if (helpers.empty()) helpers = fileFunctionBodies(body.file, name, code.at(body.file));
                        for (const Body& helper : helpers) (void)look(helper, body.function);
                    }
                    // One level into the services the class holds: a call through a data member
                    // (m_x->f(…), m_x.f(…)) to f of the member's class and of every class derived
                    // from it (an interface's implementations).
                    static const std::regex throughMember(R"(\b(m_\w+)\s*(?:->|\.)\s*([A-Za-z_]\w*)\s*\()");
                    std::set<std::string> served;
                    for (auto it = std::sregex_iterator(window.begin(), window.end(), throughMember); it != std::sregex_iterator(); ++it) {
                        const auto type = view.memberTypes.find((*it)[1].str());
                        if (type == view.memberTypes.end() || type->second.empty()) continue;
                        std::set<std::string> classes{type->second};
                        if (const auto more = derived.find(type->second); more != derived.end()) classes.insert(more->second.begin(), more->second.end());
                        for (const std::string& held : classes) {
                            const std::string target = held + "::" + (*it)[2].str();
                            if (!served.insert(target).second) continue;
                            if (const auto found = definitions.find(target); found != definitions.end()) {
                                for (const Body& service : found->second) (void)look(service, body.function);
                            }
                        }
                    }
                }
            }
        }
    }
    return out;
}

std::string shown(const Finding& finding) {
    return finding.file + ":" + std::to_string(finding.line) + ": " + finding.function + ": " + finding.call +
           (finding.reachedFrom.empty() ? std::string() : " (reached from " + finding.reachedFrom + ")");
}

std::vector<std::string> shownAll(const std::vector<Finding>& found) {
    std::vector<std::string> lines;
    for (const Finding& finding : found) lines.push_back(shown(finding));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A page model, a QML item and the file panels, each with a look at a place where the views call
// it, and with looks the sweep must leave alone (in a background lambda, in a comment or a text, a
// member call of a status already read, QDir's string helpers).
TEST(WindowThreadFileSystemSweepTest, FindsALookAtAPlaceWhereverTheViewsCallIt) {
    const std::map<std::string, std::string> sources{
        {"plugins/page/PageModel.h",
         "class PageModel : public QObject {\n"
         "    Q_OBJECT\n"
         "    Q_PROPERTY(bool there READ there NOTIFY changed)\n"
         "    Q_PROPERTY(QString home READ home CONSTANT)\n"
         "public:\n"
         "    Q_INVOKABLE void look(const QString& path);\n"
         "    Q_INVOKABLE [[nodiscard]] QVariantList rows() const { return rowsOf(m_path); }\n"
         "    Q_INVOKABLE void quiet();\n"
         "    bool there() const;\n"
         "    QString home() const { return QDir::cleanPath(QDir::homePath()); }\n"
         "private:\n"
         "    void remember(const QString& path);\n"
         "    QVariantList rowsOf(const QString& path) const;\n"
         "    QString m_path;\n"
         "};\n"},
        {"plugins/page/PageModel.cpp",
         "namespace {\n"
         "bool usable(const std::string& path) { return platform::pathExists(path); }\n"
         "}\n"
         "bool PageModel::there() const { return QFileInfo::exists(m_path); }\n"
         "void PageModel::look(const QString& path) {\n"
         "    // QFileInfo in a comment; \"QDir\" in a text\n"
         "    remember(path);\n"
         "    if (usable(path.toStdString())) m_path = path;\n"
         "}\n"
         "void PageModel::remember(const QString& path) { QDir folder(path); }\n"
         "QVariantList PageModel::rowsOf(const QString& path) const { return {}; }\n"
         "void PageModel::quiet() {\n"
         "    pluginkit::runInBackground(this, [path = m_path] { struct stat st {}; return ::stat(path, &st) == 0; },\n"
         "                               [this](bool) { Q_EMIT changed(); });\n"
         "    (void)chosen().then(QtFuture::Launch::Async, [p = m_path] { return QFileInfo::exists(p); });\n"
         "    auto status = readStatus();\n"
         "    if (status->isDirectory() && status.isRegularFile()) return;\n"
         "}\n"},
        {"ui-kit/qml/Thumb.h",
         "class Thumb : public QQuickPaintedItem {\n"
         "    Q_OBJECT\n"
         "public:\n"
         "    void paint(QPainter* painter) override;\n"
         "};\n"},
        {"ui-kit/qml/Thumb.cpp", "void Thumb::paint(QPainter* painter) { if (std::filesystem::exists(m_file)) draw(); }\n"},
        {"app/window/Panels.h",
         "class Panels final : public pluginhost::FilePanels {\n"
         "public:\n"
         "    QFuture<std::optional<std::string>> chooseFolder(OpenFolder request) override;\n"
         "};\n"},
        {"app/window/Panels.cpp",
         "QFuture<std::optional<std::string>> Panels::chooseFolder(OpenFolder request) {\n"
         "    const bool folder = platform::foldersAnsweringWithin({*request.startingAt}, bound)[0];\n"
         "    return open(folder);\n"
         "}\n"},
    };
    EXPECT_EQ(shownAll(findings(sources)),
              (std::vector<std::string>{
                  "app/window/Panels.cpp:2: Panels::chooseFolder: platform::foldersAnsweringWithin(",
                  "plugins/page/PageModel.cpp:10: PageModel::remember: QDir folder( (reached from PageModel::look)",
                  "plugins/page/PageModel.cpp:2: usable: platform::pathExists( (reached from PageModel::look)",
                  "plugins/page/PageModel.cpp:4: PageModel::there: QFileInfo",
                  "ui-kit/qml/Thumb.cpp:1: Thumb::paint: std::filesystem::exists",
              }));
}

std::map<std::string, std::string> productSources() {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    std::map<std::string, std::string> sources;
    sorvi::testing::forEachProductSource(root, {".cpp", ".h"}, [&](const std::string& relative, const fs::path& path, const std::string&) {
        sources[relative] = sorvi::testing::readWholeFile(path);
    });
    return sources;
}

TEST(WindowThreadFileSystemSweepTest, WhatTheViewsCallNeverLooksAtAPlaceOnTheWindowsThread) {
    const std::map<std::string, std::string> sources = productSources();
    ASSERT_GT(sources.size(), 100U);
    std::set<std::pair<std::string, std::string>> used;
    std::string report;
    for (const Finding& finding : findings(sources)) {
        const auto allowed = std::find_if(kAllowed.begin(), kAllowed.end(), [&](const Allowance& entry) {
            return entry.file == finding.file && entry.function == finding.function;
        });
        if (allowed != kAllowed.end()) {
            used.insert({finding.file, finding.function});
            continue;
        }
        report += shown(finding) + " looks at a file system on the window's thread; look off it (runInBackground) and keep the answer\n";
    }
    for (const Allowance& entry : kAllowed) {
        if (!used.contains({std::string(entry.file), std::string(entry.function)})) {
            report += std::string(entry.file) + ": " + std::string(entry.function) + " is listed but looks at no place now: remove it from the list\n";
        }
    }
    EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
}  // namespace sorvi::windowthreadsweep
