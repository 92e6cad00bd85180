#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/previews/ProjectCleanupGrouping.h"
#include "plugins/project-cleanup/ProjectCleanupList.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"
#include "plugins/project-cleanup/tools/ProjectCleanupSamples.h"
#include "ui-kit/rules/CapacityTexts.h"

namespace sorvi::projectcleanup {
namespace {

using previews::PurgePreviewEntry;
using previews::PurgePreviewReport;
using previews::PurgeProjectGroup;
using Role = ProjectCleanupList::Role;

int roleOf(Role role) { return static_cast<int>(role); }

PurgePreviewReport projects(int count) { return samples::manyProjects("/p", count); }

std::string project(int i) { return samples::manyProjectsFolder("/p", i); }

// What the list tells its views, counted from the moment it is made.
struct Views {
    explicit Views(ProjectCleanupList& list)
        : changed(&list, &ProjectCleanupList::dataChanged),
          reset(&list, &ProjectCleanupList::modelReset),
          removed(&list, &ProjectCleanupList::rowsRemoved),
          inserted(&list, &ProjectCleanupList::rowsInserted),
          moved(&list, &ProjectCleanupList::layoutChanged),
          selection(&list, &ProjectCleanupList::selectionChanged) {}

    void clear() {
        for (QSignalSpy* spy : {&changed, &reset, &removed, &inserted, &moved, &selection}) spy->clear();
    }
    // The rows each dataChanged covered, first and last.
    [[nodiscard]] std::vector<std::pair<int, int>> changedRows() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& call : changed) out.emplace_back(call[0].toModelIndex().row(), call[1].toModelIndex().row());
        return out;
    }

    QSignalSpy changed, reset, removed, inserted, moved, selection;
};

constexpr int kProjects = 1500;  // 4,500 rows

class ProjectCleanupListTest : public ::testing::Test {
protected:
    void SetUp() override { list.show(PurgeProjectGroup::grouping(projects(kProjects), {})); }

    [[nodiscard]] QVariant at(int row, Role role) const { return list.data(list.index(row), roleOf(role)); }

    ProjectCleanupList list;
};

TEST_F(ProjectCleanupListTest, TickingOneOfThousandsOfRowsUpdatesThatRowAndItsHeaderAlone) {
    ASSERT_EQ(list.rowCount(), 3 * kProjects);
    Views views(list);
    const int row = list.rowOfPath(QString::fromStdString(project(742) + "/node_modules"));
    ASSERT_EQ(row, 3 * 742 + 1);

    list.toggle(QString::fromStdString(project(742) + "/node_modules"));
    ASSERT_EQ(views.changed.count(), 2);
    EXPECT_EQ(views.changedRows(), (std::vector<std::pair<int, int>>{{row, row}, {row - 1, row - 1}}));
    EXPECT_EQ(views.changed[0][2].value<QList<int>>(), QList<int>{roleOf(Role::Selected)});
    EXPECT_EQ(views.changed[1][2].value<QList<int>>(), (QList<int>{roleOf(Role::Selection), roleOf(Role::SelectionValue)}));
    EXPECT_EQ(views.selection.count(), 1);
    EXPECT_EQ(views.reset.count() + views.removed.count() + views.inserted.count() + views.moved.count(), 0);
    EXPECT_TRUE(at(row, Role::Selected).toBool());
    EXPECT_EQ(at(row - 1, Role::Selection).toString(), "some");
    EXPECT_EQ(at(row - 1, Role::SelectionValue).toString(), "Partly selected");
    EXPECT_EQ(list.selectedCount(), 1);

    // A project's toggle: its ticked entry (one run) and its header; unticking it again the same.
    views.clear();
    list.toggleProject(QString::fromStdString(project(742)));
    EXPECT_EQ(views.changedRows(), (std::vector<std::pair<int, int>>{{row, row}, {row - 1, row - 1}}));
    EXPECT_EQ(list.selectedCount(), 0);
    views.clear();
    list.toggle(QString::fromStdString(project(742) + "/dist"));
    list.toggle(QString::fromStdString(project(742) + "/dist"));
    EXPECT_EQ(views.changed.count(), 4);
    EXPECT_EQ(views.selection.count(), 2);

    // Select All changes each project's rows once: at most one run and one header per project.
    views.clear();
    list.selectAll();
    EXPECT_EQ(list.selectedCount(), kProjects);
    EXPECT_EQ(views.changed.count(), 2 * kProjects);
    for (const auto& [first, last] : views.changedRows()) EXPECT_LE(last - first, 1);
    EXPECT_EQ(views.selection.count(), 1);
    EXPECT_EQ(views.reset.count(), 0);
    EXPECT_EQ(list.selectionDetail(), "Disk usage 4.5 MB, estimated reclaimable 4.5 MB");

    // Asking what the selection means is answered from what was kept, not by new signals.
    views.clear();
    (void)list.selectionDetail();
    (void)list.batchMessage();
    EXPECT_EQ(views.changed.count() + views.selection.count(), 0);
}

