#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <vector>

#include "plugins/photo-cleanup/PhotoCategory.h"
#include "plugins/photo-cleanup/PhotoGridRows.h"
#include "plugins/photo-cleanup/PhotoItem.h"

namespace sorvi::photocleanup {

class PhotoCleanupModel;

// The rows of the open category's list, for a list view that creates only the rows in view:
// for similar shots one row per group card; for all photos per month a header row and rows of
// tiles; for screenshots and blurry photos rows of tiles. The tiles per row follow the width
// (as many columns as fit, 132 to 180 points each, 10 apart). Rows are worked out from the
// report when asked, so a report of 100,000 photos builds nothing per photo here.
//
// Roles: kind ("group", "header" or "tiles"), title, detail, removing (a group's marked photos,
// "" when none), groupId, photos (the row's photos as the model's photo entries, best first in
// a group).
class PhotoContentRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(sorvi::photocleanup::PhotoCleanupModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double tileWidth READ tileWidth NOTIFY layoutChanged)
    Q_PROPERTY(double spacing READ spacing CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    // {noneFound, keepBestOnly} in the model's language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY rowsChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, DetailRole, RemovingRole, GroupIdRole, PhotosRole };

    explicit PhotoContentRows(QObject* parent = nullptr);

    [[nodiscard]] PhotoCleanupModel* model() const { return m_model; }
    void setModel(PhotoCleanupModel* model);
    [[nodiscard]] QString category() const;
    void setCategory(const QString& category);
    [[nodiscard]] double availableWidth() const noexcept { return m_width; }
    void setAvailableWidth(double width);
    [[nodiscard]] int columns() const noexcept { return m_columns.count; }
    [[nodiscard]] double tileWidth() const noexcept { return m_columns.width; }
    [[nodiscard]] static double spacing() noexcept { return PhotoGridColumns::spacing; }
    [[nodiscard]] int count() const;
    [[nodiscard]] QVariantMap texts() const;

    // Keep Best Only on the group card of row `row`.
    Q_INVOKABLE void keepBestOnly(int row);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void modelChanged();
    void categoryChanged();
    void layoutChanged();
    void rowsChanged();

private:
    void rebuild();
    void selectionDidChange();
    [[nodiscard]] QVariantList entries(const std::vector<PhotoItem>& items, std::size_t first, std::size_t count) const;

    QPointer<PhotoCleanupModel> m_model;
    PhotoCategory m_category = PhotoCategory::Similar;
    double m_width = 0;
    PhotoGridColumns m_columns;
    PhotoGridRows m_rows;
    // Screenshots and blurry: the category's photos in report order.
    std::vector<PhotoItem> m_plain;
    // All photos: the first photo of each month within `all`.
    std::vector<std::size_t> m_monthStart;
    std::size_t m_groups = 0;
};

}  // namespace sorvi::photocleanup
