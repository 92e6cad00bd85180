/*
 * Turns whole process listings into a Qt list model that changes in small steps, which lets a view
 * keep its selection across refreshes. A listing enters through update and is stored unfiltered;
 * showDelivered then filters and orders a copy, and applyRows turns the difference from the shown
 * rows into remove, move, insert and data-changed notifications. Rows are matched by pid and start
 * time, or by name and occurrence when there is no pid. Records sit in slots and the display order
 * is a list of slot numbers, so a search, a new sort or a released hold can replay the stored
 * listing cheaply.
 */
#include "app/overview/models/ProcessListModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/system-status/ProcessControl.h"

namespace sorvi::overview {
namespace {

ProcessUsageSort ruleSortOf(ProcessListModel::SortKey key) {
    return key == ProcessListModel::SortKey::Cpu ? ProcessUsageSort::Cpu : ProcessUsageSort::Memory;
}

// Bitwise equality, so that two NaN figures count as unchanged rather than as a change on
// every refresh.
bool sameFigure(const std::optional<double>& a, const std::optional<double>& b) {
    // Past this test both hold a figure or neither does, so checking one of them is enough before
    // both are dereferenced.
    if (a.has_value() != b.has_value()) return false;
    return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

// Compares the process fields that data() turns into role values; a difference here makes
// applyRows announce the row as changed.
bool sameShownRecord(const ProcessInfo& a, const ProcessInfo& b) {
    return a.pid == b.pid && a.name == b.name && a.command == b.command && sameFigure(a.cpu, b.cpu) &&
           sameFigure(a.memory, b.memory);
}

// Marks a shown row that has no place in the target and, in the reverse table, a target place that
// has no shown row yet.
constexpr std::uint32_t kGone = 0xFFFFFFFFu;

QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The occurrence stands before the name, so a colon inside the name cannot blur the two: the
// second process called "a:b" gives "name:1:a:b". The name is appended rather than passed to
// arg(), which keeps a percent sign in it literal.
QString keyText(const ProcessListModel::RowKey& key) {
    if (key.hasPid) return QStringLiteral("pid:%1:%2").arg(key.pid).arg(key.start);
    return QStringLiteral("name:%1:").arg(key.occurrence) + toQString(key.name);
}

// Longest increasing subsequence of `sequence` (distinct values): which positions keep their place.
std::vector<bool> stayingPositions(const std::vector<std::uint32_t>& sequence) {
    // tails[k] is the position of the smallest value that ends an increasing run of length k + 1,
    // and parent links each position to the one before it in its run. For 3 0 1 4 2 the tails end
    // at positions 1, 2, 4, so the values 0 1 2 stay and 3 and 4 have to move.
    std::vector<std::size_t> tails;      // positions into `sequence`
    std::vector<std::ptrdiff_t> parent(sequence.size(), -1);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                                   [&sequence](std::size_t position, std::uint32_t value) { return sequence[position] < value; });
        if (it != tails.begin()) parent[i] = static_cast<std::ptrdiff_t>(*(it - 1));
        if (it == tails.end()) tails.push_back(i);
        else *it = i;
    }
    std::vector<bool> staying(sequence.size(), false);
    // The last tail ends a longest run; following the parents back from it marks the whole run.
    std::ptrdiff_t at = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back());
    while (at >= 0) {
        staying[static_cast<std::size_t>(at)] = true;
        at = parent[static_cast<std::size_t>(at)];
    }
    return staying;
}

}  // namespace

// Hashes only the fields that identify the given kind of key. The start time is part of a pid key,
// so a reused pid with another start time counts as a new row and not as a change of the old one.
std::size_t ProcessListModel::RowKeyHash::operator()(const RowKey& key) const noexcept {
    if (key.hasPid) return std::hash<std::int64_t>{}(key.pid) ^ (std::hash<std::uint64_t>{}(key.start) << 1);
    return std::hash<std::string>{}(key.name) ^ (static_cast<std::size_t>(key.occurrence) * 0x9E3779B97F4A7C15ull);
}

ProcessListModel::ProcessListModel(status::ProcessControl* control, QObject* parent)
    : QAbstractListModel(parent), m_control(control) {}

