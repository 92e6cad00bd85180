/*
 * Serves scan items to QML as a flat list and keeps selection and highlight in step with the rows.
 * New rows, from a presentation model or fixture maps, go through replaceItems, which resets the
 * model or, when the rows are equal, only updates selection marks. Selection is stored by item id
 * but exchanged mostly by path, and changes on unchanged rows go through applySelection, which
 * finds the rows to redraw. Key presses lead to the same activate and preview calls that QML can
 * make. The path views and the path-to-row map point into the stored items, so all three must be
 * replaced together.
 */
#include "ui-kit/qml/ReviewListModel.h"

#include "ui-kit/qml/QtReviewKeys.h"

#include <set>
#include <utility>

#include "core/cleanup/RemovalPreCheck.h"
#include "core/previews/ReviewPresentationModel.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/RawValue.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/ReviewKeyMap.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

namespace {

QString reviewQ(const std::string& text) { return QString::fromStdString(text); }

// Reads an enum from its raw text in a fixture row. Text that matches no raw value yields the
// fallback, so a mistyped kind becomes the caller's default instead of an error.
template <typename E>
E reviewEnum(const QVariantMap& row, const char* key, E fallback) {
    const auto value = scan::fromRawValue<E>(row.value(QLatin1String(key)).toString().toStdString());
    return value.value_or(fallback);
}

// A missing or null size stays unavailable, which differs from a measured zero: a row without
// logicalBytes has no known size, while logicalBytes 0 is exactly 0.
scan::ByteMeasurement reviewBytes(const QVariantMap& row, const char* key) {
    const QVariant value = row.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) {
        return scan::ByteMeasurement::unavailable();
    }
    return scan::ByteMeasurement::exact(value.toLongLong());
}

// Only the exact texts "allowed" and "blocked" count; anything else, a missing key included, is
// not evaluated. Allowed rows name their reason under "rationale", blocked ones under
// "blockedRationale".
scan::DeletionDisposition reviewDisposition(const QVariantMap& row) {
    const QString disposition = row.value(QStringLiteral("disposition")).toString();
    if (disposition == QLatin1String("allowed")) {
        return scan::DeletionDisposition::allowed(
            scan::DeletionMethod::MoveToTrash,
            reviewEnum(row, "rationale", scan::DeletionRationale::UserSelected));
    }
    if (disposition == QLatin1String("blocked")) {
        // A row its removal road refuses names the refusal ("permissionDenied", ...).
        return scan::DeletionDisposition::blocked(
            reviewEnum(row, "blockedRationale", scan::NonDeletableRationale::Other));
    }
    return scan::DeletionDisposition::notEvaluated();
}

}  // namespace

ReviewListModel::ReviewListModel(QObject* parent) : QAbstractListModel(parent) {}

ReviewListModel::~ReviewListModel() = default;

void ReviewListModel::setPresentation(const previews::ReviewPresentationModel& model) {
    replaceItems(model.items, model.selectedIDs);
}

// Moves the rows and the selection out, so the caller must not rely on either in its model
// afterwards.
void ReviewListModel::setPresentation(previews::ReviewPresentationModel&& model) {
    replaceItems(std::move(model.items), std::move(model.selectedIDs));
}

void ReviewListModel::replaceItems(std::vector<scan::ScanItem> items, std::unordered_set<scan::ScanItemID> selected) {
    // Comparing the rows can cost a pass over the list, but it spares a reset, after which views
    // rebuild their delegates. With equal rows the path lookups and the highlight stay valid, so
    // only the selection needs work.
    const bool sameRows = items == m_items;
    if (sameRows) {
        applySelection(std::move(selected));
        return;
    }
    beginResetModel();
    m_paths.clear();  // views into the rows being replaced
    m_firstRowOfPath.clear();
    m_items = std::move(items);
    m_selected = std::move(selected);
    m_paths.reserve(m_items.size());
    m_firstRowOfPath.reserve(m_items.size());
    // The views must be taken from m_items after the move, since they live only as long as its
    // strings. try_emplace keeps the first row of a repeated path: paths a, b, a map a to 0 and b
    // to 1, while m_paths still has three entries.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_paths.push_back(m_items[i].path());
        m_firstRowOfPath.try_emplace(m_items[i].path(), static_cast<int>(i));
    }
    endResetModel();
    // Emitted after the reset ends, when rows, lookups and selection agree, so a handler can query
    // the model.
    emit rowsReplaced();
    emit selectionChanged();
    const auto kept = highlightAfterRowsChanged(m_paths, m_highlighted.isEmpty()
                                                             ? std::nullopt
                                                             : std::optional(m_highlighted.toStdString()));
    // A kept path equals m_highlighted, so this call returns early without a signal, which is why
    // one follows explicitly. Until here a vanished path is still stored, and highlightedRow gives
    // -1 for it.
    setHighlightedPath(kept ? reviewQ(*kept) : QString());
    emit highlightedPathChanged();  // the row of a kept path may have moved
}

