/*
 * Flattens groups of project entries into a Qt list model, one header row per project followed by
 * its entries, and tracks which entries are ticked and how much space they hold.
 * ProjectCleanupRows does the costly work in its constructor: row layout, lookups and sums per
 * entry. ProjectCleanupList shows one such value at a time, and show() swaps in the next while
 * carrying ticks over by path. Tick changes pass through mark(), which keeps the counts in step,
 * and then announce(), which drops the cached total and emits the signals. selectedCapacity()
 * rebuilds that total from the prepared sums when it is next asked for.
 */
#include "plugins/project-cleanup/ProjectCleanupList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <deque>
#include <set>
#include <span>
#include <unordered_set>
#include <utility>

#include "platform/Paths.h"
#include "plugin-kit/Background.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"
#include "ui-kit/qml/QtReviewKeys.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/ReviewKeyMap.h"

namespace sorvi::projectcleanup {

namespace {

using previews::PurgePreviewEntry;
using previews::PurgeProjectGroup;

// The length is passed along because a string_view need not end in a null byte.
QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

int roleOf(ProjectCleanupList::Role role) { return static_cast<int>(role); }

// None leaves the switch instead of returning in it, so it shares the final return with a value
// outside the enum.
QString selectionName(ProjectSelection selection) {
    switch (selection) {
        case ProjectSelection::All: return QStringLiteral("all");
        case ProjectSelection::Some: return QStringLiteral("some");
        case ProjectSelection::None: break;
    }
    return QStringLiteral("none");
}

// A row as the layout knows it: a project's header by its identifier, an entry by its path.
struct RowKey {
    bool project = false;
    // Borrowed from the groups that hold the id or path, so a key must not outlive them.
    std::string_view text;
    // Compares the flag as well as the text, so a project whose identifier happens to equal an
    // entry's path is not taken for that entry.
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

}  // namespace

// Lays the groups out in display order. Two projects with 3 and 1 entries give 6 rows, headers at
// rows 0 and 4, and entry order numbers 0 to 3. The reserve sizes follow from that: count is
// headers plus entries, and count minus the groups is the entries alone.
ProjectCleanupRows::ProjectCleanupRows(std::vector<PurgeProjectGroup> groups) : m_groups(std::move(groups)) {
    std::size_t count = m_groups.size();
    for (const auto& group : m_groups) count += group.entries.size();
    m_rows.reserve(count);
    m_order.reserve(count - m_groups.size());
    m_headerRow.reserve(m_groups.size());
    m_offeredInGroup.assign(m_groups.size(), 0);
    m_groupOfId.reserve(m_groups.size());
    m_rowOfPath.reserve(count - m_groups.size());
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const PurgeProjectGroup& group = m_groups[g];
        m_headerRow.push_back(static_cast<int>(m_rows.size()));
        // With two groups of one id the first keeps the lookup, as try_emplace leaves an existing
        // key alone; the same holds for paths below.
        m_groupOfId.try_emplace(group.id, g);
        m_rows.push_back({g, std::nullopt});
        for (std::size_t e = 0; e < group.entries.size(); ++e) {
            m_rowOfPath.try_emplace(group.entries[e].path, static_cast<int>(m_rows.size()));
            const bool locked = ProjectCleanupRules::isLocked(group.entries[e]);
            // The last value is taken before the path is appended to m_order, so it is the entry's
            // position among entries with headers not counted. It is also the entry's index in
            // m_entrySums.
            m_rows.push_back({g, e, ProjectCleanupRules::needsReview(group.entries[e]), locked, false, m_order.size()});
            // Locked entries stay visible but are left out of the offered counts, which the
            // header's count and selection state are based on.
            if (!locked) {
                ++m_offeredInGroup[g];
                ++m_offeredCount;
            }
            m_order.push_back(group.entries[e].path);
        }
    }
    sumEntries();
}

// Prepares the sums so that a change of ticks need not go through each counted file again. Plain
// addition would be wrong: if entries A and B each count a name of one 10 MB object, ticking both
// must not give 20 MB. Items that one entry alone accounts for go into that entry's own sum; the
// others are kept apart, either as indices (samePath) or as shared objects, until the ticks are
// known.
void ProjectCleanupRows::sumEntries() {
    // Every counted item of every entry, numbered in display order. Items of one standardised
    // path or one object (device and inode) are joined, as the accounting merges them; a set of
    // joined items counted by more than one entry is summed at selection time.
    std::vector<const PurgePreviewEntry*> entries;
    // Both entries and m_order follow the rows, so an index here equals Row::order; m_entrySums
    // relies on that.
    entries.reserve(m_order.size());
    std::vector<std::size_t> entryOfItem;
    for (const Row& row : m_rows) {
        if (!row.entry) continue;
        entries.push_back(&m_groups[row.group].entries[*row.entry]);
        // Gives each item the index of its entry: entries with 2 and 3 items yield 0, 0, 1, 1, 1.
        entryOfItem.insert(entryOfItem.end(), entries.back()->accountingItems.size(), entries.size() - 1);
    }
    const std::size_t total = entryOfItem.size();
    std::vector<std::size_t> parent(total);
    // Finds the representative of a joined set and shortens the chain on the way by pointing items
    // at their grandparent. It ends because a parent is never greater than its child.
    const auto root = [&](std::size_t item) {
        while (parent[item] != item) {
            parent[item] = parent[parent[item]];
            item = parent[item];
        }
        return item;
    };
    const auto join = [&](std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        // The smaller index becomes the root, which keeps parents pointing downwards and rules out
        // cycles.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    // A deque, because appending to it leaves earlier strings in place; a growing vector would
    // move them and break the views kept in keyOfItem and itemOfPath.
    std::deque<std::string> standardized;  // the paths written in another form, standardised
    std::vector<std::string_view> keyOfItem(total);
    std::vector<char> pathOfSeveral(total, 0);  // the item's path was counted by another entry too
    std::unordered_map<std::string_view, std::size_t> itemOfPath;
    std::unordered_map<scan::FileIdentity, std::size_t> itemOfObject;
    itemOfPath.reserve(total);
    std::size_t item = 0;
    for (const PurgePreviewEntry* entry : entries) {
        for (const scan::ScanItem& counted : entry->accountingItems) {
            // An item starts as its own set just before it is joined, so root() only meets items
            // that are already set up.
            parent[item] = item;
            std::string_view path = counted.path();
            if (!platform::isStandardPath(path)) {
                std::string standard = platform::standardizePath(path);
                // When standardising yields nothing, the path as counted stays the key.
                if (!standard.empty()) path = standardized.emplace_back(std::move(standard));
            }
            keyOfItem[item] = path;
            // The map keeps the first item of a path and later ones are joined to it. Comparing
            // entries with that first item is enough: if two entries counted the path, at least
            // one item differs from the first.
            if (const auto [at, inserted] = itemOfPath.try_emplace(path, item); !inserted) {
                join(item, at->second);
                if (entryOfItem[at->second] != entryOfItem[item]) pathOfSeveral[item] = 1;
            }
            // An item without an identity can be joined by its path only.
            if (const auto& identity = counted.fileIdentity()) {
                // Joining by object leaves pathOfSeveral alone, which is how two names of one
                // object are later told apart from one path counted twice.
                if (const auto [at, inserted] = itemOfObject.try_emplace(*identity, item); !inserted) join(item, at->second);
            }
            ++item;
        }
    }
    // Per set of joined items (by its root): the one entry that counted it, or several, and
    // whether several counted one of its paths.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // Both marks sit at the top of the size_t range, out of reach of an entry index.
    constexpr std::size_t several = none - 1;
    std::vector<std::size_t> owner(total, none);
    std::vector<char> samePath(total, 0);
    // A pass of its own, since a root is final only after the last join.
    for (std::size_t k = 0; k < total; ++k) {
        const std::size_t r = root(k);
        if (pathOfSeveral[k]) samePath[r] = 1;
        std::size_t& of = owner[r];
        if (of == none) {
            of = entryOfItem[k];
        } else if (of != entryOfItem[k]) {
            // Once set it stays, because no entry index equals this mark.
            of = several;
        }
    }
    // The items of objects that several entries counted under paths of their own, by path (each
    // path of one entry), merged as the accounting merges them, then gathered by object.
    std::unordered_map<std::string_view, std::vector<const scan::ScanItem*>> sharedPaths;
    // An unordered map has no dependable order, so the order in which paths were first met is kept
    // here and the shared objects come out the same way each time.
    std::vector<std::pair<std::string_view, std::size_t>> sharedPathOrder;  // with its entry
    m_entrySums.resize(entries.size());
    item = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const auto& counted = entries[e]->accountingItems;
        EntrySums& sums = m_entrySums[e];
        // Filled only once a shared item turns up; an entry without any is summed straight from
        // its own list, with no copy. With five items of which the third is shared, items 0 and 1
        // are copied at k = 2, and 3 and 4 are appended later.
        std::vector<scan::ScanItem> own;
        bool allOwn = true;
        for (std::size_t k = 0; k < counted.size(); ++k) {
            // The variable item is the number of this entry's first item, so item + k is the
            // number used in the first pass. Both passes must visit entries and items in the same
            // order.
            const std::size_t r = root(item + k);
            if (owner[r] != several) {
                if (!allOwn) own.push_back(counted[k]);
                continue;
            }
            if (allOwn) {
                own.assign(counted.begin(), counted.begin() + static_cast<std::ptrdiff_t>(k));
                allOwn = false;
            }
            if (samePath[r]) {
                // An index into this entry's accountingItems, which selectedCapacity() uses to
                // fetch the item again.
                sums.samePath.push_back(k);
                continue;
            }
            auto [at, inserted] = sharedPaths.try_emplace(keyOfItem[item + k]);
            if (inserted) sharedPathOrder.emplace_back(at->first, e);
            at->second.push_back(&counted[k]);
        }
        sums.own = scan::CapacitySummary::aggregate(allOwn ? std::span<const scan::ScanItem>(counted) : own);
        item += counted.size();
    }
    std::unordered_map<scan::FileIdentity, std::size_t> sharedObjectOf;
    for (const auto& [path, entry] : sharedPathOrder) {
        // One entry may have counted a path more than once; these items become a single name of
        // the object.
        scan::ScanItem name = scan::ScanItemAccounting::mergePath(sharedPaths.at(path), std::string(path));
        std::size_t object = m_sharedObjects.size();
        if (const auto& identity = name.fileIdentity()) {
            // The proposed index is the next free one. A known identity returns its earlier index
            // instead, so the push below happens for new objects only. Two names of one object
            // give 0 and 0, and a name without identity gets an object of its own, keyed by path.
            object = sharedObjectOf.try_emplace(*identity, object).first->second;
        }
        if (object == m_sharedObjects.size()) m_sharedObjects.push_back({{}, {}, !name.fileIdentity()});
        // entries and names run in parallel: entries[k] is the entry that counted names[k].
        m_sharedObjects[object].entries.push_back(entry);
        m_sharedObjects[object].names.push_back(std::move(name));
    }
}

ProjectCleanupRows::~ProjectCleanupRows() = default;

ProjectCleanupList::ProjectCleanupList(QObject* parent) : QAbstractListModel(parent) {}

ProjectCleanupList::~ProjectCleanupList() = default;

// Maps a row number as the views know it to a slot in m_rows, skipping the gap that removeRuns()
// opens. With a gap from 2 to 5, row 1 is slot 1 and row 2 is slot 5. Outside a removal the gap is
// empty and both numbers agree.
const ProjectCleanupList::Row& ProjectCleanupList::rowAt(std::size_t row) const {
    return m_shown.m_rows[row < m_gapBegin ? row : row + (m_gapEnd - m_gapBegin)];
}

// For entry rows only: a header has no entry index to dereference, so callers check row.entry or
// row.selected first.
const PurgePreviewEntry& ProjectCleanupList::entryAt(const Row& row) const {
    return m_shown.m_groups[row.group].entries[*row.entry];
}

// The view points into the shown groups and is good until they are replaced.
std::string_view ProjectCleanupList::keyOf(const Row& row) const {
    return row.entry ? std::string_view(entryAt(row).path) : std::string_view(m_shown.m_groups[row.group].id);
}

// Worked out on first use and kept until show() clears the cache.
std::int64_t ProjectCleanupList::groupBytes(std::size_t group) const {
    if (m_groupBytes[group]) return *m_groupBytes[group];
    const PurgeProjectGroup& shown = m_shown.m_groups[group];
    // With nothing locked the group can be summed as it is, which spares copying its entries.
    if (m_shown.m_offeredInGroup[group] == shown.entries.size()) {
        m_groupBytes[group] = shown.totalBytes();
    } else {
        // Only what may go counts: the locked entries are left out.
        PurgeProjectGroup offered;
        for (const auto& entry : shown.entries) {
            if (!ProjectCleanupRules::isLocked(entry)) offered.entries.push_back(entry);
        }
        m_groupBytes[group] = offered.totalBytes();
    }
    return *m_groupBytes[group];
}

namespace {

// Builds the key for rows that are not shown yet, in the same form that keyOf() and the entry flag
// give for shown ones.
RowKey keyIn(const ProjectCleanupRows& rows, std::size_t group, const std::optional<std::size_t>& entry) {
    const PurgeProjectGroup& shown = rows.groups()[group];
    return entry ? RowKey{false, shown.entries[*entry].path} : RowKey{true, shown.id};
}

}  // namespace

// True only if the same headers and entries stand in the same order; sizes, dates and locks may
// still differ.
bool ProjectCleanupList::sameRows(const ProjectCleanupRows& rows) const {
    if (rows.m_rows.size() != m_shown.m_rows.size()) return false;
    for (std::size_t i = 0; i < rows.m_rows.size(); ++i) {
        const Row& row = m_shown.m_rows[i];
        if (keyIn(rows, rows.m_rows[i].group, rows.m_rows[i].entry) != RowKey{!row.entry, keyOf(row)}) return false;
    }
    return true;
}

// Tells whether the new rows are the shown ones with some left out, and collects those as
// inclusive runs. Shown A B C D E against new A D gives (1,2) and (4,4). One pass suffices because
// the order must be kept. When it returns false, removed holds a partial result that must not be
// used.
bool ProjectCleanupList::rowsWithout(const ProjectCleanupRows& rows, std::vector<std::pair<int, int>>& removed) const {
    removed.clear();
    std::size_t next = 0;  // the next new row to find among the shown ones
    for (std::size_t i = 0; i < m_shown.m_rows.size(); ++i) {
        const Row& row = m_shown.m_rows[i];
        if (next < rows.m_rows.size() &&
            keyIn(rows, rows.m_rows[next].group, rows.m_rows[next].entry) == RowKey{!row.entry, keyOf(row)}) {
            ++next;
            continue;
        }
        const int at = static_cast<int>(i);
        if (!removed.empty() && removed.back().second == at - 1) {
            removed.back().second = at;
        } else {
            removed.emplace_back(at, at);
        }
    }
    // New rows still unmatched mean that something was added or moved, which removals alone cannot
    // express.
    return next == rows.m_rows.size();
}

// Takes ascending, separate runs and removes them in one sweep. For six rows and runs (1,2) and
// (4,4), the first is announced as rows 1 to 2; then row 3 moves to slot 1 and the second is
// announced as row 2, its number now that two rows are gone. Slots 0 to 2 end up holding old rows
// 0, 3 and 5. The row numbers in the lookups are not adjusted, so show() must put the new rows in
// place right after.
void ProjectCleanupList::removeRuns(const std::vector<std::pair<int, int>>& runs) {
    std::vector<Row>& rows = m_shown.m_rows;
    // The rows that stay are moved up to `kept`; the row `next` is the first not yet passed.
    std::size_t kept = 0;
    std::size_t next = 0;
    const auto keep = [&](std::size_t end) {
        // Until a run has been passed, the rows already stand where they belong.
        if (kept != next) {
            std::move(rows.begin() + static_cast<std::ptrdiff_t>(next), rows.begin() + static_cast<std::ptrdiff_t>(end),
                      rows.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        kept += end - next;
        next = end;
    };
    for (const auto& [first, last] : runs) {
        const auto from = static_cast<std::size_t>(first);
        const auto to = static_cast<std::size_t>(last) + 1;
        keep(from);
        // The run is still shown, right after the rows kept so far.
        m_gapBegin = kept;
        // The slots between kept and from are left over from earlier moves, and the gap hides just
        // those.
        m_gapEnd = from;
        // Qt wants the rows still present at this call and gone by endRemoveRows(), as views may
        // read the model in between; widening the gap to the end of the run makes the switch.
        beginRemoveRows({}, static_cast<int>(kept), static_cast<int>(kept + (to - from)) - 1);
        m_gapEnd = to;
        next = to;
        endRemoveRows();
    }
    keep(rows.size());
    rows.resize(kept);
    // With the leftover slots cut off, closing the gap leaves rowCount() as it was after the last
    // removal.
    m_gapBegin = 0;
    m_gapEnd = 0;
}

void ProjectCleanupList::show(std::vector<PurgeProjectGroup> groups) { show(ProjectCleanupRows(std::move(groups))); }

// Replaces what is shown. The order matters: ticks are collected from the old rows, removals are
// announced against the old rows, and only then do the new ones take their place.
void ProjectCleanupList::show(ProjectCleanupRows rows) {
    std::unordered_set<std::string_view> ticked;
    for (const Row& row : m_shown.m_rows) {
        if (row.selected) ticked.insert(entryAt(row).path);  // views into the groups shown now
    }
    ProjectCleanupRows before;
    const auto adopt = [&] {
        // The old rows move into before, which keeps alive the paths that ticked refers to while
        // the new rows are matched. It also empties rows, so adopt() may run once only.
        before = std::exchange(m_shown, std::move(rows));
        // Group indices belong to one set of rows, so what is cached or counted per group starts
        // over.
        m_groupBytes.assign(m_shown.m_groups.size(), std::nullopt);
        m_selectedInGroup.assign(m_shown.m_groups.size(), 0);
        m_selectedCount = 0;
        if (ticked.empty()) return;
        for (Row& row : m_shown.m_rows) {
            // A row its road refuses now loses its tick.
            if (!row.entry || row.locked || !ticked.contains(entryAt(row).path)) continue;
            // Set directly and not through mark(), since the caller's dataChanged or reset already
            // covers these rows.
            row.selected = true;
            ++m_selectedInGroup[row.group];
            ++m_selectedCount;
        }
    };
    std::vector<std::pair<int, int>> removed;
    // If the rows are the same, removed stays empty and removeRuns() has nothing to announce.
    if (sameRows(rows) || rowsWithout(rows, removed)) {
        removeRuns(removed);
        adopt();
        // Dates, sizes and counts of the rows that stay may have changed.
        if (!m_shown.m_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    } else {
        // A reset makes the views read everything anew, so it is kept for rows that were added or
        // reordered.
        beginResetModel();
        adopt();
        endResetModel();
    }
    forgetSelectionTotals();
    // The rows shown until now hold every file their entries counted: they are let go off the
    // main thread.
    if (!before.m_groups.empty()) {
        (void)pluginkit::runInBackground([gone = std::move(before)]() mutable { gone = ProjectCleanupRows(); });
    }
    Q_EMIT rowsChanged();
    Q_EMIT selectionChanged();
}

// Updates the change dates in place, matched by project identifier; rows, ticks and sums stay.
void ProjectCleanupList::setDates(const std::vector<PurgeProjectGroup>& dated) {
    std::unordered_map<std::string_view, std::optional<PurgeProjectGroup::TimePoint>> dates;
    for (const auto& group : dated) dates.emplace(group.id, group.lastChangedAt);
    for (auto& group : m_shown.m_groups) {
        const auto found = dates.find(group.id);
        // A project absent from the given groups loses its date and does not keep the old one.
        group.lastChangedAt = found == dates.end() ? std::nullopt : found->second;
    }
    if (!m_shown.m_rows.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {roleOf(Role::IdleText), roleOf(Role::IdleLong), roleOf(Role::Label)});
    Q_EMIT rowsChanged();
}

// Texts are produced in data() when read, so a new language needs signals only and no rebuilt
// rows.
void ProjectCleanupList::setLanguage(scan::AppResolvedLanguage language) {
    if (language == m_language) return;
    m_language = language;
    if (!m_shown.m_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    Q_EMIT rowsChanged();
    Q_EMIT selectionChanged();  // the detail and the message follow the language
}

// Gives null for an unknown path. The pointer leads into the shown groups and must not be kept
// across show().
const PurgePreviewEntry* ProjectCleanupList::entryOf(std::string_view path) const {
    const auto found = m_shown.m_rowOfPath.find(path);
    if (found == m_shown.m_rowOfPath.end()) return nullptr;
    return &entryAt(m_shown.m_rows[static_cast<std::size_t>(found->second)]);
}

// A flat list has no children, hence 0 for a valid parent. During a removal the gap's slots do not
// count.
int ProjectCleanupList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.m_rows.size() - (m_gapEnd - m_gapBegin));
}

QVariant ProjectCleanupList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const auto at = static_cast<std::size_t>(index.row());
    const Row& row = rowAt(at);
    const PurgeProjectGroup& group = m_shown.m_groups[row.group];
    // The clock is read on each call, so idle times are as of the moment the view asks.
    const auto now = std::chrono::system_clock::now();
    const auto selection = [&] {
        // Measured against the offered entries: with three entries, one of them locked, two ticks
        // are judged as 2 of 2.
        return ProjectCleanupRules::selectionOf(m_selectedInGroup[row.group], m_shown.m_offeredInGroup[row.group]);
    };
    if (!row.entry) {
        switch (static_cast<Role>(role)) {
            case Role::IsProject: return true;
            case Role::ItemId: return textOf(group.id);
            case Role::Name: return textOf(group.name());
            case Role::Path: return textOf(group.projectPath);
            case Role::IdleText: return textOf(ProjectCleanupTexts::idleText(group.idleDays(now), m_language));
            case Role::IdleLong: return ProjectCleanupTexts::idleIsLong(group.idleDays(now));
            case Role::CountSize:
                return textOf(ProjectCleanupTexts::countAndSize(m_shown.m_offeredInGroup[row.group], groupBytes(row.group),
                                                                m_language));
            case Role::Selection: return selectionName(selection());
            case Role::SelectionValue: return textOf(ProjectCleanupTexts::selectionValue(selection(), m_language));
            case Role::Label:
                return textOf(ProjectCleanupTexts::projectLabel(group, groupBytes(row.group), now, m_language));
            case Role::Review:
            case Role::Locked:
            case Role::Selected: return false;
            // Roles that only entries have still answer with an empty value of the right type, so
            // a delegate can bind them on header rows too.
            case Role::LockedReason:
            case Role::Target:
            case Role::SizeText:
            case Role::Explanation: return QString();
        }
        // Reached by roles outside the enum, such as Qt's own; an invalid QVariant means no data.
        return {};
    }
    const PurgePreviewEntry& entry = entryAt(row);
    switch (static_cast<Role>(role)) {
        case Role::IsProject: return false;
        case Role::ItemId: return textOf(entry.id);
        case Role::Name: return textOf(entry.name);
        case Role::Path: return textOf(entry.path);
        case Role::Target: return textOf(entry.target);
        case Role::SizeText: return textOf(ProjectCleanupTexts::entrySize(entry, m_language));
        case Role::Review: return row.review;
        case Role::Explanation: {
            const auto explanation =
                ProjectCleanupTexts::entryExplanation(entry, ProjectCleanupRules::ruleOf(entry), m_language);
            return explanation ? textOf(*explanation) : QString();
        }
        case Role::Selected: return row.selected;
        case Role::Locked: return row.locked;
        case Role::LockedReason:
            return entry.removalRefusal ? textOf(entry.removalRefusal->text().in(m_language)) : QString();
        case Role::Label: {
            std::string label = ProjectCleanupTexts::entryLabel(entry, m_language);
            // The refusal is added to the label itself, so a reader of the label alone also learns
            // why the entry is locked.
            if (entry.removalRefusal) label += ". " + entry.removalRefusal->text().in(m_language);
            return textOf(label);
        }
        case Role::IdleLong: return false;
        case Role::IdleText:
        case Role::CountSize:
        case Role::Selection:
        case Role::SelectionValue: return QString();
    }
    return {};
}

// QML delegates bind to these names, so renaming one here means changing them as well.
QHash<int, QByteArray> ProjectCleanupList::roleNames() const {
    return {
        {roleOf(Role::IsProject), "isProject"},     {roleOf(Role::ItemId), "itemId"},
        {roleOf(Role::Name), "name"},               {roleOf(Role::Path), "path"},
        {roleOf(Role::Target), "target"},           {roleOf(Role::SizeText), "sizeText"},
        {roleOf(Role::Review), "review"},           {roleOf(Role::Explanation), "explanation"},
        {roleOf(Role::Selected), "selected"},       {roleOf(Role::IdleText), "idleText"},
        {roleOf(Role::IdleLong), "idleLong"},       {roleOf(Role::CountSize), "countSize"},
        {roleOf(Role::Selection), "selection"},     {roleOf(Role::SelectionValue), "selectionValue"},
        {roleOf(Role::Label), "label"},             {roleOf(Role::Locked), "locked"},
        {roleOf(Role::LockedReason), "lockedReason"},
    };
}

// Sets one tick, keeps both counts in step and notes the row if something changed. Headers and
// rows already in the wanted state are skipped, and a locked entry cannot be ticked, though it can
// be unticked. It emits nothing: callers collect the rows and pass them to announce().
void ProjectCleanupList::mark(int row, bool selected, std::vector<int>& changed) {
    const auto at = static_cast<std::size_t>(row);
    Row& shown = m_shown.m_rows[at];
    if (!shown.entry || shown.selected == selected || (selected && shown.locked)) return;
    shown.selected = selected;
    std::size_t& inGroup = m_selectedInGroup[shown.group];
    if (selected) {
        ++inGroup;
        ++m_selectedCount;
    } else {
        --inGroup;
        --m_selectedCount;
    }
    changed.push_back(row);
}

// With headers at rows 0 and 4 and changed rows 1, 2 and 5, this emits rows 1 to 2, row 5, then
// headers 0 and 4. Without changes it emits nothing, so a refused tick stays silent.
void ProjectCleanupList::announce(std::vector<int> changed) {
    if (changed.empty()) return;
    std::sort(changed.begin(), changed.end());
    // Done before the first signal, so that a slot reading the total gets the new one.
    forgetSelectionTotals();
    // The changed entries in runs of neighbouring rows (a header always ends a run), then the
    // header of each project they belong to.
    const QList<int> entryRoles{roleOf(Role::Selected)};
    // The header's count and size depend on what is offered and not on ticks, so they need no
    // update.
    const QList<int> headerRoles{roleOf(Role::Selection), roleOf(Role::SelectionValue)};
    std::vector<int> headers;
    for (std::size_t i = 0; i < changed.size();) {
        std::size_t end = i;
        while (end + 1 < changed.size() && changed[end + 1] == changed[end] + 1) ++end;
        Q_EMIT dataChanged(index(changed[i]), index(changed[end]), entryRoles);
        for (std::size_t k = i; k <= end; ++k) {
            const int header = m_shown.m_headerRow[m_shown.m_rows[static_cast<std::size_t>(changed[k])].group];
            // The rows are sorted, so those of one project are adjacent and a look at the last
            // header is enough to avoid repeats.
            if (headers.empty() || headers.back() != header) headers.push_back(header);
        }
        i = end + 1;
    }
    for (const int header : headers) Q_EMIT dataChanged(index(header), index(header), headerRoles);
    Q_EMIT selectionChanged();
}

void ProjectCleanupList::toggle(const QString& path) {
    const auto found = m_shown.m_rowOfPath.find(path.toStdString());
    if (found == m_shown.m_rowOfPath.end()) return;
    std::vector<int> changed;
    mark(found->second, !m_shown.m_rows[static_cast<std::size_t>(found->second)].selected, changed);
    announce(std::move(changed));
}

void ProjectCleanupList::deselect(const QString& path) {
    const auto found = m_shown.m_rowOfPath.find(path.toStdString());
    if (found == m_shown.m_rowOfPath.end()) return;
    std::vector<int> changed;
    mark(found->second, false, changed);
    announce(std::move(changed));
}

// Clears the project if anything in it is ticked, otherwise ticks what needs no review and is not
// locked. With four entries, one for review and one locked, the first call ticks two and the
// second clears them.
void ProjectCleanupList::toggleProject(const QString& projectId) {
    const auto found = m_shown.m_groupOfId.find(projectId.toStdString());
    if (found == m_shown.m_groupOfId.end()) return;
    const std::size_t group = found->second;
    const bool anyTicked = m_selectedInGroup[group] > 0;
    // The constructor places a project's entries directly after its header, so they form one
    // range.
    const int first = m_shown.m_headerRow[group] + 1;
    const int end = first + static_cast<int>(m_shown.m_groups[group].entries.size());
    std::vector<int> changed;
    for (int row = first; row < end; ++row) {
        mark(row, !anyTicked && !m_shown.m_rows[static_cast<std::size_t>(row)].review, changed);
    }
    announce(std::move(changed));
}

// Ticks the entries that need no review and also unticks those that do, even if they were ticked
// one by one before. mark() passes over headers and locked entries.
void ProjectCleanupList::selectAll() {
    std::vector<int> changed;
    for (std::size_t row = 0; row < m_shown.m_rows.size(); ++row) {
        mark(static_cast<int>(row), !m_shown.m_rows[row].review, changed);
    }
    announce(std::move(changed));
}

void ProjectCleanupList::clearSelection() {
    std::vector<int> changed;
    for (std::size_t row = 0; row < m_shown.m_rows.size(); ++row) mark(static_cast<int>(row), false, changed);
    announce(std::move(changed));
}

// Replaces the selection: entries not listed are unticked, while unknown paths and locked entries
// are ignored.
void ProjectCleanupList::setSelectedPaths(const QStringList& paths) {
    std::unordered_set<std::string> wanted;
    for (const QString& path : paths) wanted.insert(path.toStdString());
    std::vector<int> changed;
    for (std::size_t row = 0; row < m_shown.m_rows.size(); ++row) {
        const Row& shown = m_shown.m_rows[row];
        if (shown.entry) mark(static_cast<int>(row), wanted.contains(entryAt(shown).path), changed);
    }
    announce(std::move(changed));
}

// Paths come in display order. Headers are never ticked, so the selected flag alone is enough to
// read the entry.
std::vector<std::string> ProjectCleanupList::selectedPaths() const {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(m_selectedCount));
    for (std::size_t row = 0; row < m_shown.m_rows.size(); ++row) {
        if (m_shown.m_rows[row].selected) out.push_back(entryAt(m_shown.m_rows[row]).path);
    }
    return out;
}

QStringList ProjectCleanupList::selectedPathList() const {
    QStringList out;
    for (const auto& path : selectedPaths()) out.push_back(textOf(path));
    return out;
}

// Has to follow each change of ticks or rows, since selectedCapacity() returns the kept total
// without checking it.
void ProjectCleanupList::forgetSelectionTotals() { m_selectedCapacity.reset(); }

// Adds three kinds of parts: the ticked entries' own sums, the items whose paths several entries
// counted, and the objects shared under different paths. The reference is good until the next
// change of ticks or rows.
const scan::CapacitySummary& ProjectCleanupList::selectedCapacity() const {
    if (m_selectedCapacity) return *m_selectedCapacity;
    std::vector<scan::CapacitySummary> parts;
    // Two more than the ticked entries, for the two shared parts added below.
    parts.reserve(static_cast<std::size_t>(m_selectedCount) + 2);
    std::vector<char> chosen(m_shown.m_entrySums.size(), 0);
    std::vector<scan::ScanItem> samePath;
    for (const Row& row : m_shown.m_rows) {
        if (!row.selected) continue;
        chosen[row.order] = 1;
        const ProjectCleanupRows::EntrySums& sums = m_shown.m_entrySums[row.order];
        parts.push_back(sums.own);
        if (sums.samePath.empty()) continue;
        const auto& counted = entryAt(row).accountingItems;
        for (const std::size_t k : sums.samePath) samePath.push_back(counted[k]);
    }
    // Summed together across entries, so that a path counted by two ticked entries is merged and
    // not added twice.
    if (!samePath.empty()) parts.push_back(scan::CapacitySummary::aggregate(samePath));
    scan::ScanItemAccounting::ObjectTotals shared;
    bool anyShared = false;
    std::vector<const scan::ScanItem*> names;
    for (const ProjectCleanupRows::SharedObject& object : m_shown.m_sharedObjects) {
        names.clear();
        for (std::size_t k = 0; k < object.names.size(); ++k) {
            // Only names from ticked entries count. If A and B each hold a name of one object and
            // only A is ticked, just A's name is passed on.
            if (chosen[object.entries[k]]) names.push_back(&object.names[k]);
        }
        if (names.empty()) continue;
        shared.add(names, object.keyedByPath);
        anyShared = true;
    }
    if (anyShared) {
        scan::ScanItemAccounting accounting;
        shared.finishInto(accounting);
        parts.push_back({accounting.logicalBytes, accounting.allocatedBytes,
                         scan::AggregateReclaimable::fromSummary(accounting.reclaimable)});
    }
    // The parts may be treated as disjoint because sumEntries() kept joined items out of the own
    // sums and put each joined set into one of the two shared parts.
    m_selectedCapacity = scan::CapacitySummary::ofDisjointSets(parts);
    return *m_selectedCapacity;
}

QString ProjectCleanupList::selectionDetail() const {
    if (m_selectedCount == 0) return {};
    return textOf(kit::CapacityTexts::selectionDetail(selectedCapacity(), m_language));
}

QString ProjectCleanupList::batchMessage() const {
    return textOf(ProjectCleanupTexts::batchConfirmation(static_cast<std::size_t>(m_selectedCount), selectedCapacity(),
                                                         m_language));
}

QStringList ProjectCleanupList::displayPaths() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_shown.m_order.size()));
    for (const std::string_view path : m_shown.m_order) out.push_back(textOf(path));
    return out;
}

