#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/overview/rules/OverviewTheme.h"
#include "app/overview/rules/ProcessTableRules.h"

namespace sorvi::status {
class ProcessControl;
}

namespace sorvi::overview {

// The overview's process table as a list model.
//
// Rows are matched across refreshes by process: a record with a pid by its pid and the start
// time it was listed with (a recycled pid is a new row), a record without one by its name and
// its position among the records of that name. A refresh or a change of the sort key changes
// the rows with removals, moves, inserts and dataChanged, never with a reset, so views keep
// their per-row state (hover) and selection.
//
// Each row remembers the start time it was listed with; quit and force quit hand it to the
// process control, which refuses a process that took over the pid since. Rows whose start time
// is unknown are not terminable. `rowKey` names a row's process in a text that stays valid
// across refreshes (`rowWithKey` finds it again), so an action can be bound to the process a
// person pressed rather than to a place in the list.
//
// `searchText` keeps only the processes whose name, command or pid contains it. While
// `orderHeld` is set (the pointer or the keyboard is on the list) a refresh keeps the rows in
// the order they are shown: figures change and ended processes leave, new ones are added at the
// end; clearing it sorts again. A change of the sort key or of the search sorts at once.
//
// Lives on one thread (the main thread); not thread-safe.
class ProcessListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(SortKey sort READ sort WRITE setSort NOTIFY sortChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool orderHeld READ orderHeld WRITE setOrderHeld NOTIFY orderHeldChanged)
    // Processes delivered by the last refresh, before the search.
    Q_PROPERTY(int deliveredCount READ deliveredCount NOTIFY deliveredCountChanged)

public:
    enum class SortKey { Cpu, Memory };
    Q_ENUM(SortKey)

    enum class Role {
        Name = Qt::UserRole + 1,
        Detail,
        PidText,
        Pid,
        Command,
        CpuText,
        MemoryText,
        CpuTint,
        MemoryTint,
        CanTerminate,
        CanReveal,
    };
    // The table's header columns: process, PID, CPU, memory, action.
    static constexpr int headerColumnCount = 5;

    // `control` may be null (nothing is terminable); it must outlive the model.
    explicit ProcessListModel(status::ProcessControl* control, QObject* parent = nullptr);
    ~ProcessListModel() override;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Replaces the listed processes. `startTicks` maps a pid to the start time it was listed with.
    void update(std::vector<ProcessInfo> processes, std::map<std::int64_t, std::uint64_t> startTicks = {});

    [[nodiscard]] SortKey sort() const { return m_sort; }
    void setSort(SortKey sort);
    void setLanguage(Language language);
    [[nodiscard]] const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    [[nodiscard]] bool orderHeld() const { return m_orderHeld; }
    void setOrderHeld(bool held);
    [[nodiscard]] int deliveredCount() const { return static_cast<int>(m_delivered.size()); }

    // The row's process as a text ("" outside the rows), and the row that shows that process
    // now (-1 when none: it ended, left the listing or is hidden by the search).
    Q_INVOKABLE QString rowKey(int row) const;
    Q_INVOKABLE int rowWithKey(const QString& key) const;

    [[nodiscard]] const ProcessInfo& process(int row) const;
    [[nodiscard]] bool canTerminate(int row) const;
    [[nodiscard]] std::optional<std::uint64_t> startTicks(int row) const;

    // The header column's title in the model's language ("" outside the header), and whether
    // pressing it selects the current sort key (the CPU and memory columns order the table).
    Q_INVOKABLE QString columnTitle(int column) const;
    Q_INVOKABLE bool isSortColumn(int column) const;
    // Pressing a sortable column's header: selects its key (pressing the selected one changes nothing).
    Q_INVOKABLE void pressColumn(int column);

    // Asks the row's process to quit (SIGTERM) or kills it (SIGKILL). Returns the failure
    // message in the model's language, empty when the signal was sent.
    Q_INVOKABLE QString quit(int row);
    Q_INVOKABLE QString forceQuit(int row);
    // The force-quit confirmation's message for a row.
    Q_INVOKABLE QString confirmationMessage(int row) const;

Q_SIGNALS:
    void sortChanged();
    void searchTextChanged();
    void orderHeldChanged();
    void deliveredCountChanged();
    // The header's titles or selected column changed.
    void headerChanged();

public:
    struct RowKey {
        std::int64_t pid = 0;
        std::uint64_t start = 0;
        std::uint32_t occurrence = 0;
        bool hasPid = false;
        std::string name;
        friend bool operator==(const RowKey&, const RowKey&) = default;
    };
    struct RowKeyHash {
        std::size_t operator()(const RowKey& key) const noexcept;
    };

private:
    struct Row {
        RowKey key;
        ProcessInfo info;
        std::optional<std::uint64_t> startTicks;
        std::uint32_t sourcePosition = 0;  // place in the delivered list, the tie-break of the sort
    };

    [[nodiscard]] const Row& rowAt(std::size_t row) const { return m_slots[m_order[row]]; }
    [[nodiscard]] Row& rowAt(std::size_t row) { return m_slots[m_order[row]]; }
    // The display order of `rows`: by the sort key's value, highest first, then delivered order.
    [[nodiscard]] std::vector<std::uint32_t> displayOrder(const std::vector<Row>& rows) const;
    // While the order is held: the rows already shown in their shown order, then the others in
    // display order.
    [[nodiscard]] std::vector<std::uint32_t> heldOrder(const std::vector<Row>& rows) const;
    // Shows the delivered rows the search keeps, sorted, or in the held order when `keepOrder`.
    void showDelivered(bool keepOrder);
    // Makes the rows `rows[order[0]], rows[order[1]], …`, taking the records out of `rows`.
    void applyRows(std::vector<Row>& rows, const std::vector<std::uint32_t>& order);
    QString terminate(int row, bool force);

    status::ProcessControl* m_control;
    Language m_language = Language::English;
    SortKey m_sort = SortKey::Cpu;
    // Rows live in slots; the display order is a list of slot numbers, so a move shifts
    // integers, not records. Slots of removed rows are reclaimed once they outnumber the rows.
    std::vector<Row> m_slots;
    std::vector<std::uint32_t> m_order;
    std::vector<Row> m_incoming;  // reused between refreshes, so a refresh does not fault in fresh pages
    std::vector<Row> m_delivered;  // the last refresh's rows, keyed, in delivered order
    QString m_searchText;
    std::string m_search;  // m_searchText in UTF-8
    bool m_orderHeld = false;
};

}  // namespace sorvi::overview