ProcessListModel::~ProcessListModel() = default;

int ProcessListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

QVariant ProcessListModel::data(const QModelIndex& index, int role) const {
    // An index of another model, one out of range or one with a parent yields an empty value, so
    // the row lookup below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = rowAt(static_cast<std::size_t>(index.row()));
    const ProcessInfo& info = row.info;
    switch (role) {
        case Qt::DisplayRole:
        case static_cast<int>(Role::Name): return toQString(ProcessTableRules::displayName(info, m_language));
        case static_cast<int>(Role::Detail): return toQString(ProcessTableRules::detailText(info, m_language));
        case static_cast<int>(Role::PidText): return toQString(ProcessTableRules::pidText(info));
        // A missing pid gives an invalid QVariant rather than a number that could be taken for a
        // real pid.
        case static_cast<int>(Role::Pid): return info.pid ? QVariant(static_cast<qlonglong>(*info.pid)) : QVariant();
        case static_cast<int>(Role::Command): return info.command ? toQString(*info.command) : QVariant();
        case static_cast<int>(Role::CpuText): return toQString(percentText(info.cpu, m_language));
        case static_cast<int>(Role::MemoryText): return toQString(percentText(info.memory, m_language));
        case static_cast<int>(Role::CpuTint): return static_cast<int>(ProcessTableRules::valueColor(info.cpu));
        case static_cast<int>(Role::MemoryTint): return static_cast<int>(ProcessTableRules::valueColor(info.memory));
        case static_cast<int>(Role::CanTerminate): return canTerminate(index.row());
        case static_cast<int>(Role::CanReveal): return ProcessTableRules::canReveal(info);
        default: return {};
    }
}

QString ProcessListModel::columnTitle(int column) const {
    if (column < 0 || column >= headerColumnCount) return {};
    return toQString(ProcessTableRules::columns(m_language)[static_cast<std::size_t>(column)].title);
}

bool ProcessListModel::isSortColumn(int column) const {
    if (column < 0 || column >= headerColumnCount) return false;
    const auto key = ProcessTableRules::columns(m_language)[static_cast<std::size_t>(column)].sortKey;
    return key.has_value() && *key == ruleSortOf(m_sort);
}

// Columns without a sort key ignore the press. Pressing the column already sorted by also does
// nothing, because setSort returns early; there is no reversed order.
void ProcessListModel::pressColumn(int column) {
    if (column < 0 || column >= headerColumnCount) return;
    const auto key = ProcessTableRules::columns(m_language)[static_cast<std::size_t>(column)].sortKey;
    if (key) setSort(*key == ProcessUsageSort::Cpu ? SortKey::Cpu : SortKey::Memory);
}

QHash<int, QByteArray> ProcessListModel::roleNames() const {
    return {
        {static_cast<int>(Role::Name), "name"},
        {static_cast<int>(Role::Detail), "detail"},
        {static_cast<int>(Role::PidText), "pidText"},
        {static_cast<int>(Role::Pid), "pid"},
        {static_cast<int>(Role::Command), "command"},
        {static_cast<int>(Role::CpuText), "cpuText"},
        {static_cast<int>(Role::MemoryText), "memoryText"},
        {static_cast<int>(Role::CpuTint), "cpuTint"},
        {static_cast<int>(Role::MemoryTint), "memoryTint"},
        {static_cast<int>(Role::CanTerminate), "canTerminate"},
        {static_cast<int>(Role::CanReveal), "canReveal"},
    };
}

