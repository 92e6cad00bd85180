#include "app/overview/models/ProcessListModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "core/system-status/ProcessControl.h"

namespace sorvi::overview {
namespace {

ProcessUsageSort ruleSortOf(ProcessListModel::SortKey key) {
    return key == ProcessListModel::SortKey::Cpu ? ProcessUsageSort::Cpu : ProcessUsageSort::Memory;
}

// Bitwise equality, so that two NaN figures count as unchanged rather than as a change on
// every refresh.
bool sameFigure(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

bool sameShownRecord(const ProcessInfo& a, const ProcessInfo& b) {
    return a.pid == b.pid && a.name == b.name && a.command == b.command && sameFigure(a.cpu, b.cpu) &&
           sameFigure(a.memory, b.memory);
}

QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Longest increasing subsequence of `sequence` (distinct values): which positions keep their place.
std::vector<bool> stayingPositions(const std::vector<std::size_t>& sequence) {
    std::vector<std::size_t> tails;      // positions into `sequence`
    std::vector<std::ptrdiff_t> parent(sequence.size(), -1);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                                   [&sequence](std::size_t position, std::size_t value) { return sequence[position] < value; });
        if (it != tails.begin()) parent[i] = static_cast<std::ptrdiff_t>(*(it - 1));
        if (it == tails.end()) tails.push_back(i);
        else *it = i;
    }
    std::vector<bool> staying(sequence.size(), false);
    std::ptrdiff_t at = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back());
    while (at >= 0) {
        staying[static_cast<std::size_t>(at)] = true;
        at = parent[static_cast<std::size_t>(at)];
    }
    return staying;
}

}  // namespace

std::size_t ProcessListModel::RowKeyHash::operator()(const RowKey& key) const noexcept {
    if (key.hasPid) return std::hash<std::int64_t>{}(key.pid) ^ (std::hash<std::uint64_t>{}(key.start) << 1);
    return std::hash<std::string>{}(key.name) ^ (static_cast<std::size_t>(key.occurrence) * 0x9E3779B97F4A7C15ull);
}

ProcessListModel::ProcessListModel(status::ProcessControl* control, QObject* parent)
    : QAbstractListModel(parent), m_control(control) {}

ProcessListModel::~ProcessListModel() = default;

int ProcessListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ProcessListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const ProcessInfo& info = row.info;
    switch (role) {
        case Qt::DisplayRole:
        case static_cast<int>(Role::Name): return toQString(ProcessTableRules::displayName(info, m_language));
        case static_cast<int>(Role::Detail): return toQString(ProcessTableRules::detailText(info, m_language));
        case static_cast<int>(Role::PidText): return toQString(ProcessTableRules::pidText(info));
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

void ProcessListModel::update(std::vector<ProcessInfo> processes, std::map<std::int64_t, std::uint64_t> startTicks) {
    m_source = std::move(processes);
    m_startTicks = std::move(startTicks);
    applyRows(targetRows());
}

void ProcessListModel::setSort(SortKey sort) {
    if (sort == m_sort) return;
    m_sort = sort;
    applyRows(targetRows());
    emit headerChanged();
    emit sortChanged();
}

void ProcessListModel::setLanguage(Language language) {
    if (language == m_language) return;
    m_language = language;
    emit headerChanged();
    if (!m_rows.empty()) emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
}

const ProcessInfo& ProcessListModel::process(int row) const { return m_rows.at(static_cast<std::size_t>(row)).info; }

std::optional<std::uint64_t> ProcessListModel::startTicks(int row) const {
    return m_rows.at(static_cast<std::size_t>(row)).startTicks;
}

bool ProcessListModel::canTerminate(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size() || m_control == nullptr) return false;
    const Row& entry = m_rows[static_cast<std::size_t>(row)];
    return entry.startTicks.has_value() && m_control->canTerminate(entry.info.pid);
}

QString ProcessListModel::quit(int row) { return terminate(row, false); }
QString ProcessListModel::forceQuit(int row) { return terminate(row, true); }

QString ProcessListModel::terminate(int row, bool force) {
    using Kind = status::ProcessControlFailure::Kind;
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size() || m_control == nullptr) {
        return toQString(status::ProcessControlFailure{Kind::NoSuchProcess}.errorDescription().in(m_language));
    }
    const Row& entry = m_rows[static_cast<std::size_t>(row)];
    if (!entry.info.pid) return toQString(status::ProcessControlFailure{Kind::InvalidPID}.errorDescription().in(m_language));
    // Without the start time it was listed with, the pid alone may name another process by now.
    if (!entry.startTicks) return toQString(status::ProcessControlFailure{Kind::NoSuchProcess}.errorDescription().in(m_language));
    const auto failure = m_control->terminate(*entry.info.pid, force, entry.startTicks);
    return failure ? toQString(failure->errorDescription().in(m_language)) : QString();
}

QString ProcessListModel::confirmationMessage(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) return {};
    return toQString(ProcessTableRules::confirmationMessage(m_rows[static_cast<std::size_t>(row)].info, m_language));
}