// Gives -1 for a path that is not shown.
int ProjectCleanupList::rowOfPath(const QString& path) const {
    const auto found = m_shown.m_rowOfPath.find(path.toStdString());
    return found == m_shown.m_rowOfPath.end() ? -1 : found->second;
}

// Only decides what a key press means, moving among entry paths in display order; the caller
// carries out the returned kind on the returned id. An empty highlighted path counts as no
// highlight.
QVariantMap ProjectCleanupList::keyAction(int key, int modifiers, const QString& highlighted) const {
    std::optional<std::string> current;
    if (!highlighted.isEmpty()) current = highlighted.toStdString();
    const kit::ReviewKeyAction action =
        kit::reviewKeyAction(kit::reviewKeyOf(key), kit::reviewModifiersOf(modifiers), m_shown.m_order, current);
    QString kind;
    switch (action.kind) {
        case kit::ReviewKeyAction::Kind::Highlight: kind = QStringLiteral("highlight"); break;
        case kit::ReviewKeyAction::Kind::Toggle: kind = QStringLiteral("toggle"); break;
        case kit::ReviewKeyAction::Kind::Preview: kind = QStringLiteral("preview"); break;
        case kit::ReviewKeyAction::Kind::ClearHighlight: kind = QStringLiteral("clear"); break;
        case kit::ReviewKeyAction::Kind::Ignore: kind = QStringLiteral("ignore"); break;
    }
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("id"), textOf(action.id)}};
}

