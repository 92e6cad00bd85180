#include "core/scan-model/SystemMessageText.h"

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ReceiptReason.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

namespace sorvi::scan {

namespace {

using Phrase = std::pair<std::string_view, std::string_view>;

// The reasons written in English by the system (strerror texts) and by our own layers; the fixed
// reasons of receipts are translated from their codes (ReceiptReason.h).
constexpr Phrase kReasons[] = {
    // errno texts (glibc).
    {"No such file or directory", "文件或文件夹不存在"},
    {"Permission denied", "没有权限"},
    {"Operation not permitted", "不允许这个操作"},
    {"Device or resource busy", "设备或资源正忙"},
    {"Read-only file system", "文件系统是只读的"},
    {"No space left on device", "磁盘空间不足"},
    {"Disk quota exceeded", "超出磁盘配额"},
    {"File exists", "文件已存在"},
    {"Directory not empty", "文件夹不是空的"},
    {"Not a directory", "不是文件夹"},
    {"Is a directory", "是文件夹"},
    {"Invalid argument", "参数无效"},
    {"Input/output error", "读写出错"},
    {"Too many levels of symbolic links", "符号链接层数过多"},
    {"File name too long", "文件名太长"},
    {"Invalid cross-device link", "不能跨磁盘移动"},
    {"Connection timed out", "连接超时"},
    {"Connection refused", "连接被拒绝"},
    {"Network is unreachable", "网络不可达"},
    {"Timer expired", "超时"},
    {"Resource temporarily unavailable", "资源暂时不可用"},
    {"Text file busy", "程序正在运行"},
    {"Stale file handle", "文件句柄已失效"},
    {"Bad file descriptor", "文件描述符无效"},
    {"Function not implemented", "这个磁盘不支持这个操作"},
    {"Operation not supported", "这个磁盘不支持这个操作"},
    // The command runner and the Flatpak uninstaller.
    {"not found in the trusted folders", "系统程序文件夹里没有它"},
    {"not a program name", "不是程序名"},
    {"a relative program path is never run", "不会运行相对路径的程序"},
    {"flatpak is not installed", "这台电脑没有安装 flatpak 命令"},
    {"timed out", "超时"},
    // The plan store's statements without a cause.
    {"Cleanup plan storage is unavailable.", "清理计划的存放位置不可用。"},
    {"Cleanup plan lock is unavailable.", "清理计划的锁文件不可用。"},
    {"Cleanup plan lock could not be acquired.", "无法锁定清理计划。"},
    {"Cleanup plan could not be saved.", "无法保存清理计划。"},
    // The Trash and the private folders of our own stores.
    {"is not a real folder", "不是真正的文件夹"},
    {"belongs to another user", "属于另一个用户"},
    {"is open to other users", "其他用户也能访问"},
    {"is owned by another user", "属于另一个用户"},
    {"is a symbolic link", "是符号链接"},
    {"not the path of an entry", "不是一个项目的路径"},
    {"the item lies in its Trash or holds it", "这个项目在回收站里，或者回收站在它里面"},
    // The safe layer's moves (platform::kNoSafeRenameMessage).
    {"this disk cannot move an entry without the risk of replacing another", "这个磁盘无法在不冒替换其他项目风险的情况下移动项目"},
    {"is not a folder", "不是文件夹"},
    {"not a regular file", "不是普通文件"},
};

// Our own statements that a cause follows after ": " (the plan store's, which are English only).
constexpr Phrase kLeads[] = {
    {"Cleanup plan storage is unavailable", "清理计划的存放位置不可用"},
    {"Cleanup plan lock is unavailable", "清理计划的锁文件不可用"},
    {"Cleanup plan lock could not be acquired", "无法锁定清理计划"},
    {"Cleanup plan could not be saved", "无法保存清理计划"},
};

// Operations named by platform::Error (the first words of its description): a system call's
// name, written in words in both languages, or our own words, whose Chinese is given.
struct Operation {
    std::string_view name;
    std::string_view chinese;
    std::string_view english;
};
constexpr Operation kOperations[] = {
    {"resolve program", "查找程序", "resolve program"},
    {"flatpak uninstall", "卸载 Flatpak 应用", "flatpak uninstall"},
    {"open", "打开", "open"},
    {"openat", "打开", "open"},
    {"openat2", "打开", "open"},
    {"opendir", "打开文件夹", "open folder"},
    {"read", "读取", "read"},
    {"write", "写入", "write"},
    {"fsync", "写入", "write"},
    {"rename", "移动", "move"},
    {"renameat", "移动", "move"},
    {"renameat2", "移动", "move"},
    {"remove", "删除", "remove"},
    {"unlink", "删除", "remove"},
    {"unlinkat", "删除", "remove"},
    {"rmdir", "删除文件夹", "remove folder"},
    {"mkdir", "创建文件夹", "create folder"},
    {"mkdirat", "创建文件夹", "create folder"},
    {"stat", "读取信息", "read details of"},
    {"lstat", "读取信息", "read details of"},
    {"fstatat", "读取信息", "read details of"},
    {"fstat", "读取信息", "read details of"},
    {"close", "关闭", "close"},
    {"link", "链接", "link"},
    {"spawn", "启动程序", "start program"},
    {"trash", "移到回收站", "move to the Trash"},
    {"restore", "放回", "restore"},
    {"create trash folder", "创建回收站文件夹", "create trash folder"},
    {"ensure private directory", "准备私有文件夹", "prepare private folder"},
    {"fchmod", "修改权限", "change permissions of"},
    {"flock", "锁定", "lock"},
    {"open lock file", "打开锁文件", "open lock file"},
    // The safe removal's own: an entry that could not be removed, named by its path.
    {"could not remove", "无法删除", "could not remove"},
};

// The lead of a folder removed in part (SafePermanentRemoval), followed by the first entry's
// cause: "3 entries inside could not be removed; first: <cause>".
constexpr std::string_view kInsideLead = " inside could not be removed; first: ";

std::mutex& homeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& homeSetting() {
    static std::string home;
    return home;
}

// A character that can stand inside a path written in a message: the home's name only counts
// where none of these is just before it.
bool continuesPath(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) != 0 || c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
}

std::optional<std::string_view> lookUp(std::string_view text, const auto& table) {
    for (const auto& [en, zh] : table) {
        if (en == text) return zh;
    }
    return std::nullopt;
}

// The Chinese of a reason: a receipt's fixed reason through its code, else a system reason.
std::optional<std::string_view> reasonInChinese(std::string_view text) {
    if (const auto code = ReceiptReasons::fromStored(text)) return ReceiptReasons::chinese(*code);
    return lookUp(text, kReasons);
}

// A message already written in Chinese (one of our own texts passed along) or with no words.
bool needsNoTranslation(std::string_view message) {
    bool letters = false;
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xE4 && byte <= 0xE9) return true;  // the lead byte of a CJK ideograph in UTF-8
        letters = letters || (byte < 0x80 && std::isalpha(byte) != 0);
    }
    return !letters;
}

