#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/previews/ProjectCleanupGrouping.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CapacitySummary.h"

namespace sorvi::projectcleanup {

// The rows of a grouping as the list lays them out: for each project a header row, then one row
// per entry in the project's order, with the indexes the list reads them by and what each entry
// adds to a selection's capacity. Laid out on any thread (a preview's rows are laid out beside
// its scan, off the main thread) and handed to the list whole; moved, never copied, since its
// indexes view into its own groups.
class ProjectCleanupRows {
public:
    ProjectCleanupRows() = default;
    explicit ProjectCleanupRows(std::vector<previews::PurgeProjectGroup> groups);
    ProjectCleanupRows(ProjectCleanupRows&&) noexcept = default;
    ProjectCleanupRows& operator=(ProjectCleanupRows&&) noexcept = default;
    ProjectCleanupRows(const ProjectCleanupRows&) = delete;
    ProjectCleanupRows& operator=(const ProjectCleanupRows&) = delete;
    ~ProjectCleanupRows();

    [[nodiscard]] const std::vector<previews::PurgeProjectGroup>& groups() const noexcept { return m_groups; }
    [[nodiscard]] std::size_t size() const noexcept { return m_rows.size(); }

private:
    friend class ProjectCleanupList;

    struct Row {
        std::size_t group = 0;
        // The entry's position in its group; none for the project's header.
        std::optional<std::size_t> entry;
        // Entries: whether the entry needs review, whether its removal road refuses it (never
        // ticked), and whether it is ticked.
        bool review = false;
        bool locked = false;
        bool selected = false;
        // Entries: the entry's position in display order.
        std::size_t order = 0;
    };

    // What an entry adds to the capacity of a selection: the capacity of the objects it counted
    // that no other entry counted, and the positions in its counted items of those that another
    // entry counted under the same path (directly or through hard links to one file).
    struct EntrySums {
        scan::CapacitySummary own;
        std::vector<std::size_t> samePath;
    };
    // An object that several entries counted under paths of their own (hard links to one file):
    // its names, merged per path as the accounting merges them, with the entry of each.
    struct SharedObject {
        std::vector<std::size_t> entries;
        std::vector<scan::ScanItem> names;
        bool keyedByPath = false;
    };
    // The selection's capacity is the sum of its entries' own capacities, of the shared objects'
    // parts for the names it holds, and of the aggregate of its entries' items counted under one
    // path by several entries: all disjoint, so exactly the aggregate of every item they counted.
    void sumEntries();

    std::vector<previews::PurgeProjectGroup> m_groups;
    std::vector<Row> m_rows;
    // Per group: the row of its header, and how many of its entries may be ticked (not locked).
    std::vector<int> m_headerRow;
    std::vector<std::size_t> m_offeredInGroup;
    std::size_t m_offeredCount = 0;
    std::unordered_map<std::string_view, std::size_t> m_groupOfId;  // views into m_groups
    std::unordered_map<std::string_view, int> m_rowOfPath;          // views into m_groups
    // The entry paths in display order, views into m_groups.
    std::vector<std::string_view> m_order;
    // Per entry, in display order.
    std::vector<EntrySums> m_entrySums;
    std::vector<SharedObject> m_sharedObjects;
};

// The rows of the Project Cleanup list and what is ticked in it: for each shown project a header
// row, then one row per entry in the project's order. A row's texts are built when the row is
// read, so only the rows on screen cost anything. The selection is kept per row, with the number
// ticked per project kept as it changes: ticking one entry updates that row and its project's
// header (one dataChanged each) and costs the same in a list of ten rows or ten thousand. Only
// entries of the shown groups are ever selected, and never one its removal road refuses (shown
// locked with the reason): no tick, Select All, project mark or written selection takes it, and
// the projects' figures leave it out. Main thread only.
//
// Rows that leave go as runs: one removal per run of neighbouring rows, and the rows that stay
// are moved up once for the whole removal (while the runs are announced, the rows not yet
// moved are read past the gap the announced runs left), so removing every other row of
// thirty thousand costs one pass over them, not one per run.
class ProjectCleanupList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // How many shown entries may be ticked: every entry less those shown locked.
    Q_PROPERTY(int offeredCount READ offeredCount NOTIFY rowsChanged)
    // What the selected entries take, for the selection bar; "" while nothing is selected.
    Q_PROPERTY(QString selectionDetail READ selectionDetail NOTIFY selectionChanged)
    // The batch confirmation's message for the selected entries.
    Q_PROPERTY(QString batchMessage READ batchMessage NOTIFY selectionChanged)
    // The selected entry paths in display order; written by tests and tools.
    Q_PROPERTY(QStringList selectedPaths READ selectedPathList WRITE setSelectedPaths NOTIFY selectionChanged)
    // For the automation mode, as JSON texts built when read: the rows ({kind: "project", id,
    // name, path, idleText, countSize, selection} or {kind: "entry", id, path, name, target,
    // review, size, selected, locked, lockedReason}) and the selected paths.
    Q_PROPERTY(QString rowsJson READ rowsJson NOTIFY rowsChanged)
    Q_PROPERTY(QString selectedPathsJson READ selectedPathsJson NOTIFY selectionChanged)

public:
    enum class Role {
        IsProject = Qt::UserRole + 1,
        // The entry's or the project's identifier.
        ItemId,
        Name,
        Path,
        // Entries: the folder name the rule matched, the size column, whether it needs review,
        // the rule's explanation, and whether it is ticked.
        Target,
        SizeText,
        Review,
        Explanation,
        Selected,
        // Entries: whether the removal road refuses it (never ticked), and the refusal's reason
        // in the language ("" when offered).
        Locked,
        LockedReason,
        // Projects: the idle text and whether it is long, "<n> items · <size>" of its offered
        // entries, and how many of them are ticked ("none", "some", "all") with its spoken value.
        IdleText,
        IdleLong,
        CountSize,
        Selection,
        SelectionValue,
        // Both: the spoken label.
        Label,
    };

