#include "core/coding-agents/CodingAgentCatalog.h"

#include <array>
#include <string_view>

namespace sorvi::codingagents {
namespace {

using Kind = CodingAgentEntry::Kind;
using Removal = CodingAgentRule::Removal;
using WhileRunning = CodingAgentRule::WhileRunning;

constexpr std::array<std::string_view, 10> kChromiumCacheFolders = {
    "Cache",           "Code Cache",        "GPUCache",
    "DawnWebGPUCache", "DawnGraphiteCache", "GraphiteDawnCache",
    "Service Worker/CacheStorage", "Service Worker/ScriptCache", "component_crx_cache",
    "Crashpad/completed"};

constexpr std::array<std::string_view, 10> kEditorFolders = {
    ".vscode", ".vscode-insiders", ".cursor", ".windsurf", ".kiro", ".trae", ".trae-cn", ".qoder", ".codebuddy", ".antigravity"};

CodingAgentRule regenerable(std::string path, Kind kind, Removal removal, WhileRunning whileRunning) {
    return {CodingAgentRule::Regenerable{std::move(path), kind, removal, whileRunning}};
}
CodingAgentRule versionsLinked(std::string path, std::string link) {
    return {CodingAgentRule::Versions{std::move(path), CodingAgentRule::CurrentVersionLink{std::move(link)}}};
}
CodingAgentRule versionsNewest(std::string path) {
    return {CodingAgentRule::Versions{std::move(path), CodingAgentRule::CurrentVersionNewest{}}};
}
CodingAgentRule history(std::string path, CodingAgentHistory sort, std::set<std::string> excluding = {}) {
    return {CodingAgentRule::History{std::move(path), sort, std::move(excluding)}};
}
CodingAgentRule database(std::string path, CodingAgentDatabase sort) {
    return {CodingAgentRule::Database{std::move(path), sort}};
}
CodingAgentRule worktrees(std::string path) { return {CodingAgentRule::Worktrees{std::move(path)}}; }

LocalizedText sameName(std::string name) { return {name, name}; }

std::vector<std::string> editorCacheFolders() {
    std::vector<std::string> names(kChromiumCacheFolders.begin(), kChromiumCacheFolders.end());
    names.insert(names.end(), {"CachedData", "CachedExtensionVSIXs", "CachedProfilesData"});
    return names;
}

// `regenerable` "Library/Application Support/<N>/<S>" (cache, contents, skip) for each S.
template <typename Names>
void addSupportCaches(std::vector<CodingAgentRule>& rules, const std::string& folder, const Names& names) {
    for (const auto& name : names) {
        rules.push_back(regenerable("Library/Application Support/" + folder + "/" + std::string(name), Kind::Cache,
                                    Removal::Contents, WhileRunning::Skip));
    }
}

std::vector<CodingAgentRule> chromiumApp(const std::string& folder, std::vector<CodingAgentRule> further) {
    std::vector<CodingAgentRule> rules;
    addSupportCaches(rules, folder, kChromiumCacheFolders);
    for (auto& rule : further) rules.push_back(std::move(rule));
    return rules;
}

std::vector<std::string> extensionMarkers(const std::string& pattern, const std::string& jetBrainsPattern) {
    std::vector<std::string> markers;
    for (const auto folder : kEditorFolders) markers.push_back(std::string(folder) + "/extensions/" + pattern);
    markers.push_back("Library/Application Support/JetBrains/*/plugins/" + jetBrainsPattern);
    return markers;
}

struct EditorParameters {
    std::string id;
    std::string name;
    std::string supportFolder;  // N
    std::string dotFolder;      // D
    std::string bundleID;       // B
    std::vector<std::string> appNames;
    std::vector<std::string> commands;
    std::vector<std::string> installMarkers;
    std::vector<std::string> processNames;
    std::vector<std::string> furtherRoots;
    std::vector<CodingAgentRule> furtherRules;
};

CodingAgent editor(EditorParameters p) {
    static const std::vector<std::string> cacheFolders = editorCacheFolders();
    const std::string support = "Library/Application Support/" + p.supportFolder;
    const std::string user = support + "/User";
    std::vector<CodingAgentRule> rules;
    addSupportCaches(rules, p.supportFolder, cacheFolders);
    rules.push_back(regenerable("Library/Caches/" + p.bundleID, Kind::Cache, Removal::Contents, WhileRunning::Skip));
    rules.push_back(regenerable(support + "/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay));
    rules.push_back({CodingAgentRule::ObsoleteExtensions{p.dotFolder + "/extensions", user + "/profiles"}});
    rules.push_back({CodingAgentRule::OrphanedWorkspaces{user + "/workspaceStorage"}});
    rules.push_back(history(user + "/History/*", CodingAgentHistory::FileHistory));
    rules.push_back(history(user + "/globalStorage/saoudrizwan.claude-dev/tasks/*", CodingAgentHistory::Tasks));
    rules.push_back(history(user + "/globalStorage/rooveterinaryinc.roo-cline/tasks/*", CodingAgentHistory::Tasks));
    rules.push_back(history(user + "/globalStorage/kilocode.kilo-code/tasks/*", CodingAgentHistory::Tasks));
    for (auto& rule : p.furtherRules) rules.push_back(std::move(rule));

    std::vector<std::string> roots = {support, p.dotFolder, "Library/Caches/" + p.bundleID,
                                      "Library/Caches/" + p.bundleID + ".ShipIt",
                                      "Library/Saved Application State/" + p.bundleID + ".savedState"};
    roots.insert(roots.end(), p.furtherRoots.begin(), p.furtherRoots.end());
    return CodingAgent{p.id,          sameName(p.name),          {p.bundleID},     p.appNames,
                       p.commands,    p.installMarkers,          p.processNames,   roots,
                       true,          std::move(rules)};
}

std::vector<CodingAgent> buildCatalog() {
    std::vector<CodingAgent> all;
    all.push_back(CodingAgent{
        "claudeCode", sameName("Claude Code"), {}, {}, {"claude"},
        {".local/share/claude/versions", ".claude/local/claude"}, {"claude"}, {".claude", ".local/share/claude"}, false,
        {versionsLinked(".local/share/claude/versions/*", ".local/bin/claude"),
         regenerable(".claude/debug", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".claude/shell-snapshots", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".claude/session-env", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".claude/telemetry", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".claude/statsig", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         history(".claude/projects/*/*", CodingAgentHistory::Sessions, {"memory"}),
         history(".claude/file-history/*", CodingAgentHistory::Checkpoints)}});
    all.push_back(CodingAgent{
        "claudeApp", sameName("Claude"), {"com.anthropic.claudefordesktop"}, {"Claude.app"}, {}, {}, {"Claude"},
        {"Library/Application Support/Claude", "Library/Logs/Claude", "Library/Caches/com.anthropic.claudefordesktop",
         "Library/Caches/com.anthropic.claudefordesktop.ShipIt"},
        true,
        chromiumApp("Claude",
                    {regenerable("Library/Caches/com.anthropic.claudefordesktop", Kind::Cache, Removal::Contents,
                                 WhileRunning::Skip),
                     regenerable("Library/Logs/Claude", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
                     versionsNewest("Library/Application Support/Claude/claude-code/*")})});
    all.push_back(CodingAgent{
        "codex", sameName("Codex"), {"com.openai.codex"}, {"Codex.app"}, {"codex"}, {}, {"codex", "Codex", "ChatGPT"},
        {".codex", "Library/Application Support/Codex", "Library/Caches/Codex", "Library/Caches/com.openai.codex",
         "Library/Logs/com.openai.codex"},
        true,
        chromiumApp(
            "Codex",
            {history(".codex/sessions/*/*/*/*", CodingAgentHistory::Sessions),
             history(".codex/archived_sessions/*", CodingAgentHistory::ArchivedSessions),
             regenerable(".codex/log", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
             regenerable(".codex/logs_*.sqlite*", Kind::Log, Removal::Items, WhileRunning::Skip),
             regenerable("Library/Logs/com.openai.codex", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
             regenerable(".codex/cache", Kind::Cache, Removal::Contents, WhileRunning::Skip),
             regenerable("Library/Caches/Codex", Kind::Cache, Removal::Contents, WhileRunning::Skip),
             regenerable("Library/Caches/com.openai.codex", Kind::Cache, Removal::Contents, WhileRunning::Skip),
             regenerable(".codex/shell_snapshots", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
             regenerable(".codex/..codex-global-state.json*tmp-*", Kind::Temporary, Removal::Items,
                         WhileRunning::OlderThanADay),
             database(".codex/thread_history_*.sqlite", CodingAgentDatabase::SessionIndex),
             worktrees(".codex/worktrees/*/*")})});
    all.push_back(editor({"cursor", "Cursor", "Cursor", ".cursor", "com.todesktop.230313mzl4w4u92", {"Cursor.app"},
                          {"cursor", "cursor-agent"}, {".local/share/cursor-agent/versions"}, {"Cursor", "cursor-agent"},
                          {".local/share/cursor-agent", ".local/share/cursor", "Library/Caches/cursor-compile-cache"},
                          {versionsLinked(".local/share/cursor-agent/versions/*", ".local/bin/cursor-agent"),
                           versionsLinked(".local/share/cursor/origin/*", ".local/bin/origin"),
                           regenerable("Library/Caches/cursor-compile-cache", Kind::Cache, Removal::Contents,
                                       WhileRunning::Skip),
                           history(".cursor/projects/*/agent-transcripts/*", CodingAgentHistory::AgentTranscripts),
                           database("Library/Application Support/Cursor/User/globalStorage/state.vscdb",
                                    CodingAgentDatabase::ChatHistory),
                           database("Library/Application Support/Cursor/User/globalStorage/anysphere.cursor-agent-worker",
                                    CodingAgentDatabase::AgentData),
                           worktrees(".cursor/worktrees/*/*")}}));
    all.push_back(editor({"vscode", "VS Code", "Code", ".vscode", "com.microsoft.VSCode", {"Visual Studio Code.app"},
                          {"code"}, {}, {}, {}, {}}));
    all.push_back(editor({"windsurf", "Windsurf", "Windsurf", ".windsurf", "com.exafunction.windsurf", {"Windsurf.app"},
                          {"windsurf"}, {}, {"Windsurf"}, {".codeium/windsurf"},
                          {history(".codeium/windsurf/cascade/*", CodingAgentHistory::Conversations),
                           database(".codeium/database", CodingAgentDatabase::CodeIndex)}}));
    all.push_back(CodingAgent{
        "zed", sameName("Zed"), {"dev.zed.Zed", "dev.zed.Zed-Preview"}, {"Zed.app", "Zed Preview.app"}, {"zed"}, {},
        {"zed"},
        {"Library/Application Support/Zed", "Library/Caches/Zed", "Library/Logs/Zed",
         "Library/Saved Application State/dev.zed.Zed.savedState"},
        true,
        {regenerable("Library/Caches/Zed", Kind::Cache, Removal::Contents, WhileRunning::Skip),
         regenerable("Library/Application Support/Zed/node", Kind::Download, Removal::Items, WhileRunning::Skip),
         regenerable("Library/Application Support/Zed/languages", Kind::Download, Removal::Items, WhileRunning::Skip),
         regenerable("Library/Application Support/Zed/prettier", Kind::Download, Removal::Items, WhileRunning::Skip),
         regenerable("Library/Logs/Zed", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         database("Library/Application Support/Zed/db", CodingAgentDatabase::ChatHistory)}});
    all.push_back(editor({"kiro", "Kiro", "Kiro", ".kiro", "dev.kiro.desktop", {"Kiro.app"}, {"kiro"}, {}, {"Kiro"}, {}, {}}));
    all.push_back(editor({"trae", "Trae", "Trae", ".trae", "com.trae.app", {"Trae.app"}, {"trae"}, {}, {"Trae"}, {}, {}}));
    all.push_back(editor({"traeCN", "Trae CN", "Trae CN", ".trae-cn", "cn.trae.app", {"Trae CN.app"}, {}, {},
                          {"Trae CN"}, {}, {}}));
    all.push_back(editor({"qoder", "Qoder", "Qoder", ".qoder", "com.qoder.ide", {"Qoder.app"}, {"qoder"}, {}, {"Qoder"}, {}, {}}));
    all.push_back(editor({"codeBuddy", "CodeBuddy", "CodeBuddy", ".codebuddy", "com.tencent.codebuddy",
                          {"CodeBuddy.app"}, {}, {}, {"CodeBuddy"}, {}, {}}));
    all.push_back(editor({"antigravity", "Antigravity", "Antigravity", ".antigravity", "com.google.antigravity",
                          {"Antigravity.app"}, {"antigravity"}, {}, {"Antigravity"}, {".gemini/antigravity"}, {}}));
    all.push_back(CodingAgent{"gemini", sameName("Gemini CLI"), {}, {}, {"gemini"}, {}, {}, {".gemini"}, false,
                              {history(".gemini/tmp/*/chats/*", CodingAgentHistory::Sessions),
                               history(".gemini/tmp/*/checkpoints/*", CodingAgentHistory::Checkpoints)}});
    all.push_back(CodingAgent{
        "factory", sameName("Factory"), {"com.electron.factory"}, {"Factory.app"}, {"droid"}, {".factory/bin/droid"},
        {"droid", "Factory"}, {".factory", "Library/Application Support/Factory", "Library/Logs/Factory"}, true,
        chromiumApp("Factory",
                    {regenerable(".factory/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
                     regenerable("Library/Logs/Factory", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
                     history(".factory/sessions/*/*", CodingAgentHistory::Sessions),
                     history(".factory/snapshots", CodingAgentHistory::Snapshots)})});
    all.push_back(CodingAgent{
        "grok", sameName("Grok CLI"), {}, {}, {"grok"}, {".grok/bin/grok"}, {"grok"}, {".grok"}, true,
        {regenerable(".grok/downloads", Kind::Download, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".grok/marketplace-cache", Kind::Cache, Removal::Contents, WhileRunning::Skip),
         regenerable(".grok/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         history(".grok/sessions/*", CodingAgentHistory::Sessions)}});
    all.push_back(CodingAgent{
        "amp", sameName("Amp"), {"com.ampcode.amp.macos"}, {"Amp.app"}, {"amp"}, {".amp/bin/amp"}, {"amp", "Amp"},
        {".amp", ".cache/amp", ".local/share/amp"}, true,
        {regenerable(".cache/amp", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay)}});
    all.push_back(CodingAgent{
        "openCode", sameName("OpenCode"), {}, {}, {"opencode"}, {".opencode/bin/opencode"}, {"opencode"},
        {".local/share/opencode", ".cache/opencode", ".config/opencode", ".opencode", ".local/state/opencode"}, true,
        {regenerable(".local/share/opencode/log", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".cache/opencode", Kind::Cache, Removal::Contents, WhileRunning::Skip),
         history(".local/share/opencode/storage/session_diff/*", CodingAgentHistory::Sessions),
         history(".local/share/opencode/snapshot/*", CodingAgentHistory::Snapshots),
         database(".local/share/opencode/opencode.db", CodingAgentDatabase::ChatHistory)}});
    all.push_back(CodingAgent{
        "hermes", sameName("Hermes"), {}, {}, {"hermes"}, {".hermes/hermes-agent"}, {"hermes"}, {".hermes"}, false,
        {regenerable(".hermes/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".hermes/cache", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         regenerable(".hermes/bootstrap-cache", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         history(".hermes/sessions/*", CodingAgentHistory::Sessions)}});
    all.push_back(CodingAgent{
        "cumora", sameName("Cumora"), {}, {}, {"cumora"}, {}, {"cumora"}, {".cumora"}, true,
        {regenerable(".cumora/daemon.log.*", Kind::Log, Removal::Items, WhileRunning::OlderThanADay)}});
    all.push_back(CodingAgent{
        "codeMaker", sameName("CodeMaker"), {}, {}, {"codemaker"},
        extensionMarkers("techcenter.codemaker-*", "*[Cc]ode[Mm]aker*"), {}, {".codemaker", ".local/share/codemaker"},
        true, {regenerable(".codemaker/log", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay)}});
    all.push_back(CodingAgent{
        "continue", sameName("Continue"), {}, {}, {"cn"}, extensionMarkers("continue.continue-*", "*[Cc]ontinue*"), {},
        {".continue"}, false,
        {regenerable(".continue/index", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         history(".continue/sessions/*", CodingAgentHistory::Sessions)}});
    all.push_back(CodingAgent{
        "copilotCLI", sameName("GitHub Copilot CLI"), {}, {}, {"copilot"}, {}, {}, {".copilot"}, true,
        {regenerable(".copilot/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         history(".copilot/session-state/*", CodingAgentHistory::Sessions)}});
    all.push_back(CodingAgent{"superpowers", sameName("Superpowers"), {}, {}, {}, {}, {}, {".config/superpowers"}, false,
                              {worktrees(".config/superpowers/worktrees/*/*")}});
    all.push_back(CodingAgent{"conductor", sameName("Conductor"), {"com.conductor.app"}, {"Conductor.app"}, {}, {},
                              {"Conductor"}, {"Library/Application Support/com.conductor.app"}, true,
                              {worktrees("conductor/workspaces/*/*")}});
    return all;
}

}  // namespace

const std::vector<CodingAgent>& CodingAgentCatalog::all() {
    static const std::vector<CodingAgent> catalog = buildCatalog();
    return catalog;
}

}  // namespace sorvi::codingagents