void ReviewListModel::applySelection(std::unordered_set<scan::ScanItemID> selected) {
    if (selected == m_selected) {
        return;
    }
    // After the swap, selected holds the previous ids. Going from ids {1, 2} to {2, 3} redraws the
    // rows of 1 and 3 and leaves 2 alone. Ids that belong to no row cause no dataChanged, but
    // selectionChanged still follows.
    std::swap(m_selected, selected);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const auto& id = m_items[i].id();
        if (m_selected.contains(id) != selected.contains(id)) {
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {static_cast<int>(Role::Selected), static_cast<int>(Role::AccessibleValue)});
        }
    }
    emit selectionChanged();
}

int ReviewListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant ReviewListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const scan::ScanItem& item = m_items[static_cast<std::size_t>(index.row())];
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    const auto availability = ReviewActionAvailability::forItem(item.kind(), item.deletionDisposition());
    // Called only for the reason text and the accessible label, so other roles skip the refusal
    // check. A removal refusal takes precedence over the general row rule.
    const auto reason = [&]() -> std::optional<std::string> {
        // A row locked because its removal road refuses it says why.
        if (const auto refusal = cleanup::RemovalRefusal::of(item)) return refusal->text().in(language);
        if (auto text = ReviewRowRules::reason(item)) {
            return text->in(language);
        }
        return std::nullopt;
    };
    switch (static_cast<Role>(role)) {
    case Role::ItemId:
        return reviewQ(item.id().rawValue());
    case Role::Path:
        return reviewQ(item.path());
    case Role::Name:
        return reviewQ(ReviewRowRules::displayName(item.path()));
    case Role::PathText:
        return reviewQ(ReviewRowRules::abbreviatedPath(item.path(), m_home.toStdString()));
    case Role::ReasonText:
        return reviewQ(reason().value_or(std::string()));
    case Role::SizeText:
        return reviewQ(CapacityTexts::rowSize(item, language));
    case Role::Selected:
        return isSelected(item);
    case Role::Selectable:
        return ReviewRowRules::isSelectable(item);
    case Role::CanPreview:
        return availability.canPreview;
    case Role::IsProtected:
        return availability.isProtected;
    case Role::IsFolder:
        return ReviewRowRules::treatedAsFolder(item.kind());
    case Role::Highlighted:
        return !m_highlighted.isEmpty() && reviewQ(item.path()) == m_highlighted;
    case Role::AccessibleLabel:
        return reviewQ(ReviewRowRules::itemLabel(item.path(), reason(), CapacityTexts::rowSize(item, language)));
    case Role::AccessibleValue:
        return reviewQ(ReviewRowRules::accessibilityValue(std::nullopt, isSelected(item), language));
    }
    // Roles outside the enum, such as Qt::DisplayRole, end here with an empty value.
    return {};
}

QHash<int, QByteArray> ReviewListModel::roleNames() const {
    return {
        {static_cast<int>(Role::ItemId), "itemId"},
        {static_cast<int>(Role::Path), "path"},
        {static_cast<int>(Role::Name), "name"},
        {static_cast<int>(Role::PathText), "pathText"},
        {static_cast<int>(Role::ReasonText), "reasonText"},
        {static_cast<int>(Role::SizeText), "sizeText"},
        {static_cast<int>(Role::Selected), "selected"},
        {static_cast<int>(Role::Selectable), "selectable"},
        {static_cast<int>(Role::CanPreview), "canPreview"},
        {static_cast<int>(Role::IsProtected), "isProtected"},
        {static_cast<int>(Role::IsFolder), "isFolder"},
        {static_cast<int>(Role::Highlighted), "highlighted"},
        {static_cast<int>(Role::AccessibleLabel), "accessibleLabel"},
        {static_cast<int>(Role::AccessibleValue), "accessibleValue"},
    };
}

void ReviewListModel::setRows(const QVariantList& rows) {
    // Kept as handed in, because the rows property returns the original maps and not ones rebuilt
    // from the items.
    m_fixture = rows;
    std::vector<scan::ScanItem> items;
    items.reserve(static_cast<std::size_t>(rows.size()));
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        const std::string path = row.value(QStringLiteral("path")).toString().toStdString();
        // Filled member by member: GCC 12 at -O3 takes the unnamed temporary of a designated
        // initialiser for one whose strings may be destroyed uninitialised (a false warning).
        scan::ScanItemFields fields;
        // A row without an id uses its path as one, so two such rows with the same path share an
        // id and are selected together.
        fields.id = scan::ScanItemID(row.value(QStringLiteral("id"), QString::fromStdString(path)).toString().toStdString());
        fields.path = path;
        fields.logicalBytes = reviewBytes(row, "logicalBytes");
        fields.allocatedBytes = reviewBytes(row, "allocatedBytes");
        fields.deletionDisposition = reviewDisposition(row);
        fields.risk = reviewEnum(row, "risk", scan::DeletionRisk::Safe);
        fields.kind = reviewEnum(row, "kind", scan::ScanItemKind::File);
        items.emplace_back(std::move(fields));
    }
    // The selection by path carries over to the new rows.
    const QStringList paths = selectedPaths();
    // The paths had to be read first, because this call discards the old rows and empties the
    // selection. They are then matched against the new rows: with a and b selected and new rows b
    // and c, only b stays selected.
    replaceItems(std::move(items), {});
    setSelectedPaths(paths);
}