// The operation that names `head` ("operation[ subject]"): the longest that does ("open lock
// file" before "open"), or none.
const Operation* operationOf(std::string_view head) {
    const Operation* best = nullptr;
    for (const Operation& operation : kOperations) {
        const std::string_view name = operation.name;
        if (!head.starts_with(name) || (head.size() > name.size() && head[name.size()] != ' ')) continue;
        if (best == nullptr || name.size() > best->name.size()) best = &operation;
    }
    return best;
}

// A path as a cause names an entry: whole ("/…") or from the home on ("~", "~/…").
bool isPlace(std::string_view text) {
    return text.starts_with('/') || text == "~" || text.starts_with("~/");
}

// "<count> entries inside could not be removed; first: <cause>".
std::optional<std::pair<std::int64_t, std::string_view>> insideCount(std::string_view message) {
    const std::size_t lead = message.find(kInsideLead);
    if (lead == std::string_view::npos) return std::nullopt;
    const std::string_view counted = message.substr(0, lead);
    const std::size_t space = counted.find(' ');
    if (space == 0 || space == std::string_view::npos) return std::nullopt;
    const std::string_view noun = counted.substr(space + 1);
    if (noun != "entry" && noun != "entries") return std::nullopt;
    std::int64_t count = 0;
    for (const char c : counted.substr(0, space)) {
        if (c < '0' || c > '9' || count > 1'000'000'000'000) return std::nullopt;
        count = count * 10 + (c - '0');
    }
    return std::pair{count, message.substr(lead + kInsideLead.size())};
}

// A reason this rule knows: a receipt's fixed reason, alone or leading a cause, or a system's.
bool isKnownReason(std::string_view text) {
    if (ReceiptReasons::fromStored(text) || lookUp(text, kReasons)) return true;
    const auto leads = [text](std::string_view en) { return text.size() > en.size() + 2 && text.starts_with(en) &&
                                                            text.substr(en.size(), 2) == ": "; };
    for (const ReceiptReasonEntry& entry : kReceiptReasons) {
        if (leads(entry.english)) return true;
    }
    return false;
}

