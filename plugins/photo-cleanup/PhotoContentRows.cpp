/*
 * Turns the current photo report into flat list rows and works out each row's content when the
 * view asks for it. A new model, a new report, another category or a different column count runs
 * one full rebuild that resets the list, while a selection change refreshes one role of the group
 * cards. The rebuild keeps counts and offsets, plus a photo list for screenshots and blurry
 * photos; data() uses them to look back into the model's live report, so both have to describe the
 * same report. Similar shots are counted by m_groups, the other categories by m_rows.
 */
#include "plugins/photo-cleanup/PhotoContentRows.h"

#include "core/scan-model/RawValue.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoContentTexts.h"
#include "plugins/photo-cleanup/PhotoReviewRules.h"

namespace sorvi::photocleanup {
namespace {

QString rowText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

PhotoContentRows::PhotoContentRows(QObject* parent) : QAbstractListModel(parent) {}

void PhotoContentRows::setModel(PhotoCleanupModel* model) {
    if (m_model == model) return;
    // Drops every connection from the old model to this object; otherwise a replaced model that
    // lives on would still trigger rebuilds here.
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &PhotoCleanupModel::reportChanged, this, &PhotoContentRows::rebuild);
        connect(m_model, &PhotoCleanupModel::selectionChanged, this, &PhotoContentRows::selectionDidChange);
    }
    // The rows are rebuilt before modelChanged goes out, so its listeners already find the new
    // model's rows. A null model leaves the list empty.
    rebuild();
    Q_EMIT modelChanged();
}

QString PhotoContentRows::category() const { return rowText(std::string(scan::rawValue(m_category))); }

void PhotoContentRows::setCategory(const QString& category) {
    // Text that names no category keeps the current one and sends no signal.
    const auto named = scan::fromRawValue<PhotoCategory>(category.toStdString());
    if (!named || *named == m_category) return;
    m_category = *named;
    rebuild();
    Q_EMIT categoryChanged();
}

void PhotoContentRows::setAvailableWidth(double width) {
    if (width == m_width) return;
    m_width = width;
    const auto columns = PhotoGridColumns::fitting(width);
    // Only the column count shapes the rows, so a resize that keeps it changes the tile width
    // without resetting the list. m_columns has to be stored before the rebuild, which reads its
    // count.
    const bool regrid = columns.count != m_columns.count;
    m_columns = columns;
    if (regrid) rebuild();
    Q_EMIT layoutChanged();
}

int PhotoContentRows::count() const { return rowCount(); }

QVariantMap PhotoContentRows::texts() const {
    // Without a model the texts are English.
    const auto language = m_model && !m_model->english() ? AppResolvedLanguage::Chinese : AppResolvedLanguage::English;
    return {{QStringLiteral("noneFound"), rowText(PhotoContentTexts::noneFound().in(language))},
            {QStringLiteral("keepBestOnly"), rowText(PhotoContentTexts::keepBestOnly().in(language))}};
}

void PhotoContentRows::rebuild() {
    beginResetModel();
    // Everything is emptied first, so a missing report ends as zero rows in any category.
    m_plain.clear();
    m_monthStart.clear();
    m_groups = 0;
    m_rows = {};
    const auto& report = m_model ? m_model->state().report : std::nullopt;
    if (report) {
        switch (m_category) {
            case PhotoCategory::Similar: m_groups = report->similarGroups.size(); break;
            case PhotoCategory::All: {
                std::vector<std::size_t> sizes;
                std::size_t start = 0;
                for (const auto& month : report->months) {
                    // Each offset is the number of photos in the months before. Months of 5, 0 and
                    // 3 photos give 0, 5, 5.
                    m_monthStart.push_back(start);
                    sizes.push_back(month.items.size());
                    start += month.items.size();
                }
                m_rows = PhotoGridRows(std::move(sizes), true, m_columns.count);
                break;
            }
            case PhotoCategory::Screenshots:
            case PhotoCategory::Blurry:
                m_plain = report->items(m_category);
                m_rows = PhotoGridRows({m_plain.size()}, false, m_columns.count);
                break;
        }
    }
    endResetModel();
    // Sent after the reset has ended, so whoever reads count or texts again sees the finished
    // rows.
    Q_EMIT rowsChanged();
}