// Includes selected rows that are locked; committedPaths leaves those out. Rows that share a path
// yield it once, at its first place in row order.
QStringList ReviewListModel::selectedPaths() const {
    QStringList paths;
    for (const scan::ScanItem& item : m_items) {
        if (isSelected(item)) {
            paths << reviewQ(item.path());
        }
    }
    paths.removeDuplicates();
    return paths;
}

// Translates paths into ids of the current rows. Unknown paths are dropped, not remembered for
// later rows, and a wanted path selects all rows that have it, selectable or not.
void ReviewListModel::setSelectedPaths(const QStringList& paths) {
    std::set<std::string> wanted;
    for (const QString& path : paths) {
        wanted.insert(path.toStdString());
    }
    std::unordered_set<scan::ScanItemID> selected;
    for (const scan::ScanItem& item : m_items) {
        if (wanted.contains(item.path())) {
            selected.insert(item.id());
        }
    }
    applySelection(std::move(selected));
}

void ReviewListModel::setHomePath(const QString& home) {
    if (home == m_home) {
        return;
    }
    m_home = home;
    emit homePathChanged();
    // With no rows, the last index would be row -1, so there is no range to report. PathText is
    // the one role that reads the home path.
    if (!m_items.empty()) {
        emit dataChanged(index(0), index(count() - 1), {static_cast<int>(Role::PathText)});
    }
}

void ReviewListModel::setEnglish(bool english) {
    if (english == m_english) {
        return;
    }
    m_english = english;
    emit englishChanged();
    emit selectionChanged();  // the detail text follows the language
    if (!m_items.empty()) {
        // Without a role list the signal covers all roles. The reason, the size and both
        // accessible texts depend on the language.
        emit dataChanged(index(0), index(count() - 1));
    }
}

void ReviewListModel::setHighlightedPath(const QString& path) {
    if (path == m_highlighted) {
        return;
    }
    // Both lookups read m_highlighted, so the old row must be taken before the assignment. Either
    // can be -1: going from no highlight to row 4 redraws row 4 alone.
    const int before = highlightedRow();
    m_highlighted = path;
    const int after = highlightedRow();
    for (const int row : {before, after}) {
        if (row >= 0) {
            emit dataChanged(index(row), index(row), {static_cast<int>(Role::Highlighted)});
        }
    }
    emit highlightedPathChanged();
}

int ReviewListModel::highlightedRow() const {
    return m_highlighted.isEmpty() ? -1 : firstRowOfPath(m_highlighted.toStdString());
}

// Returns -1 for an unknown path, so a caller that indexes m_items must check the result or know
// that the path came from a row.
int ReviewListModel::firstRowOfPath(std::string_view path) const {
    const auto it = m_firstRowOfPath.find(path);
    return it == m_firstRowOfPath.end() ? -1 : it->second;
}

int ReviewListModel::rowOfPath(const QString& path) const { return firstRowOfPath(path.toStdString()); }

// Counts what may be committed, not the stored ids: three selected paths, one of them locked, give
// 2.
int ReviewListModel::selectedCount() const { return static_cast<int>(committedPaths().size()); }

int ReviewListModel::selectableCount() const {
    return static_cast<int>(ReviewSelection::of(m_items, {}).selectableRows);
}

bool ReviewListModel::allSelected() const {
    const QStringList paths = selectedPaths();
    std::set<std::string> wanted;
    for (const QString& path : paths) {
        wanted.insert(path.toStdString());
    }
    return ReviewSelection::of(m_items, wanted).allSelected();
}

// Locked rows can enter m_selected through setSelectedPaths or a presentation model, so they are
// filtered out on reading. selectedCount and committedItems build on this result, and
// selectionDetail does so through committedItems, which keeps the three consistent.
QStringList ReviewListModel::committedPaths() const {
    std::set<std::string> wanted;
    for (const QString& path : selectedPaths()) {
        wanted.insert(path.toStdString());
    }
    QStringList out;
    for (const std::string& path : ReviewSelection::of(m_items, wanted).committedPaths) {
        out << reviewQ(path);
    }
    return out;
}