// Builds a keyed row for each process, keeps the whole listing in m_delivered and shows it,
// leaving rows in place while the order is held. The count signal concerns the listing before the
// search filter and comes after the rows are updated.
void ProcessListModel::update(std::vector<ProcessInfo> processes, std::map<std::int64_t, std::uint64_t> startTicks) {
    std::unordered_map<std::string, std::uint32_t> nameOccurrences;
    std::vector<Row>& rows = m_incoming;
    rows.clear();
    rows.reserve(processes.size());
    for (std::size_t position = 0; position < processes.size(); ++position) {
        Row row{{}, std::move(processes[position]), std::nullopt, static_cast<std::uint32_t>(position)};
        if (row.info.pid) {
            row.key.hasPid = true;
            row.key.pid = *row.info.pid;
            if (auto found = startTicks.find(*row.info.pid); found != startTicks.end()) {
                // The start time is kept twice: in the key for matching rows, and as an optional
                // for termination, where its absence matters.
                row.startTicks = found->second;
                row.key.start = found->second;
            }
        } else {
            row.key.name = row.info.name.value_or("");
            // Processes without a pid are told apart by counting equal names in listing order: the
            // first "x" gets 0, the next one 1. A missing name counts as an empty one.
            row.key.occurrence = nameOccurrences[row.key.name]++;
        }
        rows.push_back(std::move(row));
    }
    const bool countChanged = rows.size() != m_delivered.size();
    // The swap hands the old listing's buffer to m_incoming for reuse. It has to happen before
    // showDelivered, which fills m_incoming again from m_delivered.
    std::swap(m_delivered, rows);
    rows.clear();
    showDelivered(m_orderHeld);
    if (countChanged) Q_EMIT deliveredCountChanged();
}

// Works on copies, because applyRows moves records out of the rows it is given and may rewrite
// their keys. m_delivered stays intact, so a shorter search text can bring rows back without a new
// listing.
void ProcessListModel::showDelivered(bool keepOrder) {
    std::vector<Row>& rows = m_incoming;
    rows.clear();
    rows.reserve(m_delivered.size());
    for (const Row& row : m_delivered) {
        if (ProcessTableRules::matchesSearch(row.info, m_search)) rows.push_back(row);
    }
    applyRows(rows, keepOrder ? heldOrder(rows) : displayOrder(rows));
    rows.clear();
}

// Rows already shown keep their relative places and new ones follow in sort order. With A B C
// shown and an incoming sort order of D C A, the result is A C D.
std::vector<std::uint32_t> ProcessListModel::heldOrder(const std::vector<Row>& rows) const {
    std::unordered_map<RowKey, std::uint32_t, RowKeyHash> shown;
    shown.reserve(m_order.size());
    for (std::size_t row = 0; row < m_order.size(); ++row) shown.emplace(rowAt(row).key, static_cast<std::uint32_t>(row));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;  // (shown place, position in rows)
    std::vector<std::uint32_t> order;
    for (std::uint32_t position : displayOrder(rows)) {
        if (const auto found = shown.find(rows[position].key); found != shown.end()) kept.emplace_back(found->second, position);
        else order.push_back(position);
    }
    // Two incoming rows with one pid find the same shown place; the stable sort leaves them in
    // sort order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint32_t> held;
    held.reserve(rows.size());
    for (const auto& entry : kept) held.push_back(entry.second);
    held.insert(held.end(), order.begin(), order.end());
    return held;
}

// Filters and sorts afresh even while the order is held; later updates then hold the new
// arrangement.
void ProcessListModel::setSearchText(const QString& text) {
    if (text == m_searchText) return;
    m_searchText = text;
    m_search = text.toStdString();
    showDelivered(false);
    Q_EMIT searchTextChanged();
}

void ProcessListModel::setOrderHeld(bool held) {
    if (held == m_orderHeld) return;
    m_orderHeld = held;
    // Starting a hold changes no row. Ending it sorts the latest listing at once, since updates
    // that arrived meanwhile only refreshed rows in place.
    if (!held) showDelivered(false);
    Q_EMIT orderHeldChanged();
}

QString ProcessListModel::rowKey(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_order.size()) return {};
    return keyText(rowAt(static_cast<std::size_t>(row)).key);
}

// Finds a row again by the text from rowKey after rows have moved, with a linear scan. It returns
// -1 for an empty key and for a row that is gone or filtered out.
int ProcessListModel::rowWithKey(const QString& key) const {
    if (key.isEmpty()) return -1;
    for (std::size_t row = 0; row < m_order.size(); ++row) {
        if (keyText(rowAt(row).key) == key) return static_cast<int>(row);
    }
    return -1;
}