// "<path>: <reason>": the entry a cause concerns and why. A path may hold ": " itself: the path
// ends at the first ": " after which a reason this rule knows follows, else at the last ": "
// (a system's reason holds none).
std::optional<std::pair<std::string_view, std::string_view>> placeAndReason(std::string_view message) {
    if (!isPlace(message)) return std::nullopt;
    std::size_t colon = std::string_view::npos;
    for (std::size_t at = message.find(": "); at != std::string_view::npos; at = message.find(": ", at + 1)) {
        if (isKnownReason(message.substr(at + 2))) {
            colon = at;
            break;
        }
    }
    if (colon == std::string_view::npos) colon = message.rfind(": ");
    if (colon == std::string_view::npos || colon + 2 >= message.size()) return std::nullopt;
    return std::pair{message.substr(0, colon), message.substr(colon + 2)};
}

std::string chinese(std::string_view message) {
    // A receipt's fixed reason in its code's present wording, whatever wording it was stored in.
    if (const auto code = ReceiptReasons::fromStored(message)) return std::string(ReceiptReasons::chinese(*code));
    if (needsNoTranslation(message)) return std::string(message);
    if (const auto reason = reasonInChinese(message)) return std::string(*reason);
    if (const auto inside = insideCount(message)) {
        return "里面有 " + std::to_string(inside->first) + " 项无法删除，第一项：" + chinese(inside->second);
    }
    if (const auto place = placeAndReason(message)) return std::string(place->first) + "：" + chinese(place->second);
    // "<lead>: <cause>": a receipt's fixed reason, or one of our own statements, with the
    // system's cause behind it (itself translated).
    const auto leadOf = [message](std::string_view en) {
        return message.size() > en.size() + 2 && message.starts_with(en) && message.substr(en.size(), 2) == ": ";
    };
    for (const ReceiptReasonEntry& entry : kReceiptReasons) {
        if (leadOf(entry.english)) return std::string(entry.chinese) + "：" + chinese(message.substr(entry.english.size() + 2));
    }
    for (const auto& [en, zh] : kLeads) {
        if (leadOf(en)) return std::string(zh) + "：" + chinese(message.substr(en.size() + 2));
    }
    // "operation[ subject]: reason", the form of platform::Error::describe.
    const std::size_t colon = message.rfind(": ");
    if (colon != std::string_view::npos) {
        const std::string_view head = message.substr(0, colon);
        const std::string_view tail = message.substr(colon + 2);
        const auto reason = reasonInChinese(tail);
        if (const Operation* operation = operationOf(head)) {
            const std::string_view subject =
                head.size() > operation->name.size() ? head.substr(operation->name.size() + 1) : std::string_view();
            std::string out(operation->chinese);
            if (!subject.empty()) out += " " + std::string(subject);
            out += "：" + (reason ? std::string(*reason) : "系统信息：" + std::string(tail));
            return out;
        }
        if (reason) return std::string(head) + "：" + std::string(*reason);
    }
    return message.empty() ? std::string() : "系统信息：" + std::string(message);
}

// English: a receipt's fixed reason in its code's present wording (a record stored with a former
// wording, or in Chinese, reads as today's English); a system call's name in words ("unlinkat
// ~/x: …" reads "remove ~/x: …"); anything else as it is.
std::string english(std::string_view message) {
    if (const auto code = ReceiptReasons::fromStored(message)) return std::string(ReceiptReasons::english(*code));
    if (const auto inside = insideCount(message)) {
        return std::string(message.substr(0, message.size() - inside->second.size())) + english(inside->second);
    }
    if (const auto place = placeAndReason(message)) return std::string(place->first) + ": " + english(place->second);
    const auto withLead = [message](std::string_view en) -> std::optional<std::string> {
        if (message.size() <= en.size() + 2 || !message.starts_with(en) || message.substr(en.size(), 2) != ": ") {
            return std::nullopt;
        }
        return std::string(en) + ": " + english(message.substr(en.size() + 2));
    };
    for (const ReceiptReasonEntry& entry : kReceiptReasons) {
        if (auto led = withLead(entry.english)) return *std::move(led);
    }
    for (const auto& lead : kLeads) {
        if (auto led = withLead(lead.first)) return *std::move(led);
    }
    const std::size_t colon = message.rfind(": ");
    if (colon == std::string_view::npos) return std::string(message);
    const Operation* operation = operationOf(message.substr(0, colon));
    if (operation == nullptr) return std::string(message);
    return std::string(operation->english) + std::string(message.substr(operation->name.size()));
}

}  // namespace

std::string SystemMessageText::in(std::string_view message, AppResolvedLanguage language) {
    const std::string shown = homeRelative(message, homeFolder());
    return language == AppResolvedLanguage::English ? english(shown) : chinese(shown);
}