std::vector<scan::ScanItem> ReviewListModel::committedItems() const {
    std::vector<scan::ScanItem> out;
    for (const QString& path : committedPaths()) {
        // These paths come from m_items, so the lookup finds a row and needs no check for -1. When
        // several rows share a path, the first one's item stands for it.
        out.push_back(m_items[static_cast<std::size_t>(firstRowOfPath(path.toStdString()))]);
    }
    return out;
}

QString ReviewListModel::selectionDetail() const {
    const std::vector<scan::ScanItem> items = committedItems();
    if (items.empty()) {
        return {};
    }
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    return reviewQ(CapacityTexts::selectionDetail(scan::CapacitySummary::aggregate(items), language));
}

// Switching leaves the current selection as it is; only the handling of later clicks and toggle
// keys differs.
void ReviewListModel::setOwnsSelection(bool owns) {
    if (owns == m_ownsSelection) {
        return;
    }
    m_ownsSelection = owns;
    emit ownsSelectionChanged();
}

void ReviewListModel::toggle(const QString& path) {
    const int row = firstRowOfPath(path.toStdString());
    if (row < 0 || !ReviewRowRules::isSelectable(m_items[static_cast<std::size_t>(row)])) {
        return;
    }
    std::unordered_set<scan::ScanItemID> selected = m_selected;
    const std::string wanted = path.toStdString();
    // The first row with this path decides the direction for the others that share it. If row 0 is
    // selected and row 3 with the same path is not, both end up unselected.
    const bool select = !isSelected(m_items[static_cast<std::size_t>(row)]);
    for (const scan::ScanItem& item : m_items) {
        if (item.path() == wanted) {
            if (select) {
                selected.insert(item.id());
            } else {
                selected.erase(item.id());
            }
        }
    }
    applySelection(std::move(selected));
}

void ReviewListModel::selectAll() { setEverySelectableRow(true); }

void ReviewListModel::clearSelection() { setEverySelectableRow(false); }

// Starts from the current selection, so ids of locked rows pass through unchanged. Clearing a, b
// and a locked c removes a and b but leaves c in m_selected, where committedPaths still ignores
// it.
void ReviewListModel::setEverySelectableRow(bool selected) {
    std::unordered_set<scan::ScanItemID> next = m_selected;
    for (const scan::ScanItem& item : m_items) {
        if (!ReviewRowRules::isSelectable(item)) {
            continue;
        }
        if (selected) {
            next.insert(item.id());
        } else {
            next.erase(item.id());
        }
    }
    applySelection(std::move(next));
}

void ReviewListModel::activate(int row) {
    if (row < 0 || row >= count()) {
        return;
    }
    const scan::ScanItem& item = m_items[static_cast<std::size_t>(row)];
    if (ReviewRowRules::isSelectable(item)) {
        // A list that owns its selection changes it before the signal, so a handler already reads
        // the new state. Otherwise the signal is only a request, and the marks stay until the
        // owner sets a new selection.
        if (m_ownsSelection) {
            toggle(reviewQ(item.path()));
        }
        emit toggleRequested(reviewQ(item.path()), reviewQ(item.id().rawValue()));
    }
}

void ReviewListModel::preview(int row) {
    if (row < 0 || row >= count()) {
        return;
    }
    const scan::ScanItem& item = m_items[static_cast<std::size_t>(row)];
    const auto availability = ReviewActionAvailability::forItem(item.kind(), item.deletionDisposition());
    emit previewRequested(reviewQ(item.path()), availability.isProtected);
}

void ReviewListModel::reveal(int row) {
    if (row >= 0 && row < count()) {
        emit revealRequested(reviewQ(m_items[static_cast<std::size_t>(row)].path()));
    }
}

bool ReviewListModel::handleKey(int key, int modifiers) {
    const std::optional<std::string> current =
        m_highlighted.isEmpty() ? std::nullopt : std::optional(m_highlighted.toStdString());
    const ReviewKeyAction action = reviewKeyAction(reviewKeyOf(key), reviewModifiersOf(modifiers), m_paths, current);
    switch (action.kind) {
    case ReviewKeyAction::Kind::Highlight:
        setHighlightedPath(reviewQ(action.id));
        break;
    case ReviewKeyAction::Kind::Toggle:
        // The action's id is a path here, as m_paths was given to the key map. A path without a
        // row gives -1, which activate and preview both ignore.
        activate(firstRowOfPath(action.id));
        break;
    case ReviewKeyAction::Kind::Preview:
        preview(firstRowOfPath(action.id));
        break;
    case ReviewKeyAction::Kind::ClearHighlight:
        setHighlightedPath(QString());
        break;
    case ReviewKeyAction::Kind::Ignore:
        break;
    }
    return reviewKeyConsumed(action, PreviewHandler::Present);
}

}  // namespace sorvi::kit