TEST_F(ProjectCleanupListTest, RemovedEntriesLeaveAsRowsAndTheDatesUpdateTheRowsInPlace) {
    const std::string kept = project(10) + "/node_modules";
    const std::string gone = project(11) + "/node_modules";
    list.setSelectedPaths({QString::fromStdString(kept), QString::fromStdString(gone)});
    Views views(list);

    // The whole of projects 11 and 12 went to the Trash: their six rows go at once, and nothing
    // is reset.
    const std::set<std::string> trashed{gone, project(11) + "/dist", project(12) + "/node_modules", project(12) + "/dist"};
    list.show(PurgeProjectGroup::grouping(projects(kProjects).removing(trashed), {}));
    EXPECT_EQ(views.reset.count(), 0);
    ASSERT_EQ(views.removed.count(), 1);
    EXPECT_EQ(views.removed[0][1].toInt(), 33);
    EXPECT_EQ(views.removed[0][2].toInt(), 38);
    EXPECT_EQ(list.rowCount(), 3 * kProjects - 6);
    EXPECT_EQ(list.selectedPathList(), QStringList{QString::fromStdString(kept)});
    EXPECT_EQ(at(33, Role::Path).toString(), QString::fromStdString(project(13)));
    EXPECT_EQ(list.rowOfPath(QString::fromStdString(project(13) + "/dist")), 35);
    EXPECT_EQ(list.rowOfPath(QString::fromStdString(gone)), -1);

    // The projects' dates: the headers' texts change in place.
    views.clear();
    const auto lastWeek = std::chrono::system_clock::now() - std::chrono::hours(24 * 7 + 1);
    const auto dated = PurgeProjectGroup::grouping(projects(kProjects).removing(trashed),
                                                   [&](const std::string&) { return std::optional(lastWeek); });
    list.setDates(dated);
    EXPECT_EQ(views.reset.count() + views.removed.count() + views.inserted.count(), 0);
    EXPECT_EQ(views.changedRows(), (std::vector<std::pair<int, int>>{{0, list.rowCount() - 1}}));
    EXPECT_EQ(at(0, Role::IdleText).toString(), "Unchanged for 7 days");
    EXPECT_EQ(list.selectedPathList(), QStringList{QString::fromStdString(kept)});
    // A new preview of the very same rows updates them in place as well.
    views.clear();
    list.show(PurgeProjectGroup::grouping(projects(kProjects).removing(trashed), {}));
    EXPECT_EQ(views.reset.count() + views.removed.count() + views.inserted.count(), 0);
    EXPECT_EQ(views.changedRows(), (std::vector<std::pair<int, int>>{{0, list.rowCount() - 1}}));
    EXPECT_EQ(at(0, Role::IdleText).toString(), "");

    // A report whose projects come in another order is a new list.
    views.clear();
    list.show(PurgeProjectGroup::grouping(projects(kProjects).removing({project(5) + "/node_modules"}), {}));
    EXPECT_EQ(views.reset.count(), 1);
    EXPECT_EQ(views.removed.count(), 0);
    EXPECT_EQ(list.selectedPathList(), QStringList{QString::fromStdString(kept)});
    EXPECT_EQ(at(list.rowCount() - 2, Role::Path).toString(), QString::fromStdString(project(5)));
}