LocalizedText SystemMessageText::localized(std::string_view message) {
    const std::string shown = homeRelative(message, homeFolder());
    return {chinese(shown), english(shown)};
}

void SystemMessageText::setHomeFolder(std::string home) {
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    const std::lock_guard lock(homeMutex());
    homeSetting() = std::move(home);
}

std::string SystemMessageText::homeFolder() {
    const std::lock_guard lock(homeMutex());
    return homeSetting();
}

std::string SystemMessageText::place(std::string_view path) { return homeRelative(path, homeFolder()); }

std::vector<std::string_view> SystemMessageText::systemCallNames() {
    std::vector<std::string_view> names;
    for (const Operation& operation : kOperations) {
        if (operation.name != operation.english) names.push_back(operation.name);
    }
    return names;
}

std::string SystemMessageText::entryCause(std::string_view path, std::string_view reason) {
    if (placeAndReason(reason) || insideCount(reason)) return std::string(reason);
    // The plan store's statements concern the whole removal, not the entry.
    for (const auto& [en, zh] : kLeads) {
        if (reason.starts_with(en)) return std::string(reason);
    }
    return std::string(path) + ": " + std::string(reason);
}

std::string SystemMessageText::entriesInsideCause(std::int64_t count, std::string_view path, std::string_view reason) {
    const std::string first = entryCause(path, reason);
    if (count < 1) return first;
    return EnglishCount::text(count, "entry", "entries") + std::string(kInsideLead) + first;
}

std::optional<SystemMessageText::EntryCause> SystemMessageText::entryCauseOf(std::string_view message) {
    std::int64_t inside = 0;
    std::string_view cause = message;
    if (const auto counted = insideCount(message)) {
        inside = counted->first;
        cause = counted->second;
    }
    const auto place = placeAndReason(cause);
    if (!place) return std::nullopt;
    return EntryCause{std::string(place->first), std::string(place->second), inside};
}

LocalizedText SystemMessageText::refusedChange(std::string_view message) {
    const std::string shown = homeRelative(message, homeFolder());
    const std::string_view text = shown;
    // "<step> <path>: <reason>", the step one this rule knows or any other words.
    const std::size_t colon = text.rfind(": ");
    if (colon == std::string_view::npos) return localized(message);
    const std::string_view head = text.substr(0, colon);
    std::size_t space = head.find(' ');
    while (space != std::string_view::npos && !isPlace(head.substr(space + 1))) space = head.find(' ', space + 1);
    if (space == std::string_view::npos) return localized(message);
    const std::string_view step = head.substr(0, space);
    const std::string subject(head.substr(space + 1));
    const std::string_view reason = text.substr(colon + 2);
    // The folder whose entry the step concerns: where a person changes what is refused.
    const std::size_t slash = subject.rfind('/');
    const std::string folder = slash == std::string::npos ? subject : slash == 0 ? "/" : subject.substr(0, slash);
    if (reason == "Permission denied" || reason == "Operation not permitted") {
        constexpr std::string_view readingSteps[] = {"stat", "lstat", "fstat", "fstatat", "read", "opendir"};
        if (std::ranges::find(readingSteps, step) != std::end(readingSteps)) {
            return {"你的账户无权读取 " + folder, "your account may not read " + folder};
        }
        return {"你的账户无权修改 " + folder, "your account may not change " + folder};
    }
    if (reason == "Read-only file system") return {folder + " 所在的磁盘是只读的", folder + " lies on a read-only disk"};
    if (reason == "No space left on device") return {folder + " 所在的磁盘已满", "the disk that holds " + folder + " is full"};
    if (reason == "Disk quota exceeded") {
        return {"你在 " + folder + " 所在磁盘上的配额已用完", "your quota on the disk that holds " + folder + " is used up"};
    }
    if (reason == "Is a directory") return {subject + " 是文件夹，这里应是文件", subject + " is a folder where a file belongs"};
    return localized(message);
}

std::string SystemMessageText::homeRelative(std::string_view message, std::string_view home) {
    if (home.size() < 2 || home.front() != '/') return std::string(message);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = message.find(home); at != std::string_view::npos; at = message.find(home, at + 1)) {
        const std::size_t end = at + home.size();
        const bool starts = at == 0 || !continuesPath(message[at - 1]);
        const bool ends = end == message.size() || message[end] == '/' || !continuesPath(message[end]);
        if (at < from || !starts || !ends) continue;
        out.append(message.substr(from, at - from)).append("~");
        from = end;
    }
    return out.append(message.substr(from));
}

}  // namespace sorvi::scan