std::vector<ProcessListModel::Row> ProcessListModel::targetRows() const {
    const auto order = ProcessTableRules::order(m_source, ruleSortOf(m_sort));
    std::unordered_map<std::string, std::uint32_t> nameOccurrences;
    std::vector<Row> rows;
    rows.reserve(order.size());
    for (std::size_t position : order) {
        const ProcessInfo& info = m_source[position];
        Row row{{}, info, std::nullopt};
        if (info.pid) {
            row.key.hasPid = true;
            row.key.pid = *info.pid;
            if (auto found = m_startTicks.find(*info.pid); found != m_startTicks.end()) {
                row.startTicks = found->second;
                row.key.start = found->second;
            }
        } else {
            row.key.name = info.name.value_or("");
            row.key.occurrence = nameOccurrences[row.key.name]++;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void ProcessListModel::applyRows(std::vector<Row> target) {
    std::unordered_map<RowKey, std::size_t, RowKeyHash> targetIndex;
    targetIndex.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        // A repeated key (two records naming one pid) keeps its first place; the repeat
        // becomes a row of its own by position among the records of its name.
        auto [it, inserted] = targetIndex.emplace(target[i].key, i);
        if (!inserted) {
            target[i].key.hasPid = false;
            target[i].key.name = "\x01pid-repeat" + std::to_string(target[i].key.pid);
            target[i].key.occurrence = static_cast<std::uint32_t>(i);
            targetIndex.emplace(target[i].key, i);
        }
    }

    // 1. Remove the rows that are gone, bottom up, one block at a time.
    for (std::size_t end = m_rows.size(); end > 0;) {
        if (targetIndex.contains(m_rows[end - 1].key)) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && !targetIndex.contains(m_rows[begin - 1].key)) --begin;
        beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(begin), m_rows.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = begin;
    }

    // 2. Put the remaining rows in their new relative order with as few moves as possible:
    // the longest run already in order stays, every other row moves behind its predecessor.
    std::vector<std::size_t> current(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) current[i] = targetIndex.at(m_rows[i].key);
    const std::vector<bool> staying = stayingPositions(current);
    std::set<std::size_t> placed;
    std::vector<std::size_t> moving;
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (staying[i]) placed.insert(current[i]);
        else moving.push_back(current[i]);
    }
    std::sort(moving.begin(), moving.end());
    auto positionOf = [&current](std::size_t targetPosition) {
        return static_cast<std::size_t>(std::find(current.begin(), current.end(), targetPosition) - current.begin());
    };
    for (std::size_t targetPosition : moving) {
        const std::size_t from = positionOf(targetPosition);
        auto next = placed.lower_bound(targetPosition);
        std::size_t destination = 0;
        if (next != placed.begin()) destination = positionOf(*std::prev(next)) + 1;
        placed.insert(targetPosition);
        if (destination == from || destination == from + 1) continue;
        beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(destination));
        if (destination > from) {
            std::rotate(m_rows.begin() + static_cast<std::ptrdiff_t>(from), m_rows.begin() + static_cast<std::ptrdiff_t>(from + 1),
                        m_rows.begin() + static_cast<std::ptrdiff_t>(destination));
            std::rotate(current.begin() + static_cast<std::ptrdiff_t>(from), current.begin() + static_cast<std::ptrdiff_t>(from + 1),
                        current.begin() + static_cast<std::ptrdiff_t>(destination));
        } else {
            std::rotate(m_rows.begin() + static_cast<std::ptrdiff_t>(destination), m_rows.begin() + static_cast<std::ptrdiff_t>(from),
                        m_rows.begin() + static_cast<std::ptrdiff_t>(from + 1));
            std::rotate(current.begin() + static_cast<std::ptrdiff_t>(destination), current.begin() + static_cast<std::ptrdiff_t>(from),
                        current.begin() + static_cast<std::ptrdiff_t>(from + 1));
        }
        endMoveRows();
    }

    // 3. Insert the new rows and refresh the changed ones, each block in one notification.
    std::size_t changedBegin = 0;
    std::size_t changedEnd = 0;  // empty range
    auto flushChanged = [&] {
        if (changedEnd > changedBegin)
            emit dataChanged(index(static_cast<int>(changedBegin)), index(static_cast<int>(changedEnd - 1)));
        changedBegin = changedEnd = 0;
    };
    for (std::size_t i = 0; i < target.size();) {
        if (i < m_rows.size() && m_rows[i].key == target[i].key) {
            if (!sameShownRecord(m_rows[i].info, target[i].info) || m_rows[i].startTicks != target[i].startTicks) {
                m_rows[i].info = std::move(target[i].info);
                m_rows[i].startTicks = target[i].startTicks;
                if (changedEnd != i) flushChanged();
                if (changedEnd == changedBegin) changedBegin = i;
                changedEnd = i + 1;
            }
            ++i;
            continue;
        }
        flushChanged();
        std::size_t end = i + 1;
        // The next row already in the list is the next surviving row of the target.
        while (end < target.size() && !(i < m_rows.size() && m_rows[i].key == target[end].key)) ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(target.begin() + static_cast<std::ptrdiff_t>(i)),
                      std::make_move_iterator(target.begin() + static_cast<std::ptrdiff_t>(end)));
        endInsertRows();
        i = end;
    }
    flushChanged();
}

}  // namespace sorvi::overview