// Returns positions in rows, largest value first. Sort values are computed once per row and not in
// each comparison.
std::vector<std::uint32_t> ProcessListModel::displayOrder(const std::vector<Row>& rows) const {
    const ProcessUsageSort key = ruleSortOf(m_sort);
    std::vector<std::pair<double, std::uint32_t>> keyed(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keyed[i] = {ProcessTableRules::sortValue(rows[i].info, key), static_cast<std::uint32_t>(i)};
    std::sort(keyed.begin(), keyed.end(), [&rows](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        // Equal values keep their listing order; without this tie-break std::sort could arrange
        // them differently on each refresh and cause needless moves.
        return rows[a.second].sourcePosition < rows[b.second].sourcePosition;
    });
    std::vector<std::uint32_t> order(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    return order;
}

void ProcessListModel::setSort(SortKey sort) {
    if (sort == m_sort) return;
    m_sort = sort;
    showDelivered(false);
    Q_EMIT headerChanged();
    Q_EMIT sortChanged();
}

// Texts are produced in data() at the time of reading, so no record changes; announcing every row
// makes views read them again.
void ProcessListModel::setLanguage(Language language) {
    if (language == m_language) return;
    m_language = language;
    Q_EMIT headerChanged();
    if (!m_order.empty()) Q_EMIT dataChanged(index(0), index(static_cast<int>(m_order.size()) - 1));
}

// The row must exist, since at() throws otherwise. The reference points into m_slots and may
// dangle after the next change of rows, because inserting and compacting can reallocate the slots.
const ProcessInfo& ProcessListModel::process(int row) const { return m_slots[m_order.at(static_cast<std::size_t>(row))].info; }

std::optional<std::uint64_t> ProcessListModel::startTicks(int row) const {
    return m_slots[m_order.at(static_cast<std::size_t>(row))].startTicks;
}

// A row listed without a start time is never offered for termination, in line with the refusal in
// terminate().
bool ProcessListModel::canTerminate(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_order.size() || m_control == nullptr) return false;
    const Row& entry = rowAt(static_cast<std::size_t>(row));
    return entry.startTicks.has_value() && m_control->canTerminate(entry.info.pid);
}

QString ProcessListModel::quit(int row) { return terminate(row, false); }
QString ProcessListModel::forceQuit(int row) { return terminate(row, true); }

// Returns an empty string on success and otherwise a message in the current language. A stale row
// number or a missing control is reported as a process that does not exist.
QString ProcessListModel::terminate(int row, bool force) {
    using Kind = status::ProcessControlFailure::Kind;
    if (row < 0 || static_cast<std::size_t>(row) >= m_order.size() || m_control == nullptr) {
        return toQString(status::ProcessControlFailure{Kind::NoSuchProcess}.errorDescription().in(m_language));
    }
    const Row& entry = rowAt(static_cast<std::size_t>(row));
    if (!entry.info.pid) return toQString(status::ProcessControlFailure{Kind::InvalidPID}.errorDescription().in(m_language));
    // Without the start time it was listed with, the pid alone may name another process by now.
    if (!entry.startTicks) return toQString(status::ProcessControlFailure{Kind::NoSuchProcess}.errorDescription().in(m_language));
    // The listed start time goes along with the pid, so the control can tell the listed process
    // from a later one under the same pid.
    const auto failure = m_control->terminate(*entry.info.pid, force, entry.startTicks);
    return failure ? toQString(failure->errorDescription().in(m_language)) : QString();
}

QString ProcessListModel::confirmationMessage(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_order.size()) return {};
    return toQString(ProcessTableRules::confirmationMessage(rowAt(static_cast<std::size_t>(row)).info, m_language));
}