// The rows as a view reads them: a project's header as "project <path>", an entry as its path.
std::vector<QString> rowsRead(const ProjectCleanupList& list) {
    std::vector<QString> out;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex at = list.index(row);
        const QString path = list.data(at, roleOf(Role::Path)).toString();
        out.push_back(list.data(at, roleOf(Role::IsProject)).toBool() ? QStringLiteral("project ") + path : path);
    }
    return out;
}

std::string modules(int i) { return project(i) + "/node_modules"; }
std::string dist(int i) { return project(i) + "/dist"; }

// `count` projects like projects(count), each much larger than the next, so that whatever leaves
// them, they keep their order.
PurgePreviewReport shrinkingProjects(int count) {
    std::vector<PurgePreviewEntry> entries;
    std::int64_t unit = 1;
    for (int i = 0; i < count; ++i) unit *= 16;
    for (int i = 0; i < count; ++i, unit /= 16) {
        entries.push_back(samples::sampleEntry(modules(i), 3 * unit));
        entries.push_back(samples::sampleEntry(dist(i), 2 * unit));
    }
    return PurgePreviewReport::make("/p", std::move(entries), std::chrono::system_clock::now(), true);
}

// Entries that went to the Trash leave as one removal per run of neighbouring rows. A view that
// follows the removals one by one reads, after each, the rows it expects (the rows after the
// runs announced so far are read past them), and ends with the rows, the selection, the
// headers' marks and the keyboard's order of a list shown the new report at once. Six projects:
// project i has its header at row 3i, its dependency folder at 3i + 1, its build folder at 3i + 2.
TEST(ProjectCleanupListRemoval, RowsLeaveAsOneRemovalPerRunAndReadRightWhileTheyGo) {
    struct Case {
        const char* name;
        std::set<std::string> removed;
        int runs;
    };
    const std::vector<Case> cases{
        {"one project whole", {modules(2), dist(2)}, 1},
        {"scattered entries", {modules(0), modules(2), modules(3), modules(5)}, 4},
        {"the first rows", {modules(0), dist(0)}, 1},
        {"the last rows", {modules(5), dist(5)}, 1},
        {"first, middle and last", {modules(0), dist(0), dist(3), modules(5), dist(5)}, 3},
        {"neighbouring projects and a lone entry", {modules(1), dist(1), modules(2), dist(2), dist(4)}, 2},
        {"every dependency folder", {modules(0), modules(1), modules(2), modules(3), modules(4), modules(5)}, 6},
        {"everything", {modules(0), dist(0), modules(1), dist(1), modules(2), dist(2), modules(3), dist(3),
                        modules(4), dist(4), modules(5), dist(5)}, 1},
    };
    const QStringList ticked{QString::fromStdString(modules(0)), QString::fromStdString(modules(1)),
                             QString::fromStdString(dist(3)), QString::fromStdString(modules(4))};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ProjectCleanupList list;
        list.show(PurgeProjectGroup::grouping(shrinkingProjects(6), {}));
        list.setSelectedPaths(ticked);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        std::vector<QString> mirror = rowsRead(list);
        int removals = 0;
        QObject::connect(&list, &ProjectCleanupList::rowsAboutToBeRemoved, [&](const QModelIndex&, int first, int last) {
            // The run about to go is read where it is announced, and it is what was removed.
            for (int row = first; row <= last; ++row) {
                const QString path = list.data(list.index(row), roleOf(Role::Path)).toString();
                EXPECT_TRUE(mirror[static_cast<std::size_t>(row)].endsWith(path)) << path.toStdString();
                if (!list.data(list.index(row), roleOf(Role::IsProject)).toBool()) {
                    EXPECT_TRUE(test.removed.contains(path.toStdString())) << path.toStdString();
                }
            }
        });
        QObject::connect(&list, &ProjectCleanupList::rowsRemoved, [&](const QModelIndex&, int first, int last) {
            ++removals;
            mirror.erase(mirror.begin() + first, mirror.begin() + last + 1);
            EXPECT_EQ(rowsRead(list), mirror);
        });
        QSignalSpy reset(&list, &ProjectCleanupList::modelReset);

        const auto left = shrinkingProjects(6).removing(test.removed);
        list.show(PurgeProjectGroup::grouping(left, {}));
        EXPECT_EQ(removals, test.runs);
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(rowsRead(list), mirror);

        ProjectCleanupList fresh;
        fresh.show(PurgeProjectGroup::grouping(left, {}));
        fresh.setSelectedPaths(ticked);
        EXPECT_EQ(rowsRead(list), rowsRead(fresh));
        EXPECT_EQ(list.rowsJson(), fresh.rowsJson());
        EXPECT_EQ(list.selectedPathList(), fresh.selectedPathList());
        EXPECT_EQ(list.selectedCount(), fresh.selectedCount());
        EXPECT_EQ(list.displayPaths(), fresh.displayPaths());
        for (const QString& path : fresh.displayPaths()) EXPECT_EQ(list.rowOfPath(path), fresh.rowOfPath(path));
        // Ticking goes on from there.
        list.selectAll();
        fresh.selectAll();
        EXPECT_EQ(list.rowsJson(), fresh.rowsJson());
    }
}