QString ProjectCleanupList::rowsJson() const {
    QJsonArray rows;
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex at = index(row);
        // Reads through data(), so the JSON carries the same texts, in the same language, as the
        // views get.
        const auto value = [&](Role role) { return QJsonValue::fromVariant(data(at, roleOf(role))); };
        if (rowAt(static_cast<std::size_t>(row)).entry) {
            rows.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("entry")},
                                    {QStringLiteral("id"), value(Role::ItemId)},
                                    {QStringLiteral("path"), value(Role::Path)},
                                    {QStringLiteral("name"), value(Role::Name)},
                                    {QStringLiteral("target"), value(Role::Target)},
                                    {QStringLiteral("review"), value(Role::Review)},
                                    {QStringLiteral("size"), value(Role::SizeText)},
                                    {QStringLiteral("selected"), value(Role::Selected)},
                                    {QStringLiteral("locked"), value(Role::Locked)},
                                    {QStringLiteral("lockedReason"), value(Role::LockedReason)}});
        } else {
            rows.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("project")},
                                    {QStringLiteral("id"), value(Role::ItemId)},
                                    {QStringLiteral("name"), value(Role::Name)},
                                    {QStringLiteral("path"), value(Role::Path)},
                                    {QStringLiteral("idleText"), value(Role::IdleText)},
                                    {QStringLiteral("countSize"), value(Role::CountSize)},
                                    {QStringLiteral("selection"), value(Role::Selection)}});
        }
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

QString ProjectCleanupList::selectedPathsJson() const {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(selectedPathList())).toJson(QJsonDocument::Compact));
}

}  // namespace sorvi::projectcleanup