// Brings the shown rows to the target, which is rows read through order, in three steps: remove,
// move, insert. Every change to m_order sits between its begin and end call, as Qt's views and
// proxies require. Both the keys and the records in rows may be altered or moved out.
void ProcessListModel::applyRows(std::vector<Row>& rows, const std::vector<std::uint32_t>& order) {
    auto targetAt = [&rows, &order](std::size_t i) -> Row& { return rows[order[i]]; };
    const std::size_t targetCount = order.size();
    std::unordered_map<RowKey, std::uint32_t, RowKeyHash> targetIndex;
    targetIndex.reserve(targetCount);
    for (std::size_t i = 0; i < targetCount; ++i) {
        // A repeated key (a listing that names one pid twice) keeps its first place; the
        // repeat becomes a row of its own, keyed by its position.
        if (!targetIndex.emplace(targetAt(i).key, static_cast<std::uint32_t>(i)).second) {
            // The position makes the new key unique within this listing. The record keeps its pid;
            // only the identity of the row changes.
            targetAt(i).key.hasPid = false;
            targetAt(i).key.name = "\x01repeat-" + std::to_string(targetAt(i).key.pid);
            targetAt(i).key.occurrence = static_cast<std::uint32_t>(i);
            targetIndex.emplace(targetAt(i).key, static_cast<std::uint32_t>(i));
        }
    }

    // 1. Remove the rows that are gone, bottom up, one block at a time. `current` holds each
    //    remaining row's place in the target.
    std::vector<std::uint32_t> current(m_order.size());
    for (std::size_t row = 0; row < m_order.size(); ++row) {
        const auto found = targetIndex.find(rowAt(row).key);
        current[row] = found == targetIndex.end() ? kGone : found->second;
    }
    // Going from the bottom up leaves the numbers of the rows still to be checked unchanged. With
    // places 2, gone, gone, 0 the loop keeps row 3, removes rows 1 to 2 in one call and keeps row
    // 0.
    for (std::size_t end = m_order.size(); end > 0;) {
        if (current[end - 1] != kGone) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && current[begin - 1] == kGone) --begin;
        beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
        m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(begin), m_order.begin() + static_cast<std::ptrdiff_t>(end));
        current.erase(current.begin() + static_cast<std::ptrdiff_t>(begin), current.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = begin;
    }

    // 2. Put the remaining rows in their new relative order with few moves: the longest run
    //    already in order stays; every other row, taken in target order, moves just behind the
    //    row that precedes it in the target (a staying row or one moved before it).
    std::vector<std::uint32_t> where(targetCount, kGone);  // target place -> current row
    // Every remaining row has a target place by now, so no kGone is used as an index here. From
    // here on m_order, current and where have to change together.
    for (std::size_t row = 0; row < current.size(); ++row) where[current[row]] = static_cast<std::uint32_t>(row);
    const std::vector<bool> staying = stayingPositions(current);
    std::vector<std::uint32_t> stayingTargets;
    std::vector<std::uint32_t> moving;
    // The staying rows are visited from top to bottom and form an increasing run, which is what
    // lets the binary search below work on them.
    for (std::size_t row = 0; row < current.size(); ++row) (staying[row] ? stayingTargets : moving).push_back(current[row]);
    std::sort(moving.begin(), moving.end());  // stayingTargets is ascending already
    std::optional<std::uint32_t> lastMoved;
    for (std::uint32_t targetPlace : moving) {
        // The predecessor is the nearest lower target place that is already settled: the last row
        // handled or a staying row, whichever is higher. Places of rows not inserted yet are
        // passed over, so where[] holds a real row for it.
        std::optional<std::uint32_t> predecessor = lastMoved;
        const auto below = std::lower_bound(stayingTargets.begin(), stayingTargets.end(), targetPlace);
        if (below != stayingTargets.begin() && (!predecessor || *std::prev(below) > *predecessor)) predecessor = *std::prev(below);
        lastMoved = targetPlace;
        const std::size_t from = where[targetPlace];
        // Qt counts the destination before the row is taken out. For shown C A B and target A B C,
        // only C moves: from is 0, B stands at row 2 and the destination is 3.
        const std::size_t destination = predecessor ? where[*predecessor] + 1 : 0;
        // Both values mean that the row already stands behind its predecessor, and beginMoveRows
        // refuses such a move.
        if (destination == from || destination == from + 1) continue;
        beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(destination));
        std::size_t first = from;
        std::size_t last = destination;  // the rows from..destination or destination..from shift by one
        // A rotation by one place moves the row and shifts those in between. Going down, the row
        // ends at destination - 1, because its own removal closes a gap above.
        if (destination > from) {
            std::rotate(m_order.begin() + static_cast<std::ptrdiff_t>(from), m_order.begin() + static_cast<std::ptrdiff_t>(from + 1),
                        m_order.begin() + static_cast<std::ptrdiff_t>(destination));
            std::rotate(current.begin() + static_cast<std::ptrdiff_t>(from), current.begin() + static_cast<std::ptrdiff_t>(from + 1),
                        current.begin() + static_cast<std::ptrdiff_t>(destination));
        } else {
            std::rotate(m_order.begin() + static_cast<std::ptrdiff_t>(destination), m_order.begin() + static_cast<std::ptrdiff_t>(from),
                        m_order.begin() + static_cast<std::ptrdiff_t>(from + 1));
            std::rotate(current.begin() + static_cast<std::ptrdiff_t>(destination), current.begin() + static_cast<std::ptrdiff_t>(from),
                        current.begin() + static_cast<std::ptrdiff_t>(from + 1));
            first = destination;
            last = from + 1;
        }
        // Only rows inside the shifted range have new numbers, so the rest of the table stays
        // valid.
        for (std::size_t row = first; row < last; ++row) where[current[row]] = static_cast<std::uint32_t>(row);
        endMoveRows();
    }

    // 3. Insert the new rows and refresh the changed ones, each block in one notification.
    std::size_t changedBegin = 0;
    // The range is half open. If rows 3, 4 and 7 change, row 7 does not touch the end at 5, so 3
    // to 4 is announced first and 7 on its own later.
    std::size_t changedEnd = 0;  // an empty range
    auto flushChanged = [&] {
        if (changedEnd > changedBegin)
            Q_EMIT dataChanged(index(static_cast<int>(changedBegin)), index(static_cast<int>(changedEnd - 1)));
        changedBegin = changedEnd = 0;
    };
    for (std::size_t i = 0; i < targetCount;) {
        if (i < m_order.size() && rowAt(i).key == targetAt(i).key) {
            Row& row = rowAt(i);
            // Has to be worked out before the record is overwritten. The start time counts too,
            // because CanTerminate depends on it.
            const bool changed = !sameShownRecord(row.info, targetAt(i).info) || row.startTicks != targetAt(i).startTicks;
            row.info = std::move(targetAt(i).info);
            row.startTicks = targetAt(i).startTicks;
            // Refreshed without counting as a change, since no role shows it.
            row.sourcePosition = targetAt(i).sourcePosition;
            if (changed) {
                if (changedEnd != i) flushChanged();
                if (changedEnd == changedBegin) changedBegin = i;
                changedEnd = i + 1;
            }
            ++i;
            continue;
        }
        // The rows before i already match the target, so a mismatch here means that new rows
        // belong in front of the next shown one, or at the end if none is left. They are collected
        // up to that row and inserted as one block.
        flushChanged();
        // The next row already listed is the next surviving row of the target.
        std::size_t end = i + 1;
        while (end < targetCount && !(i < m_order.size() && rowAt(i).key == targetAt(end).key)) ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        std::vector<std::uint32_t> newSlots;
        newSlots.reserve(end - i);
        for (std::size_t k = i; k < end; ++k) {
            // New records are always appended and slots of removed rows are not reused, so
            // existing slot numbers stay valid until the compaction below.
            newSlots.push_back(static_cast<std::uint32_t>(m_slots.size()));
            m_slots.push_back(std::move(targetAt(k)));
        }
        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(i), newSlots.begin(), newSlots.end());
        endInsertRows();
        i = end;
    }
    flushChanged();

    // Reclaim the newSlots of removed rows; the display order does not change.
    if (m_slots.size() > 2 * m_order.size() + 64) {
        std::vector<Row> compact;
        compact.reserve(m_order.size());
        for (std::uint32_t& slot : m_order) {
            compact.push_back(std::move(m_slots[slot]));
            slot = static_cast<std::uint32_t>(compact.size() - 1);
        }
        m_slots = std::move(compact);
    }
}

}  // namespace sorvi::overview