    explicit ProjectCleanupList(QObject* parent = nullptr);
    ~ProjectCleanupList() override;

    // Shows `rows` in place of the rows shown now. The same rows again (a new preview found the
    // same entries) update the rows' texts; rows that are the shown ones less some (entries
    // removed) are removed as runs of rows; anything else resets the list. The selection keeps
    // the ticked paths that are still shown.
    void show(ProjectCleanupRows rows);
    // The same, laying `groups` (a grouping of the report) out first.
    void show(std::vector<previews::PurgeProjectGroup> groups);
    [[nodiscard]] const std::vector<previews::PurgeProjectGroup>& groups() const noexcept { return m_shown.m_groups; }
    // Gives each shown project the date of the group of `dated` with its identifier (none when
    // `dated` has no such group); the headers' texts follow, in place.
    void setDates(const std::vector<previews::PurgeProjectGroup>& dated);
    void setLanguage(scan::AppResolvedLanguage language);

    // The shown entry of `path`, or null.
    [[nodiscard]] const previews::PurgePreviewEntry* entryOf(std::string_view path) const;
    // The selected entry paths, in display order.
    [[nodiscard]] std::vector<std::string> selectedPaths() const;
    [[nodiscard]] int selectedCount() const noexcept { return m_selectedCount; }
    [[nodiscard]] int offeredCount() const noexcept { return static_cast<int>(m_shown.m_offeredCount); }
    [[nodiscard]] QString selectionDetail() const;
    [[nodiscard]] QString batchMessage() const;
    [[nodiscard]] QStringList selectedPathList() const;
    // Replaces the selection; paths that are not shown entries, or are locked, select nothing.
    void setSelectedPaths(const QStringList& paths);
    [[nodiscard]] QString rowsJson() const;
    [[nodiscard]] QString selectedPathsJson() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Ticks or unticks one entry.
    Q_INVOKABLE void toggle(const QString& path);
    Q_INVOKABLE void deselect(const QString& path);
    // A project with any entry ticked loses all of them; one with none gains its entries that
    // need no review and are not locked. Other projects are untouched.
    Q_INVOKABLE void toggleProject(const QString& projectId);
    // Replaces the selection with every shown entry that needs no review and is not locked.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // The entry paths in display order (the keyboard's order).
    Q_INVOKABLE [[nodiscard]] QStringList displayPaths() const;
    // The row of an entry's path, or -1.
    Q_INVOKABLE [[nodiscard]] int rowOfPath(const QString& path) const;
    // What a key does to the list, `highlighted` being the highlighted entry's path ("" for
    // none): {kind: "highlight"|"toggle"|"preview"|"clear"|"ignore", id}.
    Q_INVOKABLE [[nodiscard]] QVariantMap keyAction(int key, int modifiers, const QString& highlighted) const;

Q_SIGNALS:
    // The rows or their texts changed.
    void rowsChanged();
    void selectionChanged();

private:
    using Row = ProjectCleanupRows::Row;

    [[nodiscard]] bool sameRows(const ProjectCleanupRows& rows) const;
    [[nodiscard]] bool rowsWithout(const ProjectCleanupRows& rows, std::vector<std::pair<int, int>>& removed) const;
    // Removes the runs of rows (first and last, ascending, none touching the next), one
    // removal each, moving the rows that stay once.
    void removeRuns(const std::vector<std::pair<int, int>>& runs);
    // The row shown at `row`: during a removal, the rows after the runs announced so far are
    // read past the gap they left.
    [[nodiscard]] const Row& rowAt(std::size_t row) const;
    [[nodiscard]] const previews::PurgePreviewEntry& entryAt(const Row& row) const;
    [[nodiscard]] std::string_view keyOf(const Row& row) const;
    // Ticks or unticks the entry of `row`, noting the row when it changed.
    void mark(int row, bool selected, std::vector<int>& changed);
    // Tells the views of the changed rows and their headers, and of the selection.
    void announce(std::vector<int> changed);
    void forgetSelectionTotals();
    [[nodiscard]] const scan::CapacitySummary& selectedCapacity() const;
    [[nodiscard]] std::int64_t groupBytes(std::size_t group) const;

    ProjectCleanupRows m_shown;
    // While runs of rows are being removed: the rows m_shown holds from m_gapBegin to m_gapEnd
    // are gone already and not yet moved over.
    std::size_t m_gapBegin = 0;
    std::size_t m_gapEnd = 0;
    // Per group: the total size of its offered entries once read.
    mutable std::vector<std::optional<std::int64_t>> m_groupBytes;
    std::vector<std::size_t> m_selectedInGroup;
    int m_selectedCount = 0;
    // The selected entries' capacity, summed when first asked after a change from the sums the
    // rows were laid out with: one addition per ticked entry, a pass over the names of the
    // objects entries share (none unless they share files), and the aggregate of the items
    // several entries counted under one path (none unless entries overlap).
    mutable std::optional<scan::CapacitySummary> m_selectedCapacity;
    scan::AppResolvedLanguage m_language = scan::AppResolvedLanguage::English;
};

}  // namespace sorvi::projectcleanup
