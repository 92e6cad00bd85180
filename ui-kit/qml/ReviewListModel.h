#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/scan-model/ScanItem.h"

namespace sorvi::previews {
struct ReviewPresentationModel;
}

namespace sorvi::kit {

// The rows of a review list: one per scan item of a review presentation model, in its order,
// with the texts and flags a row draws, the keyboard highlight, and the selection as the list
// counts it. Clicks, Space, previews and reveals are reported as requests. By default the
// selection changes only when the owner hands in a new one; with `ownsSelection` the list keeps
// it itself (a click or Space toggles the row, and `selectAll` / `clearSelection` work on the
// selectable rows), and the owner reads it back. Texts are built when a row is drawn, so only
// visible rows cost anything. Main thread only.
class ReviewListModel : public QAbstractListModel {
    Q_OBJECT
    // Fixture rows for pages and tests without a presentation model: a list of
    // {path, kind, disposition, rationale, risk, logicalBytes, allocatedBytes}.
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsReplaced)
    // The selected paths (only paths of current rows select anything).
    Q_PROPERTY(QStringList selectedPaths READ selectedPaths WRITE setSelectedPaths NOTIFY selectionChanged)
    Q_PROPERTY(QString homePath READ homePath WRITE setHomePath NOTIFY homePathChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    // The keyboard highlight: a row's path, or "" for none. Kept when the rows change and the
    // path is still among them; cleared otherwise.
    Q_PROPERTY(QString highlightedPath READ highlightedPath WRITE setHighlightedPath NOTIFY highlightedPathChanged)
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY highlightedPathChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsReplaced)
    // Selected rows that may be selected at all, and how many such rows there are.
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int selectableCount READ selectableCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    // The size of the selected selectable rows ("Disk usage …, …"), "" when none is selected.
    Q_PROPERTY(QString selectionDetail READ selectionDetail NOTIFY selectionChanged)
    // The list changes its selection itself on a click, Space, select all and clear.
    Q_PROPERTY(bool ownsSelection READ ownsSelection WRITE setOwnsSelection NOTIFY ownsSelectionChanged)

public:
    enum class Role {
        ItemId = Qt::UserRole + 1,
        Path,
        Name,
        PathText,
        ReasonText,
        SizeText,
        Selected,
        Selectable,
        CanPreview,
        IsProtected,
        IsFolder,
        Highlighted,
        AccessibleLabel,
        AccessibleValue,
    };

    explicit ReviewListModel(QObject* parent = nullptr);
    ~ReviewListModel() override;

    // Replaces the rows and the selection: a model reset when the rows changed, otherwise only
    // the selection marks of changed rows are updated.
    void setPresentation(const previews::ReviewPresentationModel& model);
    // The same without copying the rows: the way to hand over a large list.
    void setPresentation(previews::ReviewPresentationModel&& model);
    // The rows' items, in order.
    [[nodiscard]] const std::vector<scan::ScanItem>& items() const noexcept { return m_items; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QVariantList rows() const { return m_fixture; }
    void setRows(const QVariantList& rows);
    [[nodiscard]] QStringList selectedPaths() const;
    void setSelectedPaths(const QStringList& paths);
    [[nodiscard]] QString homePath() const { return m_home; }
    void setHomePath(const QString& home);
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] QString highlightedPath() const { return m_highlighted; }
    void setHighlightedPath(const QString& path);
    [[nodiscard]] int highlightedRow() const;
    [[nodiscard]] int count() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] int selectedCount() const;
    [[nodiscard]] int selectableCount() const;
    [[nodiscard]] bool allSelected() const;
    [[nodiscard]] QString selectionDetail() const;
    [[nodiscard]] bool ownsSelection() const noexcept { return m_ownsSelection; }
    void setOwnsSelection(bool owns);
    // The selected selectable rows' items, in row order, each path once.
    [[nodiscard]] std::vector<scan::ScanItem> committedItems() const;

    // The selected paths that a cleanup may commit: selected paths of current selectable rows,
    // in row order.
    Q_INVOKABLE [[nodiscard]] QStringList committedPaths() const;
    // A click on a row: asks to toggle it when it may be selected.
    Q_INVOKABLE void activate(int row);
    // Asks to preview / reveal the row's item; a preview of a protected row is refused here too.
    Q_INVOKABLE void preview(int row);
    Q_INVOKABLE void reveal(int row);
    // One key press (Qt key and modifiers); true when it was used and must not travel further.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // Selection changes of a list that owns its selection (see `ownsSelection`); only selectable
    // rows are ever selected this way.
    Q_INVOKABLE void toggle(const QString& path);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // The first row whose path is `path`, or -1.
    Q_INVOKABLE [[nodiscard]] int rowOfPath(const QString& path) const;

Q_SIGNALS:
    void rowsReplaced();
    void selectionChanged();
    void homePathChanged();
    void englishChanged();
    void highlightedPathChanged();
    void ownsSelectionChanged();
    // Requests for the owner.
    void toggleRequested(const QString& path, const QString& itemId);
    void previewRequested(const QString& path, bool isProtected);
    void revealRequested(const QString& path);

private:
    void replaceItems(std::vector<scan::ScanItem> items, std::unordered_set<scan::ScanItemID> selected);
    void applySelection(std::unordered_set<scan::ScanItemID> selected);
    void setEverySelectableRow(bool selected);
    [[nodiscard]] bool isSelected(const scan::ScanItem& item) const { return m_selected.contains(item.id()); }
    [[nodiscard]] int firstRowOfPath(std::string_view path) const;

    std::vector<scan::ScanItem> m_items;
    // Views of the rows' paths (into m_items, rebuilt with it), for the key map and lookups.
    std::vector<std::string_view> m_paths;
    std::unordered_map<std::string_view, int> m_firstRowOfPath;
    std::unordered_set<scan::ScanItemID> m_selected;
    QVariantList m_fixture;
    QString m_home;
    QString m_highlighted;
    bool m_english = true;
    bool m_ownsSelection = false;
};

}  // namespace sorvi::kit