// A report's rows are laid out beside its scan, off the main thread, and shown whole: the list
// then reads as one that laid them out itself, and a newer report shown after it replaces it
// whole.
TEST(ProjectCleanupListRemoval, RowsLaidOutOnAnotherThreadShowAsRowsLaidOutHere) {
    ProjectCleanupRows laidOut;
    std::thread([&] { laidOut = ProjectCleanupRows(PurgeProjectGroup::grouping(projects(kProjects), {})); }).join();
    ASSERT_EQ(laidOut.size(), static_cast<std::size_t>(3 * kProjects));
    ProjectCleanupList list;
    list.show(std::move(laidOut));
    ProjectCleanupList here;
    here.show(PurgeProjectGroup::grouping(projects(kProjects), {}));
    EXPECT_EQ(list.rowsJson(), here.rowsJson());
    EXPECT_EQ(list.rowOfPath(QString::fromStdString(modules(742))), 3 * 742 + 1);
    list.toggle(QString::fromStdString(modules(742)));
    EXPECT_EQ(list.selectedPathList(), QStringList{QString::fromStdString(modules(742))});

    // Another preview's rows, laid out while these were shown: only the newer ones are shown,
    // and the selection keeps what they still hold.
    ProjectCleanupRows newer;
    std::thread([&] {
        newer = ProjectCleanupRows(PurgeProjectGroup::grouping(samples::manyProjects("/q", 3), {}));
    }).join();
    list.show(std::move(newer));
    EXPECT_EQ(rowsRead(list).front(),
              QStringLiteral("project ") + QString::fromStdString(samples::manyProjectsFolder("/q", 0)));
    EXPECT_EQ(list.rowCount(), 9);
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_EQ(list.rowOfPath(QString::fromStdString(modules(742))), -1);
}

// Two projects' dependency folders that hold one file twice (a hard link in each): ticked
// together the file counts once and is freed, ticked alone it is only a bound.
TEST_F(ProjectCleanupListTest, EntriesThatShareAFileAreSummedAsOneSet) {
    const auto linked = [](const std::string& path) {
        scan::ScanItem one = samples::sampleFile(path, 5000);
        scan::ScanItemFields fields = one.fields();
        fields.fileIdentity = scan::FileIdentity{1, 77};
        fields.hardLinkCount = 2;
        fields.reclaimableBytes = scan::ReclaimableBytes::shared(5000, scan::SharedAllocationReason::hardLinks(2));
        return scan::ScanItem(std::move(fields));
    };
    const auto entry = [&](const std::string& folder) {
        return PurgePreviewEntry::make(folder + "#id", "node_modules", folder, "node_modules", 5000, 1, 0,
                                       std::vector<scan::ScanItem>{linked(folder + "/pkg.js")}, true);
    };
    list.show(PurgeProjectGroup::grouping(
        PurgePreviewReport::make("/p", {entry("/p/a/node_modules"), entry("/p/b/node_modules")}, std::chrono::system_clock::now(), true),
        {}));
    list.toggle(QStringLiteral("/p/a/node_modules"));
    EXPECT_EQ(list.selectionDetail().toStdString(), "Disk usage 5 KB, at most 5 KB reclaimable");
    list.toggle(QStringLiteral("/p/b/node_modules"));
    EXPECT_EQ(list.selectionDetail().toStdString(), "Disk usage 5 KB, estimated reclaimable 5 KB");
}

