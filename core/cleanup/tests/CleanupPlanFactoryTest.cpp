/*
 * Checks which paths a cleanup policy refuses and what a plan factory makes of a deletion request.
 * The policy tests feed tables of paths to checkProtected, at first as plain text and later with
 * links on disk. The fixture tests build a small tree in a temporary folder, hand a request to the
 * factory and compare the sealed plan or the named error. Two results run through them: a sealed
 * plan carries identities read from disk and a digest over its fields, and a refusal names the
 * first bad path in sorted order. Later tests alter files or sealed plans after the fact and
 * expect the change to be noticed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionCheck.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/ProtectedLocations.h"
#include "platform/SafeFs.h"
#include "platform/Sha256.h"
#include "platform/UnicodeCase.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using scan::DeletionMethod;
using scan::ScanFeature;
using sorvi::testing::TempDir;
using testsupport::allowedItem;
using testsupport::FakeProtection;

// The policy is built from a home path alone here, and the same path can get a different answer
// depending on the feature that asks. A refusal has to carry the path exactly as it was passed in,
// so a path given in other letter case comes back in that case.
TEST(CleanupPlanPolicyTest, ProtectedPathTable) {
    const CleanupPlanPolicy policy("/Users/me");
    struct Case {
        const char* path;
        ScanFeature feature;
        bool isProtected;
    };
    // The rows come in pairs that mark a border. /usr/local/bin/tool is refused but /usrx/tool is
    // not, so names are compared by whole path components and not by prefix. /Volumes/Backup is
    // kept while /Volumes/Backup/old may go, which guards the folder itself and not its contents.
    // Foo.app is open to Uninstall alone, yet /Applications stays closed even to that feature.
    // Library/Caches below another user's home is free because the user rules hang on the home
    // given to the policy.
    const Case cases[] = {
        {"/", ScanFeature::SmartCleanup, true},
        {"/System", ScanFeature::SmartCleanup, true},
        {"/System/Library/x", ScanFeature::SmartCleanup, true},
        {"/system/library/X", ScanFeature::SmartCleanup, true},
        {"/SYSTEM/x", ScanFeature::SmartCleanup, true},
        {"/usr/local/bin/tool", ScanFeature::SmartCleanup, true},
        {"/usrx/tool", ScanFeature::SmartCleanup, false},
        {"/private/var/db/x", ScanFeature::SmartCleanup, true},
        {"/Library/Caches/com.x", ScanFeature::SmartCleanup, true},
        {"/Applications", ScanFeature::Uninstall, true},
        {"/Applications/Foo.app", ScanFeature::SmartCleanup, true},
        {"/Applications/Foo.app", ScanFeature::Uninstall, false},
        {"/Users", ScanFeature::SmartCleanup, true},
        {"/Volumes", ScanFeature::SmartCleanup, true},
        {"/Volumes/Backup", ScanFeature::SmartCleanup, true},
        {"/Volumes/Backup/old", ScanFeature::SmartCleanup, false},
        {"/Users/me", ScanFeature::SmartCleanup, true},
        {"/Users/me/Library", ScanFeature::SmartCleanup, true},
        {"/Users/me/Library/Caches", ScanFeature::SmartCleanup, true},
        {"/Users/me/library/caches", ScanFeature::SmartCleanup, true},
        {"/Users/me/Library/Caches/com.example", ScanFeature::SmartCleanup, false},
        {"/Users/me/Documents", ScanFeature::SmartCleanup, true},
        {"/Users/me/Documents/report.pdf", ScanFeature::SmartCleanup, false},
        {"/Users/me/Library/Mail", ScanFeature::SmartCleanup, true},
        {"/Users/me/Library/Mail/V10/a/b", ScanFeature::SmartCleanup, true},
        {"/Users/me/Library/Application Support/AddressBook/x", ScanFeature::SmartCleanup, true},
        {"/Users/me/Library/Application Support/Other", ScanFeature::SmartCleanup, false},
        {"/Users/me/Pictures/Photos Library.PhotosLibrary/x", ScanFeature::SmartCleanup, true},
        {"/data/Music.musiclibrary", ScanFeature::SmartCleanup, true},
        {"/Users/other/Library/Caches", ScanFeature::SmartCleanup, false},
    };
    for (const Case& c : cases) {
        auto checked = policy.checkProtected(c.path, c.feature);
        // The table says what is protected and the policy answers with ok for what is not, hence
        // the negation.
        EXPECT_EQ(!checked.ok(), c.isProtected) << c.path;
        if (!checked.ok()) {
            EXPECT_EQ(checked.error(), CleanupPlanError::protectedPath(c.path));
        }
    }
}

// The system folders, private data, start-up files, our own data and the Trash's bookkeeping
// of this platform; only lexical checks, nothing on disk is touched.
TEST(CleanupPlanPolicyTest, ThisPlatformsSystemAndPrivateFoldersAreProtected) {
    // Passing the four base folders, and not just the home, lets the rules for private data,
    // start-up files and the Trash be tied to the folder they really live in.
    platform::UserFolders folders;
    folders.home = "/home/me";
    folders.dataHome = "/home/me/.local/share";
    folders.cacheHome = "/home/me/.cache";
    folders.configHome = "/home/me/.config";
    const CleanupPlanPolicy policy(folders);
    // Just the data folder moves in this copy. The rows for the relocated policy then show that
    // the Trash, the keyrings and the program's own data follow it to /data/me/share.
    platform::UserFolders moved = folders;
    moved.dataHome = "/data/me/share";
    const CleanupPlanPolicy relocated(moved);
    struct Case {
        const CleanupPlanPolicy* policy;
        const char* path;
        bool isProtected;
    };
    // Two kinds of rule show up side by side. A tree such as /etc or .ssh refuses its contents
    // too, while a folder kept whole, such as /var/tmp or .cache, refuses just itself: /var/tmp is
    // protected and /var/tmp/build-1 is not. The Trash mixes both, since files and info are kept
    // but files/old.txt may be removed, or the Trash could not be emptied. Per-volume forms,
    // .Trash-1000 and .Trash/1000, follow the same pattern.
    const Case cases[] = {
        {&policy, "/etc", true},
        {&policy, "/etc/passwd", true},
        {&policy, "/boot", true},
        {&policy, "/var/lib/dpkg", true},
        {&policy, "/root", true},
        {&policy, "/home", true},
        {&policy, "/home/other", true},
        {&policy, "/home/other/.cache/x", false},
        {&policy, "/lib", true},
        {&policy, "/opt", true},
        {&policy, "/srv", true},
        {&policy, "/var", true},
        {&policy, "/var/tmp", true},
        {&policy, "/var/tmp/build-1", false},
        {&policy, "/dev", true},
        {&policy, "/proc/1", true},
        {&policy, "/sys/kernel", true},
        {&policy, "/run", true},
        {&policy, "/run/user/1000/x", true},
        {&policy, "/snap", true},
        {&policy, "/mnt", true},
        {&policy, "/mnt/backup", true},
        {&policy, "/mnt/backup/old", false},
        {&policy, "/media", true},
        {&policy, "/tmp", true},
        {&policy, "/tmp/sorvi-x", false},
        {&policy, "/home/me", true},
        {&policy, "/home/me/.ssh", true},
        {&policy, "/home/me/.ssh/id_ed25519", true},
        {&policy, "/home/me/.gnupg", true},
        {&policy, "/home/me/.local/share/keyrings/login.keyring", true},
        {&policy, "/home/me/.password-store/bank.gpg", true},
        {&policy, "/home/me/.mozilla", true},
        {&policy, "/home/me/.mozilla/firefox/x.default/places.sqlite", true},
        {&policy, "/home/me/.thunderbird/x", true},
        {&policy, "/home/me/.config", true},
        {&policy, "/home/me/.config/app/state", false},
        {&policy, "/home/me/.local", true},
        {&policy, "/home/me/.local/share", true},
        {&policy, "/home/me/.cache", true},
        {&policy, "/home/me/.cache/pip", false},
        {&policy, "/home/me/Videos", true},
        {&policy, "/home/me/Videos/clip.mp4", false},
        {&policy, "/home/me/snap", true},
        {&policy, "/home/me/.var/app", true},
        {&policy, "/home/me/.bashrc", true},
        {&policy, "/home/me/.profile", true},
        {&policy, "/home/me/.npm", false},
        {&policy, "/home/me/.local/share/Sorvi", true},
        {&policy, "/home/me/.local/share/Sorvi/CleanupPlans/x.json", true},
        {&policy, "/home/me/.cache/Sorvi/previews", true},
        {&policy, "/home/me/.config/Sorvi/settings.json", true},
        {&policy, "/home/me/.local/share/Trash", true},
        {&policy, "/home/me/.local/share/Trash/files", true},
        {&policy, "/home/me/.local/share/Trash/info", true},
        {&policy, "/home/me/.local/share/Trash/files/old.txt", false},
        {&policy, "/data/.Trash-1000", true},
        {&policy, "/data/.Trash-1000/info", true},
        {&policy, "/data/.Trash/1000/files", true},
        {&policy, "/data/.Trash-1000/files/old.txt", false},
        {&relocated, "/data/me/share", true},
        {&relocated, "/data/me/share/Trash/info", true},
        {&relocated, "/data/me/share/Sorvi/history.json", true},
        {&relocated, "/data/me/share/keyrings", true},
    };
    for (const Case& c : cases) {
        auto checked = c.policy->checkProtected(c.path, ScanFeature::SmartCleanup);
        EXPECT_EQ(!checked.ok(), c.isProtected) << c.path;
    }
}

// The XDG homes of the environment are kept whole wherever they lie, like their defaults below
// the home; what they hold is not protected by that.
TEST(CleanupPlanPolicyTest, TheEnvironmentsXdgHomesAreKeptWholeWhereverTheyLie) {
    // The state folder is given with a slash at its end, yet /data/me/state without one must be
    // refused, so the value has to be normalised before it is compared. The std::less<> comparator
    // lets find take a string_view without building a string.
    const std::map<std::string, std::string, std::less<>> moved{
        {"HOME", "/home/me"},
        {"XDG_DATA_HOME", "/data/me/share"},
        {"XDG_CACHE_HOME", "/data/me/cache"},
        {"XDG_CONFIG_HOME", "/data/me/config"},
        {"XDG_STATE_HOME", "/data/me/state/"},
    };
    // Turns a map into the lookup function that foldersForHome reads variables through, so the
    // test does not depend on the real environment. The inner lambda captures a copy of the map,
    // because the one passed for the defaults is a temporary. A name missing from the map gives
    // nullopt, which stands for an unset variable and leads to the default folder.
    const auto environment = [](const std::map<std::string, std::string, std::less<>>& values) -> platform::Environment {
        return [values](std::string_view name) -> std::optional<std::string> {
            const auto found = values.find(name);
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
    };
    const CleanupPlanPolicy relocated(platform::ProtectedLocations::foldersForHome("/home/me", environment(moved)));
    const CleanupPlanPolicy defaults(platform::ProtectedLocations::foldersForHome("/home/me", environment({{"HOME", "/home/me"}})));
    // With just HOME set, the state folder falls back to .local/state below the home. The
    // relocated rows check the other direction, down to /data/me itself, which holds the moved
    // folders but is not protected by that.
    const std::tuple<const CleanupPlanPolicy*, const char*, bool> cases[] = {
        {&defaults, "/home/me/.local/state", true},
        {&defaults, "/home/me/.local/state/app/history", false},
        {&relocated, "/data/me/state", true},
        {&relocated, "/data/me/state/app/history", false},
        {&relocated, "/data/me/share", true},
        {&relocated, "/data/me/cache", true},
        {&relocated, "/data/me/cache/pip", false},
        {&relocated, "/data/me/config", true},
        {&relocated, "/data/me/config/Sorvi/settings.json", true},
        // Private folders of the base folders (mail, keyrings, GnuPG moved there), wherever the
        // variables put the base folders and at their defaults; never in the cache folder.
        {&relocated, "/data/me/config/evolution/sources", true},
        {&relocated, "/data/me/share/evolution/mail", true},
        {&relocated, "/data/me/share/gnupg/pubring.kbx", true},
        {&relocated, "/home/me/.config/evolution", true},
        {&defaults, "/home/me/.local/share/evolution/mail", true},
        {&relocated, "/data/me/cache/evolution", false},
        {&relocated, "/data/me", false},
    };
    for (const auto& [policy, path, isProtected] : cases) {
        EXPECT_EQ(!policy->checkProtected(path, ScanFeature::SmartCleanup).ok(), isProtected) << path;
    }
}

// The user folders stay whole where the user-dirs file puts them, under another language's
// names too; what they hold is not protected by that.
TEST(CleanupPlanPolicyTest, TheUserFoldersOfTheUserDirsFileAreKeptWhole) {
    const sorvi::testing::TempDir config("sorvi-policy-user-dirs");
    // The file is really read from the config folder, so this test needs a folder on disk although
    // the paths it names need not exist. The string is split after \x96 because a hex escape takes
    // in the hex digits that follow it, and the next letters, ff, would be swallowed. The music
    // entry points at the home itself, so it adds no folder of its own.
    config.writeFile("user-dirs.dirs",
                     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                     "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"
                     "XDG_PUBLICSHARE_DIR=\"/data/me/\xc3\x96" "ffentlich\"\n"
                     "XDG_MUSIC_DIR=\"$HOME\"\n");
    platform::UserFolders folders;
    folders.home = "/home/me";
    folders.dataHome = "/home/me/.local/share";
    folders.cacheHome = "/home/me/.cache";
    folders.configHome = config.path();
    const CleanupPlanPolicy policy(folders);
    // An entry may point outside the home, as the one in /data/me does, and is kept there too.
    // Musik is free because no entry names it: a translated name counts when the file lists it,
    // not because it looks like a user folder.
    const std::pair<const char*, bool> cases[] = {
        {"/home/me/Dokumente", true},
        {"/home/me/Dokumente/report.odt", false},
        {"/home/me/Vorlagen", true},
        {"/data/me/\xc3\x96" "ffentlich", true},
        {"/home/me/Templates", true},  // the English names stay kept
        {"/home/me/Music", true},
        {"/home/me/Musik", false},
    };
    for (const auto& [path, isProtected] : cases) {
        EXPECT_EQ(!policy.checkProtected(path, ScanFeature::SmartCleanup).ok(), isProtected) << path;
    }
}

// Every protected tree refuses itself and whatever lies below it at any depth, however the
// path is spelled, whatever its letter case; a name that merely begins like a protected folder
// is not inside it.
TEST(CleanupPlanPolicyTest, EveryProtectedTreeRefusesEverythingBelowIt) {
    platform::UserFolders folders;
    folders.home = "/home/me";
    folders.dataHome = "/home/me/.local/share";
    folders.cacheHome = "/home/me/.cache";
    folders.configHome = "/home/me/.config";
    const CleanupPlanPolicy policy(folders);
    const auto refused = [&](const std::string& path) { return !policy.checkProtected(path, ScanFeature::SmartCleanup).ok(); };
    // The table is built from the same folders as the policy, so the loop below tests the trees
    // themselves and a newly added tree is covered without touching this test.
    const platform::ProtectedLocations table = platform::ProtectedLocations::forUser(folders);
    // Stops the test if the table comes back nearly empty, as the loop would then pass without
    // having checked much.
    ASSERT_GT(table.trees.size(), 20u);
    // The spellings cover what a caller may pass: the tree itself, a child, a deep descendant,
    // dots and doubled slashes, a lowercased form and a step back up. For /etc the last one is
    // /etc/a/../b, which comes to /etc/b and is still inside.
    for (const std::string& tree : table.trees) {
        EXPECT_TRUE(refused(tree)) << tree;
        EXPECT_TRUE(refused(tree + "/x")) << tree;
        EXPECT_TRUE(refused(tree + "/x/y/z")) << tree;
        EXPECT_TRUE(refused(tree + "/./x//y/")) << tree;
        EXPECT_TRUE(refused(platform::unicodeLowercased(tree) + "/X")) << tree;
        EXPECT_TRUE(refused(tree + "/a/../b")) << tree;
    }
    // The home's private folders, below the home only.
    EXPECT_TRUE(refused("/home/me/Library/Keychains/login.keychain"));
    EXPECT_TRUE(refused("/home/me/./library/MAIL/V10"));
    // Keychains is protected, but KeychainsOld is another folder that shares its first letters, so
    // the match has to end at a component border.
    EXPECT_FALSE(refused("/home/me/Library/KeychainsOld/file"));
    EXPECT_FALSE(refused("/home/me/.cache/pip/wheels"));
    EXPECT_FALSE(refused("/home/me/.cache/./pip"));
}

// A plan reaching a system folder or a private one through a link is never sealed.
TEST(CleanupPlanPolicyTest, PlansIntoSystemOrPrivateFoldersAreRefused) {
    // A real folder is needed, since a link can be followed only if it exists on disk.
    TempDir dir("sorvi-policy");
    dir.writeFile("home/.ssh/id_ed25519", "key");
    dir.makeDir("home/work");
    // The link makes home/work/keys another name for home/.ssh. By its text the key then seems to
    // lie in the harmless folder home/work.
    ASSERT_EQ(::symlink((dir / "home/.ssh").c_str(), (dir / "home/work/keys").c_str()), 0);
    const CleanupPlanPolicy policy(dir / "home");
    struct Case {
        std::string item;
        std::string root;
    };
    // The allowed root covers the item in these rows, so the scope check alone would let them pass
    // and it is the protection rule that must refuse. In the last row both item and root look
    // harmless as text, and the refusal can come only from following keys to .ssh.
    const Case cases[] = {
        {"/etc/passwd", "/etc"},
        {"/var/lib/dpkg/status", "/var/lib"},
        {"/home/someone", "/home"},
        {dir / "home/.ssh/id_ed25519", dir / "home"},
        {dir / "home/work/keys/id_ed25519", dir / "home/work"},
    };
    for (const Case& c : cases) {
        CleanupPlanRequest r;
        r.items = {allowedItem(c.item)};
        r.caller = "test";
        r.scope = CleanupPlanScope::SmartClean;
        r.allowedRoots = {c.root};
        r.destination = CleanupDestination::Permanent;
        r.now = PlanTime::fromSeconds(1'765'650'000);
        auto plan = CleanupPlanFactory::prepare(r, policy);
        // Reading the error makes sense only for a failed result, so the test stops here if a plan
        // was made.
        ASSERT_FALSE(plan.ok()) << c.item;
        EXPECT_EQ(plan.error().kind(), CleanupPlanError::Kind::ProtectedPath) << c.item;
    }
    // Preparing a plan decides what may be removed and removes nothing itself, even when the
    // destination is permanent deletion.
    EXPECT_TRUE(std::filesystem::exists(dir / "home/.ssh/id_ed25519"));
}

// Tests the path through the real file system in a temporary folder.
class CleanupPlanFactoryTest : public ::testing::Test {
protected:
    // GoogleTest runs this before each test on a new fixture, so files changed by one test do not
    // reach the next. The sizes matter later: a.bin has 4 bytes and b.bin has 2, giving the
    // logical total of 6. The folder named outside lies next to root, so a path into it is real
    // but beyond the allowed scope.
    void SetUp() override {
        m_dir.makeDir("home");
        m_dir.makeDir("root/cache");
        m_dir.writeFile("root/cache/a.bin", "aaaa");
        m_dir.writeFile("root/cache/b.bin", "bb");
        m_dir.writeFile("outside/secret", "keep");
    }

    // Gives a request that would be accepted for valid items below root, so a test changes just
    // the field it is about. The fixed time keeps results the same from run to run, and 900 is a
    // validity in seconds. The protection list is not set here; tests that need one assign it
    // themselves.
    CleanupPlanRequest request(std::vector<scan::ScanItem> items) const {
        CleanupPlanRequest r;
        r.items = std::move(items);
        r.caller = "test";
        r.sessionID = "session";
        r.scope = CleanupPlanScope::SmartClean;
        r.allowedRoots = {m_dir / "root"};
        r.destination = CleanupDestination::Permanent;
        r.expiresAfter = 900;
        r.now = PlanTime::fromSeconds(1'765'650'000);
        return r;
    }

    // Runs the factory with the fixture's policy, whose home is the temporary one and not that of
    // the user running the tests.
    platform::Result<CleanupPlan, CleanupPlanError> prepare(const CleanupPlanRequest& r) const {
        return CleanupPlanFactory::prepare(r, m_policy);
    }

    TempDir m_dir{"sorvi-factory"};
    // Must stay declared after m_dir, because members are initialised in order of declaration and
    // this one reads the folder's path. It is built before SetUp runs, so the home folder does not
    // exist yet at that moment.
    CleanupPlanPolicy m_policy{m_dir / "home"};
};

// The items go in as b.bin, a.bin and must come out in path order. Identity and logical size are
// taken from disk, while the reclaimable figure comes from the scanned items.
TEST_F(CleanupPlanFactoryTest, SealsASortedPlanWithIdentitiesAndCapacity) {
    auto r = request({allowedItem(m_dir / "root/cache/b.bin"), allowedItem(m_dir / "root/cache/a.bin", DeletionMethod::Permanent,
                                                                            scan::ScanItemKind::File, 30)});
    r.pluginID = "plugin.smart";
    auto plan = prepare(r);
    ASSERT_TRUE(plan.ok()) << plan.error().errorDescription();
    EXPECT_TRUE(plan->validateDigest().ok());
    EXPECT_TRUE(plan->isFromFactory());
    EXPECT_EQ(plan->schemaVersion, CleanupPlan::currentSchemaVersion);
    // The id is text of 36 characters made of lowercase hex digits and dashes. The store uses it
    // as a file name, so a change of its form would reach the files on disk as well.
    EXPECT_EQ(plan->id.rawValue().size(), 36U);
    for (char c : plan->id.rawValue()) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-');
    EXPECT_EQ(plan->pluginID, std::optional<std::string>("plugin.smart"));
    ASSERT_EQ(plan->items.size(), 2U);
    EXPECT_EQ(plan->items[0].path, m_dir / "root/cache/a.bin");
    EXPECT_EQ(plan->items[1].path, m_dir / "root/cache/b.bin");
    // The file is read again on its own to get the expected device, inode and time, so the plan is
    // compared with the disk and not with itself.
    const auto stamp = platform::SafeFs::statPath(m_dir / "root/cache/a.bin").value();
    EXPECT_EQ(plan->items[0].identity.fileIdentity, (scan::FileIdentity{stamp.device, stamp.inode}));
    EXPECT_EQ(plan->items[0].identity.logicalSize, 4);
    // Seconds and the remaining nanoseconds are joined into one number: 2 seconds and 5
    // nanoseconds would give 2,000,000,005.
    EXPECT_EQ(plan->items[0].identity.modifiedAtNanoseconds, stamp.modifiedSeconds * 1'000'000'000 + stamp.modifiedNanoseconds);
    EXPECT_EQ(plan->requestedCapacity.logical, scan::ByteMeasurement::exact(6));
    // Of the 40, a.bin brings the 30 set above, which leaves 10 for b.bin from the helper's
    // default. These are estimates from the scan and need not match the 6 bytes on disk.
    EXPECT_EQ(plan->requestedCapacity.reclaimable, scan::AggregateReclaimable::exact(40));
    // Validity is given in seconds but stored in milliseconds, so 900 becomes 900,000.
    EXPECT_EQ(plan->expiresAt.milliseconds - plan->createdAt.milliseconds, 900'000.0);
}

// Roots are cleaned up before they are compared, and a single bad root refuses the request even
// when another root would cover the item.
TEST_F(CleanupPlanFactoryTest, RootsAreStandardizedDeduplicatedAndChecked) {
    EXPECT_EQ(prepare(request({})).error(), CleanupPlanError::empty());

    // A request without roots allows nothing. Treating the empty list as no limit would open the
    // whole disk.
    auto noRoots = request({allowedItem(m_dir / "root/cache/a.bin")});
    noRoots.allowedRoots = {};
    EXPECT_EQ(prepare(noRoots).error(), CleanupPlanError::outsideAllowedScope(""));

    auto repeated = request({allowedItem(m_dir / "root/cache/a.bin")});
    // The first two spellings both come to root and are merged. A root that does not exist is
    // kept, and so is root/cache although it lies inside root: roots are deduplicated by equal
    // path, not by containment, unlike items.
    repeated.allowedRoots = {m_dir / "root/", m_dir / "root/./cache/..", m_dir / "missing-root", m_dir / "root/cache"};
    auto plan = prepare(repeated);
    ASSERT_TRUE(plan.ok()) << plan.error().errorDescription();
    EXPECT_EQ(plan->allowedRoots, (std::vector<std::string>{m_dir / "missing-root", m_dir / "root", m_dir / "root/cache"}));

    auto slash = request({allowedItem(m_dir / "root/cache/a.bin")});
    // Written this way the root does not look like the top folder, but /tmp/../ comes to /. The
    // check therefore has to run on the cleaned path.
    slash.allowedRoots = {m_dir / "root", "/tmp/../"};
    EXPECT_EQ(prepare(slash).error(), CleanupPlanError::protectedPath("/"));

    m_dir.makeSymlink(m_dir / "root", "linkRoot");
    auto linked = request({allowedItem(m_dir / "root/cache/a.bin")});
    // The item lies below the real folder, yet the root is named through a link. The refusal names
    // the root as given, not the folder it points to.
    linked.allowedRoots = {m_dir / "linkRoot"};
    EXPECT_EQ(prepare(linked).error(), CleanupPlanError::symbolicLink(m_dir / "linkRoot"));
}

// Removing a folder removes what is in it, so a planned child would be counted twice and would
// already be gone when its turn came.
TEST_F(CleanupPlanFactoryTest, RepeatsAndItemsInsidePlannedFoldersArePlannedOnce) {
    auto plan = prepare(request({allowedItem(m_dir / "root/cache/a.bin", DeletionMethod::Permanent, scan::ScanItemKind::File, 5),
                                 allowedItem(m_dir / "root/cache/./a.bin", DeletionMethod::Permanent, scan::ScanItemKind::File, 7),
                                 allowedItem(m_dir / "root/cache", DeletionMethod::Permanent, scan::ScanItemKind::Directory, 100),
                                 allowedItem(m_dir / "root/cache/b.bin")}));
    ASSERT_TRUE(plan.ok()) << plan.error().errorDescription();
    ASSERT_EQ(plan->items.size(), 1U);
    EXPECT_EQ(plan->items[0].path, m_dir / "root/cache");
    // The folder's own figure of 100 stands alone. The 5 and 7 given for a.bin are not added,
    // since those bytes are part of the folder.
    EXPECT_EQ(plan->requestedCapacity.reclaimable, scan::AggregateReclaimable::exact(100));

    // Of two spellings of one path, the one that sorts first is kept.
    auto repeats = prepare(request({allowedItem(m_dir / "root/cache/./a.bin", DeletionMethod::Permanent, scan::ScanItemKind::File, 7),
                                    allowedItem(m_dir / "root/cache/a.bin", DeletionMethod::Permanent, scan::ScanItemKind::File, 5)}));
    ASSERT_TRUE(repeats.ok());
    ASSERT_EQ(repeats->items.size(), 1U);
    // In byte order the dot comes before the letter a, so cache/./a.bin sorts ahead of cache/a.bin
    // and its figure of 7 is kept. Adding both would give 12 for one file.
    EXPECT_EQ(repeats->requestedCapacity.reclaimable, scan::AggregateReclaimable::exact(7));
}

// A request of thousands of items is located by several threads first: the plan is the one a
// single pass gives (every identity read, repeats planned once), and the refusal named is that
// of the first refused item in path order, whichever thread located it.
TEST_F(CleanupPlanFactoryTest, ALargeRequestIsPlannedAndRefusedAsOnePassWould) {
    std::vector<scan::ScanItem> items;
    // Makes 30 folders, m0 to m29, with 100 files in each. Starting the file numbers at 1000 keeps
    // them at four digits, so text order and number order agree within a folder. Sizes run from 1
    // to 7 bytes, so mixing up the identities of neighbouring files would show.
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "root/m" + std::to_string(i / 100) + "/f" + std::to_string(1000 + i);
        m_dir.writeFile(name, std::string(static_cast<std::size_t>(1 + i % 7), 'x'));
        items.push_back(allowedItem(m_dir / name));
    }
    // One repeat makes 3001 items for 3000 files, and the two copies sit far apart in the request,
    // so merging has to work across the pieces that are located separately.
    items.push_back(items[10]);
    auto plan = prepare(request(items));
    ASSERT_TRUE(plan.ok()) << plan.error().errorDescription();
    ASSERT_EQ(plan->items.size(), 3000U);
    for (const PlannedCleanupItem& item : plan->items) {
        ASSERT_EQ(item.identity, readPlanIdentity(item.path).value()) << item.path;
    }

    // Refusals in two runs of the items: a link to outside, and (later in path order) a path
    // through a link to outside.
    m_dir.makeSymlink(m_dir / "outside", "root/m25/escape");
    items.push_back(allowedItem(m_dir / "root/m25/escape/secret"));
    m_dir.makeSymlink(m_dir / "outside/secret", "root/m12/link");
    items.push_back(allowedItem(m_dir / "root/m12/link"));
    // Both links are refused for the same reason, so the path tells which one was found first. The
    // m25 item was added earlier, but m12 sorts before m25 and must be the one named, or the
    // reported error would depend on thread timing.
    EXPECT_EQ(prepare(request(items)).error(), CleanupPlanError::outsideAllowedScope(m_dir / "root/m12/link"));
}

// Goes through the reasons for refusing a single item. The expected error kind and path matter as
// much as the refusal, because callers tell the cases apart by them.
TEST_F(CleanupPlanFactoryTest, ItemRefusals) {
    m_dir.makeSymlink(m_dir / "outside", "root/escape");
    m_dir.makeSymlink(m_dir / "outside/secret", "root/cache/link");
    // Two folders that differ just in letter case need a file system that tells case apart.
    m_dir.makeDir("root/Tool.app");
    m_dir.makeDir("root/Tool.APP");

    // Refused even though it repeats the path of an earlier, valid item.
    auto symlinkItem = allowedItem(m_dir / "root/cache/a.bin", DeletionMethod::Permanent, scan::ScanItemKind::SymbolicLink);
    EXPECT_EQ(prepare(request({allowedItem(m_dir / "root/cache/a.bin"), symlinkItem})).error(),
              CleanupPlanError::symbolicLink(m_dir / "root/cache/a.bin"));

    // The item allows permanent deletion and the request asks for the Trash. The two have to
    // agree; the factory does not switch from one method to the other.
    auto trashRequest = request({allowedItem(m_dir / "root/cache/a.bin", DeletionMethod::Permanent)});
    trashRequest.destination = CleanupDestination::Trash;
    EXPECT_EQ(prepare(trashRequest).error(), CleanupPlanError::invalidDestination());

    // An item is changed by taking its fields, editing them and building a new item. With its
    // disposition not evaluated it has no approved way of being deleted, which gives the same
    // error as a wrong destination.
    auto unevaluatedFields = allowedItem(m_dir / "root/cache/a.bin").fields();
    unevaluatedFields.deletionDisposition = scan::DeletionDisposition::notEvaluated();
    EXPECT_EQ(prepare(request({scan::ScanItem(unevaluatedFields)})).error(), CleanupPlanError::invalidDestination());

    EXPECT_EQ(prepare(request({allowedItem(m_dir / "outside/secret")})).error(),
              CleanupPlanError::outsideAllowedScope(m_dir / "outside/secret"));
    // As text this path lies below root, and only resolving the link named escape shows that it
    // ends up in outside. The error names the path as requested, not the place it leads to.
    EXPECT_EQ(prepare(request({allowedItem(m_dir / "root/escape/secret")})).error(),
              CleanupPlanError::outsideAllowedScope(m_dir / "root/escape/secret"));
    EXPECT_EQ(prepare(request({allowedItem(m_dir / "root/cache/gone")})).error(),
              CleanupPlanError::missingIdentity(m_dir / "root/cache/gone"));
    EXPECT_EQ(prepare(request({allowedItem(m_dir / "root/cache/link")})).error(),
              CleanupPlanError::outsideAllowedScope(m_dir / "root/cache/link"));

    // Both are passed in as plain folders. The planned kind is worked out again: the name ending
    // in .app becomes an application package and .APP stays a folder. Capital A sorts before small
    // a in byte order, which fixes the indices below.
    auto app = prepare(request({allowedItem(m_dir / "root/Tool.app", DeletionMethod::Permanent, scan::ScanItemKind::Directory),
                                allowedItem(m_dir / "root/Tool.APP", DeletionMethod::Permanent, scan::ScanItemKind::Directory)}));
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app->items[0].identity.kind, scan::ScanItemKind::Directory);            // Tool.APP sorts first
    EXPECT_EQ(app->items[1].identity.kind, scan::ScanItemKind::ApplicationPackage);  // Tool.app

    // A path that is not valid UTF-8 cannot be sealed and is refused with a clear reason.
    const std::string badName = m_dir / "root/cache/bad\xff";
    // The file really exists under this name, so the refusal cannot be put down to a missing file.
    // The byte 0xFF does not occur in valid UTF-8, and the plan is sealed over JSON text, which
    // must be valid.
    m_dir.writeFile("root/cache/bad\xff", "x");
    auto invalid = prepare(request({allowedItem(badName)}));
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().kind(), CleanupPlanError::Kind::Encoding);
}

// Nothing named inside the home is planned where a link below the home leads out of it, whatever
// root the caller gives (a root below such a link included); a link inside the home that stays
// inside is fine, and a link planned as itself is checked where it lies.
TEST_F(CleanupPlanFactoryTest, APathLeavingTheHomeThroughALinkIsNeverPlanned) {
    // Three links are set up: hicolor leads out of the home to a folder, inside stays in the home,
    // and tool-link points to a file outside.
    m_dir.writeFile("outside/apps/icon.png", "someone else's");
    m_dir.writeFile("home/real/own.txt", "mine");
    m_dir.makeDir("home/icons");
    m_dir.makeSymlink(m_dir / "outside", "home/icons/hicolor");
    m_dir.makeSymlink(m_dir / "home/real", "home/inside");
    m_dir.makeSymlink(m_dir / "outside/secret", "home/tool-link");
    // An empty refusal means the plan is expected to succeed. The last field records what the
    // policy says by itself, as the factory can be stricter than the policy.
    struct Case {
        std::string item;
        std::string root;
        scan::ScanItemKind kind;
        bool linksAsLinks;
        std::optional<CleanupPlanError::Kind> refusal;
        bool policyAccepts = false;  // the policy alone lets the path through
    };
    const std::string home = m_dir / "home";
    // The first two rows name the same file with a root below the link and a root above it;
    // choosing the deeper root must not hide that the link was crossed. The last two differ just
    // in linksAsLinks: followed, tool-link leads outside and is refused, while taken as the item
    // itself it lies in the home and may be planned.
    const Case cases[] = {
        {home + "/icons/hicolor/apps/icon.png", home + "/icons/hicolor/apps", scan::ScanItemKind::File, false,
         CleanupPlanError::Kind::SymbolicLink},
        {home + "/icons/hicolor/apps/icon.png", home, scan::ScanItemKind::File, false, CleanupPlanError::Kind::SymbolicLink},
        // Through a link that stays in the home: the policy lets it through, but the removal
        // follows no link below its root, so the plan refuses it as the removal would.
        {home + "/inside/own.txt", home, scan::ScanItemKind::File, false, CleanupPlanError::Kind::SymbolicLink, true},
        {home + "/tool-link", home, scan::ScanItemKind::SymbolicLink, false, CleanupPlanError::Kind::SymbolicLink},
        {home + "/tool-link", home, scan::ScanItemKind::SymbolicLink, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        auto r = request({allowedItem(c.item, DeletionMethod::Permanent, c.kind)});
        r.allowedRoots = {c.root};
        r.linksAsLinks = c.linksAsLinks;
        const auto plan = prepare(r);
        if (c.refusal) {
            ASSERT_FALSE(plan.ok()) << c.item << " under " << c.root;
            EXPECT_EQ(plan.error().kind(), *c.refusal) << c.item << " under " << c.root;
        } else {
            ASSERT_TRUE(plan.ok()) << c.item << ": " << plan.error().errorDescription();
            // The planned kind must still be a link. If it had been followed, the plan would
            // describe the file outside.
            EXPECT_EQ(plan->items.front().identity.kind, c.kind) << c.item;
        }
        // Asks the policy directly with the same item and root, to show which of the two layers
        // refuses. For inside/own.txt the policy accepts and the plan still fails. The final-link
        // mode has to match linksAsLinks, or the two answers would be about different objects.
        const auto checked = m_policy.validate(c.item, allowedItem(c.item).source(), {c.root},
                                               c.linksAsLinks ? CleanupPlanPolicy::FinalLink::IsTheItem
                                                              : CleanupPlanPolicy::FinalLink::Followed);
        EXPECT_EQ(checked.ok(), c.policyAccepts) << c.item;
    }
    EXPECT_EQ(sorvi::testing::readFileText(m_dir / "outside/apps/icon.png"), "someone else's");
}

// A sealed plan passes its check without being hashed again only while every field is exactly
// as sealed; any change found in a copy, even one equality alone would miss, is tampering.
TEST_F(CleanupPlanFactoryTest, ASealedPlanChangedAfterwardsIsTampered) {
    auto r = request({allowedItem(m_dir / "root/cache/a.bin"), allowedItem(m_dir / "root/cache/b.bin")});
    // A creation time of exactly zero is needed for the change to -0.0 below, which compares equal
    // to 0.0 but has another sign bit and is written differently.
    r.now = PlanTime{0.0};
    const auto sealed = prepare(r);
    ASSERT_TRUE(sealed.ok());
    const CleanupPlan copy = sealed.value();
    EXPECT_TRUE(copy.validateDigest().ok());
    // The changes touch an item's path, an identity, the roots, a time and the digest itself. The
    // last one picks 1 when the first digit is 0 and 0 otherwise, so the digest is sure to differ.
    const std::function<void(CleanupPlan&)> changes[] = {
        [](CleanupPlan& p) { p.items[1].path = p.items[0].path; },
        [](CleanupPlan& p) { p.items[0].identity.logicalSize += 1; },
        [](CleanupPlan& p) { p.allowedRoots.push_back("/tmp"); },
        [](CleanupPlan& p) { p.createdAt.milliseconds = -0.0; },  // equal to 0, written differently
        [](CleanupPlan& p) { p.digest[0] = p.digest[0] == '0' ? '1' : '0'; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Starts again from the sealed plan, so each change is judged alone and cannot be hidden
        // by an earlier one.
        CleanupPlan changed = sealed.value();
        changes[i](changed);
        EXPECT_EQ(changed.validateDigest().error(), CleanupPlanError::tampered()) << "change " << i;
    }
}

// A sealed plan is stored around the bytes its seal was taken over: the file holds byte for
// byte what the plan's JSON tree writes, and its digest is the tree payload's. A plan changed
// after sealing (and sealed again by hand) is written from its own fields.
TEST_F(CleanupPlanFactoryTest, ASealedPlanIsStoredAsItsJsonTreeWritesIt) {
    // Names that are hard to write as JSON: characters beyond ASCII, a quote and a backslash,
    // control characters, and an e followed by a separate accent. The last must keep its two code
    // points, because joining them would change the bytes of the path.
    const std::string names[] = {"清理 é.bin", "quote\"back\\slash.bin", "tab\tline\n.bin", "e\xCC\x81 decomposed"};
    std::vector<scan::ScanItem> items;
    for (const std::string& name : names) {
        m_dir.writeFile("root/cache/" + name, name);
        items.push_back(allowedItem(m_dir / ("root/cache/" + name)));
    }
    auto r = request(items);
    r.pluginID = "plugin.smart";
    // A time with a fraction of a millisecond checks that both ways of writing the plan print
    // numbers alike.
    r.now = PlanTime{1765650000123.4567};
    const auto sealed = prepare(r);
    ASSERT_TRUE(sealed.ok()) << sealed.error().errorDescription();
    // Builds the expected file text the slow way, from a JSON tree of the whole record in the
    // Prepared state, to compare with what the store writes.
    auto treeRecord = [](const CleanupPlan& plan) {
        return platform::json::writeCanonical(toJson(CleanupPlanRecord{plan, CleanupPlanState::Prepared, std::nullopt,
                                                                       std::nullopt}))
            .value();
    };
    nlohmann::json payloadTree = toJson(sealed.value());
    // The digest cannot cover itself, so it is taken out before hashing. What remains is written
    // in canonical form and hashed with SHA-256.
    payloadTree.erase("digest");
    EXPECT_EQ(sealed->digest, platform::sha256Hex(platform::json::writeCanonical(payloadTree).value()));

    CleanupPlan changed = sealed.value();
    // The store names files after the id, so the changed plan needs its own to get a separate
    // file.
    changed.id = CleanupPlanID("9a1d3c4b-0000-4000-8000-000000000021");
    changed.items.pop_back();
    // Has to come after the other edits, since the digest covers the id and the items. The seal is
    // then valid again, but bytes kept from the first sealing would no longer fit, so storing
    // those would bring back the removed item.
    changed.digest = CleanupPlanDigest::compute(changed).value();
    const CleanupPlanStore store(m_dir / "plans");
    // Both plans must give the same result from outside: the file equals the tree's text, and
    // loading it returns an equal plan.
    for (const CleanupPlan& plan : {sealed.value(), changed}) {
        ASSERT_TRUE(store.insert(plan).ok());
        const std::string path = store.rootPath() + "/" + plan.id.rawValue() + ".json";
        EXPECT_EQ(platform::readFileLimited(path, 1 << 20).value(), treeRecord(plan));
        auto loaded = store.load(plan.id);
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(loaded->plan, plan);
    }
}

// Between scan and plan a path may come to hold another file. The scanned identity is compared
// with the one on disk, and a mismatch refuses the item instead of planning whatever is there now.
TEST_F(CleanupPlanFactoryTest, AScannedIdentityThatNoLongerMatchesIsRefused) {
    auto fields = allowedItem(m_dir / "root/cache/a.bin").fields();
    const auto stamp = platform::SafeFs::statPath(m_dir / "root/cache/a.bin").value();
    fields.objectIdentity = scan::objectIdentityOf(stamp, m_dir / "root/cache/a.bin", std::nullopt);
    EXPECT_TRUE(prepare(request({scan::ScanItem(fields)})).ok());
    // Raising the inode by one stands for another file at the same path, with the rest of the
    // identity left as it was.
    fields.objectIdentity->fileIdentity = scan::FileIdentity{stamp.device, stamp.inode + 1};
    EXPECT_EQ(prepare(request({scan::ScanItem(fields)})).error(),
              CleanupPlanError::identityConflict(m_dir / "root/cache/a.bin"));
    // Device and inode alone, even the right ones, confirm nothing.
    fields.objectIdentity.reset();
    fields.fileIdentity = scan::FileIdentity{stamp.device, stamp.inode};
    EXPECT_EQ(prepare(request({scan::ScanItem(fields)})).error(),
              CleanupPlanError::identityConflict(m_dir / "root/cache/a.bin"));
}

// The factory tells every item it refuses on its own, each with its own error, and not only the
// first one prepare stops at; a failure that is the whole request's ends the pass.
TEST_F(CleanupPlanFactoryTest, EveryItemItRefusesOnItsOwnIsTold) {
    for (const char* name : {"c.bin", "d.bin", "e.bin"}) m_dir.writeFile(std::string("root/cache/") + name, name);
    std::vector<scan::ScanItem> items;
    // The order is mixed on purpose. An item's index is its place in this list, e 0, a 1, d 2, b
    // 3, c 4, so indices cannot be mistaken for places in path order.
    for (const char* name : {"e.bin", "a.bin", "d.bin", "b.bin", "c.bin"}) {
        auto fields = allowedItem(m_dir / (std::string("root/cache/") + name)).fields();
        const auto stamp = platform::SafeFs::statPath(fields.path).value();
        // The identity is recorded now, while the files are untouched. The rewrites further down
        // are noticed because they no longer match it.
        fields.objectIdentity = scan::objectIdentityOf(stamp, fields.path, std::nullopt);
        items.emplace_back(std::move(fields));
    }
    const FakeProtection blocksE(false, m_dir / "root/cache/e.bin");
    auto r = request(items);
    r.protection = &blocksE;
    // With the files unchanged, e.bin is the sole refusal, and it comes from the protection list.
    // Its index 0 is its place in the request although it sorts last.
    const auto before = CleanupPlanFactory::refusedItems(r, m_policy);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].index, 0u);
    r.protection = nullptr;
    EXPECT_TRUE(CleanupPlanFactory::refusedItems(r, m_policy).empty());
    r.protection = &blocksE;
    // Another program rewrites two files in place and removes a third.
    m_dir.writeFile("root/cache/a.bin", "rewritten, longer than before");
    m_dir.writeFile("root/cache/c.bin", "rewritten, longer than before");
    ASSERT_EQ(::unlink((m_dir / "root/cache/d.bin").c_str()), 0);

    // Preparing stops at the first refusal in path order, so it names a.bin although e.bin comes
    // first in the request.
    EXPECT_EQ(prepare(r).error(), CleanupPlanError::identityConflict(m_dir / "root/cache/a.bin"));
    const auto refused = CleanupPlanFactory::refusedItems(r, m_policy);
    std::vector<std::pair<std::size_t, CleanupPlanError>> told;
    for (const auto& item : refused) told.emplace_back(item.index, item.error);
    // The list is in path order, a, c, d, e, while the numbers point back into the request: 1, 4,
    // 2, 0. A caller can use them to drop the refused items.
    EXPECT_EQ(told, (std::vector<std::pair<std::size_t, CleanupPlanError>>{
                        {1, CleanupPlanError::identityConflict(m_dir / "root/cache/a.bin")},
                        {4, CleanupPlanError::identityConflict(m_dir / "root/cache/c.bin")},
                        {2, CleanupPlanError::missingIdentity(m_dir / "root/cache/d.bin")},
                        {0, CleanupPlanError::onProtectionList(m_dir / "root/cache/e.bin")}}));
    // Without them the rest is planned.
    r.items = {items[3]};
    EXPECT_TRUE(prepare(r).ok());

    // The full set of items is put back, with three of them still changed or gone on disk. An
    // unreadable list concerns the request as a whole, so the result is empty; an empty result
    // therefore does not prove that prepare would succeed.
    const FakeProtection unreadable(true, "");
    r.items = items;
    r.protection = &unreadable;
    EXPECT_TRUE(CleanupPlanFactory::refusedItems(r, m_policy).empty()) << "the request's own failure tells no item";
}

TEST_F(CleanupPlanFactoryTest, ValidityIsAtLeastOneSecondAndInfinityCannotBeSealed) {
    // Zero, a negative number and NaN all end up at one second, which is 1000 milliseconds. NaN
    // needs care because comparing it with a number is false either way, so a limit written the
    // wrong way round would let it through.
    for (double validity : {0.0, -5.0, std::nan("")}) {
        auto r = request({allowedItem(m_dir / "root/cache/a.bin")});
        r.expiresAfter = validity;
        auto plan = prepare(r);
        ASSERT_TRUE(plan.ok());
        EXPECT_EQ(plan->expiresAt.milliseconds, r.now.milliseconds + 1000.0) << validity;
    }
    auto r = request({allowedItem(m_dir / "root/cache/a.bin")});
    // Infinity passes the lower limit, but JSON has no way to write it. The failure thus shows up
    // as an encoding error when the plan is sealed.
    r.expiresAfter = std::numeric_limits<double>::infinity();
    auto plan = prepare(r);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().kind(), CleanupPlanError::Kind::Encoding);
}

// A list that cannot be read refuses the request, since treating it as empty would drop the user's
// protection without notice.
TEST_F(CleanupPlanFactoryTest, ConsultsTheProtectionList) {
    const FakeProtection unreadable(true, "");
    const FakeProtection blocksA(false, m_dir / "root/cache/a.bin");
    auto r = request({allowedItem(m_dir / "root/cache/a.bin"), allowedItem(m_dir / "root/cache/b.bin")});
    // The request holds a plain pointer, so the list object has to outlive the calls that use it.
    // Here both lists are locals of the test.
    r.protection = &unreadable;
    EXPECT_EQ(prepare(r).error(), CleanupPlanError::protectionListUnreadable());
    r.protection = &blocksA;
    // One listed item refuses the plan as a whole; it is not quietly left out. Once a.bin is taken
    // from the request, b.bin can be planned under the same list.
    EXPECT_EQ(prepare(r).error(), CleanupPlanError::onProtectionList(m_dir / "root/cache/a.bin"));
    r.items = {allowedItem(m_dir / "root/cache/b.bin")};
    EXPECT_TRUE(prepare(r).ok());
}

// The stamp is filled in by hand, because a real file cannot easily be given such values.
TEST(CleanupPlanIdentityTest, ModificationTimeThatOverflowsIsZeroAndNegativeSizeIsZero) {
    platform::FileStamp stamp;
    stamp.kind = platform::FileKind::Regular;
    stamp.size = -4;
    // About 9.2e15 seconds, which still fits the field. Multiplied by a billion it would be about
    // 9.2e24, far beyond the limit of about 9.2e18 for 64 bits. Signed overflow is undefined in
    // C++, so it has to be caught before multiplying, and the 5 nanoseconds are dropped as well.
    stamp.modifiedSeconds = std::numeric_limits<std::int64_t>::max() / 1000;
    stamp.modifiedNanoseconds = 5;
    const auto identity = planIdentityFromStamp(stamp, "/x");
    EXPECT_EQ(identity.logicalSize, 0);
    EXPECT_EQ(identity.modifiedAtNanoseconds, 0);
    // An ordinary time on the same stamp shows that zero is kept for the overflow: 2 seconds and 5
    // nanoseconds are joined exactly.
    stamp.modifiedSeconds = 2;
    EXPECT_EQ(planIdentityFromStamp(stamp, "/x").modifiedAtNanoseconds, 2'000'000'005);
}

}  // namespace
}  // namespace sorvi::cleanup
