/*
 * Describes, as plain data, which folders and files of each known coding agent may be cleaned and
 * under what conditions. Small builder functions turn a path pattern and its options into a rule,
 * while chromiumAppRules and editorAgent add the sets of rules that similar applications share.
 * buildCatalog lists the agents one after another, and CodingAgentCatalog::all builds that list on
 * the first call and then hands out the same one. Order matters throughout: agents and rules are
 * walked as listed, and a rule's index becomes part of its entry identifiers.
 */
#include "core/coding-agents/CodingAgentCatalog.h"

#include <array>
#include <string_view>

namespace sorvi::codingagents {
namespace {

using Kind = CodingAgentEntry::Kind;
using Removal = CodingAgentRule::Removal;
using WhileRunning = CodingAgentRule::WhileRunning;

// The array size must equal the number of names. A larger size would leave empty names at the end,
// and addSupportCaches would turn each of those into a rule for the whole support folder. Adding a
// name also shifts the index of every rule placed after this group.
constexpr std::array<std::string_view, 10> kChromiumCacheFolders = {
    "Cache",           "Code Cache",        "GPUCache",
    "DawnWebGPUCache", "DawnGraphiteCache", "GraphiteDawnCache",
    "Service Worker/CacheStorage", "Service Worker/ScriptCache", "component_crx_cache",
    "Crashpad/completed"};

// Home folders of VS Code style editors, used to look for an agent that ships as an extension. The
// size must match the list here too.
constexpr std::array<std::string_view, 10> kEditorFolders = {
    ".vscode", ".vscode-insiders", ".cursor", ".windsurf", ".kiro", ".trae", ".trae-cn", ".qoder", ".codebuddy", ".antigravity"};

// The outer braces build the CodingAgentRule and the inner ones choose its alternative; the other
// builders below have the same form.
CodingAgentRule regenerableRule(std::string path, Kind kind, Removal removal, WhileRunning whileRunning) {
    return {CodingAgentRule::Regenerable{std::move(path), kind, removal, whileRunning}};
}
// For agents whose current version is named by a link, such as ".local/bin/claude" pointing into
// the versions folder.
CodingAgentRule versionsLinked(std::string path, std::string link) {
    return {CodingAgentRule::Versions{std::move(path), CodingAgentRule::CurrentVersionLink{std::move(link)}}};
}
// For version folders with no link to name the current one; the newest by version order takes that
// role.
CodingAgentRule versionsNewest(std::string path) {
    return {CodingAgentRule::Versions{std::move(path), CodingAgentRule::CurrentVersionNewest{}}};
}
// The excluded names travel with the rule. Only the Claude Code projects rule passes any, to set
// "memory" apart from the sessions beside it.
CodingAgentRule historyRule(std::string path, CodingAgentHistory sort, std::set<std::string> excluding = {}) {
    return {CodingAgentRule::History{std::move(path), sort, std::move(excluding)}};
}
CodingAgentRule databaseRule(std::string path, CodingAgentDatabase sort) {
    return {CodingAgentRule::Database{std::move(path), sort}};
}
CodingAgentRule worktreesRule(std::string path) { return {CodingAgentRule::Worktrees{std::move(path)}}; }

// Product names read the same in both languages, so one string fills both. It is used twice and
// therefore copied, not moved.
LocalizedText catalogName(std::string name) { return {name, name}; }

// Gives 13 names: the ten Chromium ones first, then three that belong to VS Code style editors.
std::vector<std::string> editorCacheFolders() {
    std::vector<std::string> names(kChromiumCacheFolders.begin(), kChromiumCacheFolders.end());
    names.insert(names.end(), {"CachedData", "CachedExtensionVSIXs", "CachedProfilesData"});
    return names;
}

// `regenerable` "Library/Application Support/<N>/<S>" (cache, contents, skip) for each S.
template <typename Names>
void addSupportCaches(std::vector<CodingAgentRule>& rules, const std::string& folder, const Names& names) {
    // Names may be std::string or std::string_view, hence the explicit conversion before joining.
    // Folder "Claude" with name "GPUCache" gives "Library/Application Support/Claude/GPUCache".
    for (const auto& name : names) {
        rules.push_back(regenerableRule("Library/Application Support/" + folder + "/" + std::string(name), Kind::Cache,
                                    Removal::Contents, WhileRunning::Skip));
    }
}

// The ten shared cache rules take indexes 0 to 9, so the first of the further rules has index 10.
// New rules for an application belong at the end of its list, where they leave the existing
// indexes alone.
std::vector<CodingAgentRule> chromiumAppRules(const std::string& folder, std::vector<CodingAgentRule> further) {
    std::vector<CodingAgentRule> rules;
    addSupportCaches(rules, folder, kChromiumCacheFolders);
    for (auto& rule : further) rules.push_back(std::move(rule));
    return rules;
}

// Returns 11 patterns: one for each of the ten editor folders, such as
// ".vscode/extensions/continue.continue-*", and one that covers the plugin folders of every
// JetBrains product through its "*".
std::vector<std::string> extensionMarkers(const std::string& pattern, const std::string& jetBrainsPattern) {
    std::vector<std::string> markers;
    for (const auto folder : kEditorFolders) markers.push_back(std::string(folder) + "/extensions/" + pattern);
    markers.push_back("Library/Application Support/JetBrains/*/plugins/" + jetBrainsPattern);
    return markers;
}

// Filled by position in buildCatalog. Five neighbouring fields, from appNames to furtherRoots,
// share one type, so two swapped lists would still compile; an unused list in the middle has to be
// written as {}.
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

// Builds an agent for an editor with the VS Code folder layout, deriving its shared rules and
// roots from the support folder, the dot folder and the bundle identifier. The shared rules take
// indexes 0 to 20, so an editor's own rules start at 21.
CodingAgent editorAgent(EditorParameters p) {
    // Built on the first call and shared by every editor after that.
    static const std::vector<std::string> cacheFolders = editorCacheFolders();
    const std::string support = "Library/Application Support/" + p.supportFolder;
    const std::string user = support + "/User";
    std::vector<CodingAgentRule> rules;
    addSupportCaches(rules, p.supportFolder, cacheFolders);
    rules.push_back(regenerableRule("Library/Caches/" + p.bundleID, Kind::Cache, Removal::Contents, WhileRunning::Skip));
    // Logs use the one-day age condition instead of Skip, unlike the caches above.
    rules.push_back(regenerableRule(support + "/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay));
    // Takes two paths because extensions live in the dot folder while the profiles are kept under
    // the support folder's User directory.
    rules.push_back({CodingAgentRule::ObsoleteExtensions{p.dotFolder + "/extensions", user + "/profiles"}});
    rules.push_back({CodingAgentRule::OrphanedWorkspaces{user + "/workspaceStorage"}});
    rules.push_back(historyRule(user + "/History/*", CodingAgentHistory::FileHistory));
    // Three extensions store their tasks in the editor's globalStorage, each under its own
    // extension identifier. The rules are added for every editor, whether or not the extension is
    // present.
    rules.push_back(historyRule(user + "/globalStorage/saoudrizwan.claude-dev/tasks/*", CodingAgentHistory::Tasks));
    rules.push_back(historyRule(user + "/globalStorage/rooveterinaryinc.roo-cline/tasks/*", CodingAgentHistory::Tasks));
    rules.push_back(historyRule(user + "/globalStorage/kilocode.kilo-code/tasks/*", CodingAgentHistory::Tasks));
    for (auto& rule : p.furtherRules) rules.push_back(std::move(rule));

    // The ".ShipIt" and ".savedState" folders are roots without a rule of their own in the shared
    // set.
    std::vector<std::string> roots = {support, p.dotFolder, "Library/Caches/" + p.bundleID,
                                      "Library/Caches/" + p.bundleID + ".ShipIt",
                                      "Library/Saved Application State/" + p.bundleID + ".savedState"};
    roots.insert(roots.end(), p.furtherRoots.begin(), p.furtherRoots.end());
    // The values follow the field order of CodingAgent. The literal true is leftoversAllowed, so
    // every agent built here has it set. Only the local rules are moved; the other fields are
    // copied from p.
    return CodingAgent{p.id,          catalogName(p.name),          {p.bundleID},     p.appNames,
                       p.commands,    p.installMarkers,          p.processNames,   roots,
                       true,          std::move(rules)};
}

// Each plain CodingAgent is also filled by position, and the bare true or false just before its
// rules is leftoversAllowed. The first string is the identifier that prefixes the agent's entries,
// so renaming it changes all of them.
std::vector<CodingAgent> buildCatalog() {
    std::vector<CodingAgent> all;
    // The command line tool, kept apart from the desktop app that follows; their process names
    // differ only in letter case, "claude" and "Claude". The projects pattern goes two levels
    // deep, to the items inside each project folder.
    all.push_back(CodingAgent{
        "claudeCode", catalogName("Claude Code"), {}, {}, {"claude"},
        {".local/share/claude/versions", ".claude/local/claude"}, {"claude"}, {".claude", ".local/share/claude"}, false,
        {versionsLinked(".local/share/claude/versions/*", ".local/bin/claude"),
         regenerableRule(".claude/debug", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".claude/shell-snapshots", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".claude/session-env", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".claude/telemetry", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".claude/statsig", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         historyRule(".claude/projects/*/*", CodingAgentHistory::Sessions, {"memory"}),
         historyRule(".claude/file-history/*", CodingAgentHistory::Checkpoints)}});
    // After the ten shared caches, the app's own rules are 10 for its cache folder, 11 for its
    // logs and 12 for the copies of claude-code it holds. Those copies have no link in the rule,
    // so the newest counts as current.
    all.push_back(CodingAgent{
        "claudeApp", catalogName("Claude"), {"com.anthropic.claudefordesktop"}, {"Claude.app"}, {}, {}, {"Claude"},
        {"Library/Application Support/Claude", "Library/Logs/Claude", "Library/Caches/com.anthropic.claudefordesktop",
         "Library/Caches/com.anthropic.claudefordesktop.ShipIt"},
        true,
        chromiumAppRules("Claude",
                    {regenerableRule("Library/Caches/com.anthropic.claudefordesktop", Kind::Cache, Removal::Contents,
                                 WhileRunning::Skip),
                     regenerableRule("Library/Logs/Claude", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
                     versionsNewest("Library/Application Support/Claude/claude-code/*")})});
    // Sessions lie four levels below their folder, while archived ones sit directly in theirs. The
    // log databases and temporary state files are matched by name and so use Items, not Contents.
    // The trailing "*" in "logs_*.sqlite*" also takes in SQLite's "-wal" and "-shm" companions.
    all.push_back(CodingAgent{
        "codex", catalogName("Codex"), {"com.openai.codex"}, {"Codex.app"}, {"codex"}, {}, {"codex", "Codex", "ChatGPT"},
        {".codex", "Library/Application Support/Codex", "Library/Caches/Codex", "Library/Caches/com.openai.codex",
         "Library/Logs/com.openai.codex"},
        true,
        chromiumAppRules(
            "Codex",
            {historyRule(".codex/sessions/*/*/*/*", CodingAgentHistory::Sessions),
             historyRule(".codex/archived_sessions/*", CodingAgentHistory::ArchivedSessions),
             regenerableRule(".codex/log", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
             regenerableRule(".codex/logs_*.sqlite*", Kind::Log, Removal::Items, WhileRunning::Skip),
             regenerableRule("Library/Logs/com.openai.codex", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
             regenerableRule(".codex/cache", Kind::Cache, Removal::Contents, WhileRunning::Skip),
             regenerableRule("Library/Caches/Codex", Kind::Cache, Removal::Contents, WhileRunning::Skip),
             regenerableRule("Library/Caches/com.openai.codex", Kind::Cache, Removal::Contents, WhileRunning::Skip),
             regenerableRule(".codex/shell_snapshots", Kind::Temporary, Removal::Contents, WhileRunning::OlderThanADay),
             regenerableRule(".codex/..codex-global-state.json*tmp-*", Kind::Temporary, Removal::Items,
                         WhileRunning::OlderThanADay),
             databaseRule(".codex/thread_history_*.sqlite", CodingAgentDatabase::SessionIndex),
             worktreesRule(".codex/worktrees/*/*")})});
    // Covers the editor and its command line agent together, hence the second command, the second
    // process name and the roots under ".local/share". The two version folders each have their own
    // link, so the current version is found separately for each.
    all.push_back(editorAgent({"cursor", "Cursor", "Cursor", ".cursor", "com.todesktop.230313mzl4w4u92", {"Cursor.app"},
                          {"cursor", "cursor-agent"}, {".local/share/cursor-agent/versions"}, {"Cursor", "cursor-agent"},
                          {".local/share/cursor-agent", ".local/share/cursor", "Library/Caches/cursor-compile-cache"},
                          {versionsLinked(".local/share/cursor-agent/versions/*", ".local/bin/cursor-agent"),
                           versionsLinked(".local/share/cursor/origin/*", ".local/bin/origin"),
                           regenerableRule("Library/Caches/cursor-compile-cache", Kind::Cache, Removal::Contents,
                                       WhileRunning::Skip),
                           historyRule(".cursor/projects/*/agent-transcripts/*", CodingAgentHistory::AgentTranscripts),
                           databaseRule("Library/Application Support/Cursor/User/globalStorage/state.vscdb",
                                    CodingAgentDatabase::ChatHistory),
                           databaseRule("Library/Application Support/Cursor/User/globalStorage/anysphere.cursor-agent-worker",
                                    CodingAgentDatabase::AgentData),
                           worktreesRule(".cursor/worktrees/*/*")}}));
    // The support folder is "Code" although the display name is "VS Code", which is why the two
    // are separate parameters.
    all.push_back(editorAgent({"vscode", "VS Code", "Code", ".vscode", "com.microsoft.VSCode", {"Visual Studio Code.app"},
                          {"code"}, {}, {}, {}, {}}));
    // The shared editor rules cover the application itself; the conversations and the code index
    // lie under ".codeium" and need rules of their own.
    all.push_back(editorAgent({"windsurf", "Windsurf", "Windsurf", ".windsurf", "com.exafunction.windsurf", {"Windsurf.app"},
                          {"windsurf"}, {}, {"Windsurf"}, {".codeium/windsurf"},
                          {historyRule(".codeium/windsurf/cascade/*", CodingAgentHistory::Conversations),
                           databaseRule(".codeium/database", CodingAgentDatabase::CodeIndex)}}));
    // Written out in full because Zed does not use the VS Code folder layout. One agent stands for
    // both the stable and the preview application, so each has its bundle identifier and name
    // listed.
    all.push_back(CodingAgent{
        "zed", catalogName("Zed"), {"dev.zed.Zed", "dev.zed.Zed-Preview"}, {"Zed.app", "Zed Preview.app"}, {"zed"}, {},
        {"zed"},
        {"Library/Application Support/Zed", "Library/Caches/Zed", "Library/Logs/Zed",
         "Library/Saved Application State/dev.zed.Zed.savedState"},
        true,
        {regenerableRule("Library/Caches/Zed", Kind::Cache, Removal::Contents, WhileRunning::Skip),
         regenerableRule("Library/Application Support/Zed/node", Kind::Download, Removal::Items, WhileRunning::Skip),
         regenerableRule("Library/Application Support/Zed/languages", Kind::Download, Removal::Items, WhileRunning::Skip),
         regenerableRule("Library/Application Support/Zed/prettier", Kind::Download, Removal::Items, WhileRunning::Skip),
         regenerableRule("Library/Logs/Zed", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         databaseRule("Library/Application Support/Zed/db", CodingAgentDatabase::ChatHistory)}});
    all.push_back(editorAgent({"kiro", "Kiro", "Kiro", ".kiro", "dev.kiro.desktop", {"Kiro.app"}, {"kiro"}, {}, {"Kiro"}, {}, {}}));
    all.push_back(editorAgent({"trae", "Trae", "Trae", ".trae", "com.trae.app", {"Trae.app"}, {"trae"}, {}, {"Trae"}, {}, {}}));
    // A separate agent from Trae, with its own folders and bundle identifier; no command is
    // listed, so the application is what identifies it.
    all.push_back(editorAgent({"traeCN", "Trae CN", "Trae CN", ".trae-cn", "cn.trae.app", {"Trae CN.app"}, {}, {},
                          {"Trae CN"}, {}, {}}));
    all.push_back(editorAgent({"qoder", "Qoder", "Qoder", ".qoder", "com.qoder.ide", {"Qoder.app"}, {"qoder"}, {}, {"Qoder"}, {}, {}}));
    all.push_back(editorAgent({"codeBuddy", "CodeBuddy", "CodeBuddy", ".codebuddy", "com.tencent.codebuddy",
                          {"CodeBuddy.app"}, {}, {}, {"CodeBuddy"}, {}, {}}));
    // The extra root lies inside ".gemini", which the next agent lists as its own root with
    // leftoversAllowed off, so a change to either agent's roots should take the other into
    // account.
    all.push_back(editorAgent({"antigravity", "Antigravity", "Antigravity", ".antigravity", "com.google.antigravity",
                          {"Antigravity.app"}, {"antigravity"}, {}, {"Antigravity"}, {".gemini/antigravity"}, {}}));
    // Has history rules only. The first "*" stands for any folder directly under ".gemini/tmp".
    all.push_back(CodingAgent{"gemini", catalogName("Gemini CLI"), {}, {}, {"gemini"}, {}, {}, {".gemini"}, false,
                              {historyRule(".gemini/tmp/*/chats/*", CodingAgentHistory::Sessions),
                               historyRule(".gemini/tmp/*/checkpoints/*", CodingAgentHistory::Checkpoints)}});
    // The command and its install marker are called "droid", while the application is "Factory";
    // both are process names. The snapshots pattern has no wildcard, so the folder is matched as
    // one item.
    all.push_back(CodingAgent{
        "factory", catalogName("Factory"), {"com.electron.factory"}, {"Factory.app"}, {"droid"}, {".factory/bin/droid"},
        {"droid", "Factory"}, {".factory", "Library/Application Support/Factory", "Library/Logs/Factory"}, true,
        chromiumAppRules("Factory",
                    {regenerableRule(".factory/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
                     regenerableRule("Library/Logs/Factory", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
                     historyRule(".factory/sessions/*/*", CodingAgentHistory::Sessions),
                     historyRule(".factory/snapshots", CodingAgentHistory::Snapshots)})});
    all.push_back(CodingAgent{
        "grok", catalogName("Grok CLI"), {}, {}, {"grok"}, {".grok/bin/grok"}, {"grok"}, {".grok"}, true,
        {regenerableRule(".grok/downloads", Kind::Download, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".grok/marketplace-cache", Kind::Cache, Removal::Contents, WhileRunning::Skip),
         regenerableRule(".grok/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         historyRule(".grok/sessions/*", CodingAgentHistory::Sessions)}});
    // The cache folder is both a root and the target of the only rule, and it uses the one-day age
    // condition where most caches in this list use Skip.
    all.push_back(CodingAgent{
        "amp", catalogName("Amp"), {"com.ampcode.amp.macos"}, {"Amp.app"}, {"amp"}, {".amp/bin/amp"}, {"amp", "Amp"},
        {".amp", ".cache/amp", ".local/share/amp"}, true,
        {regenerableRule(".cache/amp", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay)}});
    all.push_back(CodingAgent{
        "openCode", catalogName("OpenCode"), {}, {}, {"opencode"}, {".opencode/bin/opencode"}, {"opencode"},
        {".local/share/opencode", ".cache/opencode", ".config/opencode", ".opencode", ".local/state/opencode"}, true,
        {regenerableRule(".local/share/opencode/log", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".cache/opencode", Kind::Cache, Removal::Contents, WhileRunning::Skip),
         historyRule(".local/share/opencode/storage/session_diff/*", CodingAgentHistory::Sessions),
         historyRule(".local/share/opencode/snapshot/*", CodingAgentHistory::Snapshots),
         databaseRule(".local/share/opencode/opencode.db", CodingAgentDatabase::ChatHistory)}});
    all.push_back(CodingAgent{
        "hermes", catalogName("Hermes"), {}, {}, {"hermes"}, {".hermes/hermes-agent"}, {"hermes"}, {".hermes"}, false,
        {regenerableRule(".hermes/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".hermes/cache", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         regenerableRule(".hermes/bootstrap-cache", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         historyRule(".hermes/sessions/*", CodingAgentHistory::Sessions)}});
    // "daemon.log.*" needs something after the second dot: "daemon.log.1" matches, while
    // "daemon.log" itself does not.
    all.push_back(CodingAgent{
        "cumora", catalogName("Cumora"), {}, {}, {"cumora"}, {}, {"cumora"}, {".cumora"}, true,
        {regenerableRule(".cumora/daemon.log.*", Kind::Log, Removal::Items, WhileRunning::OlderThanADay)}});
    // Besides its command, the agent is recognised by an editor extension or a JetBrains plugin.
    // The bracketed letters accept either case, so "CodeMaker" and "codemaker" both match.
    all.push_back(CodingAgent{
        "codeMaker", catalogName("CodeMaker"), {}, {}, {"codemaker"},
        extensionMarkers("techcenter.codemaker-*", "*[Cc]ode[Mm]aker*"), {}, {".codemaker", ".local/share/codemaker"},
        true, {regenerableRule(".codemaker/log", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay)}});
    // Also found through extensions and plugins, besides its command "cn".
    all.push_back(CodingAgent{
        "continue", catalogName("Continue"), {}, {}, {"cn"}, extensionMarkers("continue.continue-*", "*[Cc]ontinue*"), {},
        {".continue"}, false,
        {regenerableRule(".continue/index", Kind::Cache, Removal::Contents, WhileRunning::OlderThanADay),
         historyRule(".continue/sessions/*", CodingAgentHistory::Sessions)}});
    all.push_back(CodingAgent{
        "copilotCLI", catalogName("GitHub Copilot CLI"), {}, {}, {"copilot"}, {}, {}, {".copilot"}, true,
        {regenerableRule(".copilot/logs", Kind::Log, Removal::Contents, WhileRunning::OlderThanADay),
         historyRule(".copilot/session-state/*", CodingAgentHistory::Sessions)}});
    // The four lists used to detect an installation are all empty, so this agent counts as
    // installed and its worktrees are looked for on every machine.
    all.push_back(CodingAgent{"superpowers", catalogName("Superpowers"), {}, {}, {}, {}, {}, {".config/superpowers"}, false,
                              {worktreesRule(".config/superpowers/worktrees/*/*")}});
    // Its worktrees are in a visible "conductor" folder directly in the home folder, apart from
    // the application data listed as its root.
    all.push_back(CodingAgent{"conductor", catalogName("Conductor"), {"com.conductor.app"}, {"Conductor.app"}, {}, {},
                              {"Conductor"}, {"Library/Application Support/com.conductor.app"}, true,
                              {worktreesRule("conductor/workspaces/*/*")}});
    return all;
}

}  // namespace

// The returned reference stays valid until the program exits, so callers may keep pointers to the
// agents.
const std::vector<CodingAgent>& CodingAgentCatalog::all() {
    static const std::vector<CodingAgent> catalog = buildCatalog();
    return catalog;
}

}  // namespace sorvi::codingagents