// Without groups the last index would be row -1, hence the check on m_groups before the signal.
void PhotoContentRows::selectionDidChange() {
    // Tiles read their marks from the model; only the group cards' removal lines change here.
    if (m_category == PhotoCategory::Similar && m_groups > 0)
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_groups) - 1), {RemovingRole});
}

int PhotoContentRows::rowCount(const QModelIndex& parent) const {
    // A list has no children below its rows, so a valid parent has none.
    if (parent.isValid()) return 0;
    return static_cast<int>(m_category == PhotoCategory::Similar ? m_groups : m_rows.rowCount());
}

QVariantList PhotoContentRows::entries(const std::vector<PhotoItem>& items, std::size_t first, std::size_t count) const {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(count));
    // Stops at the end of `items` even when `count` reaches past it. The model is used unchecked,
    // so callers must have made sure there is one.
    for (std::size_t i = first; i < first + count && i < items.size(); ++i)
        list.append(m_model->photo(QString::fromStdString(items[i].id())));
    return list;
}

QVariant PhotoContentRows::data(const QModelIndex& index, int role) const {
    if (!m_model || !m_model->state().report || !index.isValid() || index.row() >= rowCount()) return {};
    const auto& report = *m_model->state().report;
    const auto language = m_model->english() ? AppResolvedLanguage::English : AppResolvedLanguage::Chinese;
    const auto row = static_cast<std::size_t>(index.row());

    if (m_category == PhotoCategory::Similar) {
        const SimilarGroup& group = report.similarGroups[row];
        switch (role) {
            case KindRole: return QStringLiteral("group");
            case TitleRole: return rowText(PhotoContentTexts::groupTitle(group.items.size()).in(language));
            case DetailRole:
                return group.items.front().date ? rowText(PhotoContentTexts::groupDate(*group.items.front().date, language))
                                                : QString();
            // Counted anew from the selection on each request, which is why announcing
            // RemovingRole is enough after a selection change.
            case RemovingRole: {
                const auto marked = markedAmong(group.items, m_model->state().selection);
                return marked.count > 0 ? rowText(PhotoContentTexts::groupRemoving(marked.count, marked.bytes).in(language))
                                        : QString();
            }
            case GroupIdRole: return rowText(group.id());
            case PhotosRole: return entries(group.items, 0, group.items.size());
            default: return {};
        }
    }

    const auto cell = m_rows.row(row);
    const bool header = cell.kind == PhotoGridRows::Kind::Header;
    switch (role) {
        case KindRole: return header ? QStringLiteral("header") : QStringLiteral("tiles");
        case TitleRole:
            return header ? rowText(PhotoContentTexts::monthTitle(report.months[cell.section].start, language)) : QString();
        case DetailRole:
            return header ? rowText(PhotoContentTexts::monthCount(report.months[cell.section].items.size()).in(language))
                          : QString();
        case PhotosRole: {
            if (header) return QVariantList();
            // cell.first counts through all months, so the month's offset is taken off: photo 6 in
            // a month that starts at 5 is that month's item 1.
            if (m_category == PhotoCategory::All)
                return entries(report.months[cell.section].items, cell.first - m_monthStart[cell.section], cell.count);
            return entries(m_plain, cell.first, cell.count);
        }
        // An empty string rather than an invalid value, so these roles stay text for rows that
        // have no group.
        case RemovingRole:
        case GroupIdRole: return QString();
        default: return {};
    }
}

QHash<int, QByteArray> PhotoContentRows::roleNames() const {
    return {{KindRole, "kind"},       {TitleRole, "title"},     {DetailRole, "detail"},
            {RemovingRole, "removing"}, {GroupIdRole, "groupId"}, {PhotosRole, "photos"}};
}

void PhotoContentRows::keepBestOnly(int row) {
    // m_groups is above zero only after a rebuild that found a report, and the next line relies on
    // that when it reads the report. The group is passed on by its id, not by its row.
    if (!m_model || m_category != PhotoCategory::Similar || row < 0 || static_cast<std::size_t>(row) >= m_groups) return;
    m_model->keepBestOnly(QString::fromStdString(m_model->state().report->similarGroups[static_cast<std::size_t>(row)].id()));
}

}  // namespace sorvi::photocleanup