// The selection's figures come from sums kept per entry, with the items entries share summed
// at selection time: for every selection of entries that share hard-linked files (all of a
// file's links in the selection or some), one path (written in two forms, and through it an
// object), with files of unknown size, unidentified files and blocked ones, the texts are those
// of the aggregate of every item the selected entries counted.
TEST(ProjectCleanupListSelection, FiguresOfEverySelectionAreThoseOfItsCountedItems) {
    const auto file = [](const std::string& path, std::int64_t bytes, const auto&... change) {
        scan::ScanItemFields fields = samples::sampleFile(path, bytes).fields();
        (change(fields), ...);
        return scan::ScanItem(std::move(fields));
    };
    const auto linkOf = [](std::uint64_t inode, std::uint64_t links) {
        return [=](scan::ScanItemFields& fields) {
            fields.fileIdentity = scan::FileIdentity{1, inode};
            fields.hardLinkCount = links;
            fields.reclaimableBytes =
                scan::ReclaimableBytes::shared(*fields.allocatedBytes.bytes(), scan::SharedAllocationReason::hardLinks(links));
        };
    };
    const auto objectOf = [](std::uint64_t inode) {
        return [=](scan::ScanItemFields& fields) { fields.fileIdentity = scan::FileIdentity{1, inode}; };
    };
    const auto unknownSize = [](scan::ScanItemFields& fields) {
        fields.allocatedBytes = scan::ByteMeasurement::unavailable();
        fields.reclaimableBytes = scan::ReclaimableBytes::unavailable();
    };
    const auto estimated = [](scan::ScanItemFields& fields) {
        fields.logicalBytes = scan::ByteMeasurement::estimated(700);
        fields.allocatedBytes = scan::ByteMeasurement::estimated(800);
        fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(800);
    };
    const auto unidentified = [](scan::ScanItemFields& fields) { fields.fileIdentity.reset(); };
    const auto blocked = [](scan::ScanItemFields& fields) {
        fields.deletionDisposition = scan::DeletionDisposition::blocked(scan::NonDeletableRationale::UnstableIdentity);
    };
    const auto entry = [](const std::string& folder, std::vector<scan::ScanItem> items) {
        const std::string name = folder.substr(folder.rfind('/') + 1);
        return PurgePreviewEntry::make(folder + "#id", name, folder, name, 1000, 1, 0, std::move(items), true);
    };
    // One file with three links in a, b and c; one with two links in b and c; one path counted
    // by e and f (f writes it in another form), whose object f also counts under another name;
    // d counts one name of two objects (a file replaced while it was read), one of them linked
    // from g, and a blocked name of a file that g counts under another name at another size.
    const std::vector<PurgePreviewEntry> entries{
        entry("/p/a/node_modules", {file("/p/a/node_modules/x", 4096), file("/p/a/node_modules/h", 40960, linkOf(900, 3))}),
        entry("/p/b/node_modules", {file("/p/b/node_modules/h", 40960, linkOf(900, 3)),
                                    file("/p/b/node_modules/k", 8192, linkOf(901, 2)), file("/p/b/node_modules/u", 100, unknownSize)}),
        entry("/p/c/node_modules", {file("/p/c/node_modules/h", 40960, linkOf(900, 3)),
                                    file("/p/c/node_modules/k", 8192, linkOf(901, 2)), file("/p/c/node_modules/y", 12288),
                                    file("/p/c/node_modules/n", 300, unidentified)}),
        entry("/p/d/node_modules", {file("/p/d/node_modules/z", 1 << 20),
                                    file("/p/d/node_modules/m", 4096, linkOf(960, 2)), file("/p/d/node_modules/m", 4096, linkOf(961, 2)),
                                    file("/p/d/node_modules/s", 4096, linkOf(970, 2), blocked)}),
        entry("/p/e/target", {file("/p/e/target/debug/o", 2048, objectOf(950)), file("/p/e/target/e", 512, estimated)}),
        entry("/p/e/target/debug", {file("/p/e/target//debug/./o", 2048, objectOf(951)),
                                    file("/p/e/target/debug/o2", 2048, objectOf(951)), file("/p/e/target/debug/w", 64, blocked)}),
        entry("/p/g/dist", {file("/p/g/dist/app.js", 65536), file("/p/g/dist/m", 4096, linkOf(960, 2)),
                            file("/p/g/dist/s", 8192, linkOf(970, 2))}),
    };
    ProjectCleanupList list;
    list.show(PurgeProjectGroup::grouping(
        PurgePreviewReport::make("/p", entries, std::chrono::system_clock::now(), true), {}));
    ASSERT_EQ(list.displayPaths().size(), static_cast<qsizetype>(entries.size()));

    for (unsigned chosen = 0; chosen < (1U << entries.size()); ++chosen) {
        QStringList paths;
        std::vector<scan::ScanItem> counted;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if ((chosen & (1U << e)) == 0) continue;
            paths.push_back(QString::fromStdString(entries[e].path));
            counted.insert(counted.end(), entries[e].accountingItems.begin(), entries[e].accountingItems.end());
        }
        list.setSelectedPaths(paths);
        ASSERT_EQ(list.selectedCount(), paths.size());
        const scan::CapacitySummary all = scan::CapacitySummary::aggregate(counted);
        for (const auto language : {scan::AppResolvedLanguage::English, scan::AppResolvedLanguage::Chinese}) {
            list.setLanguage(language);
            SCOPED_TRACE(paths.join(QStringLiteral(", ")).toStdString());
            EXPECT_EQ(list.selectionDetail().toStdString(),
                      paths.empty() ? "" : kit::CapacityTexts::selectionDetail(all, language));
            EXPECT_EQ(list.batchMessage().toStdString(),
                      ProjectCleanupTexts::batchConfirmation(static_cast<std::size_t>(paths.size()), all, language));
        }
    }
    // The cases above reach every kind of figure.
    std::vector<scan::ScanItem> everything;
    for (const auto& one : entries) everything.insert(everything.end(), one.accountingItems.begin(), one.accountingItems.end());
    EXPECT_FALSE(scan::CapacitySummary::aggregate(everything).reclaimable.bytes());
    EXPECT_FALSE(scan::CapacitySummary::aggregate(everything).allocated.bytes());
}

TEST_F(ProjectCleanupListTest, RowsReadTheirTextsInTheLanguage) {
    list.show(PurgeProjectGroup::grouping(
        PurgePreviewReport::make("/home/you", {samples::sampleEntry("/home/you/Projects/web/node_modules", 812'000'000)},
                                 std::chrono::system_clock::now(), true),
        {}));
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(at(0, Role::IsProject).toBool());
    EXPECT_EQ(at(0, Role::Name).toString(), "web");
    EXPECT_EQ(at(0, Role::CountSize).toString(), "1 item · 812 MB");
    EXPECT_EQ(at(0, Role::Label).toString(), "web. . 812 MB");
    EXPECT_EQ(at(0, Role::Selection).toString(), "none");
    EXPECT_FALSE(at(1, Role::IsProject).toBool());
    EXPECT_EQ(at(1, Role::Target).toString(), "node_modules");
    EXPECT_EQ(at(1, Role::SizeText).toString(), "812 MB");
    EXPECT_FALSE(at(1, Role::Review).toBool());
    EXPECT_FALSE(at(1, Role::Explanation).toString().isEmpty());
    Views views(list);
    list.setLanguage(scan::AppResolvedLanguage::Chinese);
    EXPECT_EQ(views.changedRows(), (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(at(0, Role::CountSize).toString(), QStringLiteral("1 项 · 812 MB"));
    EXPECT_EQ(at(0, Role::SelectionValue).toString(), QStringLiteral("未选择"));
    list.toggle(QStringLiteral("/home/you/Projects/web/node_modules"));
    EXPECT_EQ(at(0, Role::Selection).toString(), "all");
    EXPECT_EQ(list.selectedPathsJson(), QStringLiteral("[\"/home/you/Projects/web/node_modules\"]"));
    EXPECT_TRUE(list.rowsJson().contains(QStringLiteral("\"selection\":\"all\""))) << list.rowsJson().toStdString();
}

}  // namespace
}  // namespace sorvi::projectcleanup
