/*
 * Works out photo grid layout by arithmetic alone. A width gives a column count, and the
 * constructor turns section sizes into running totals of rows and photos. Row lookups then search
 * those totals, so nothing is stored per row.
 */
#include "plugins/photo-cleanup/PhotoGridRows.h"

#include <algorithm>
#include <cmath>

namespace sorvi::photocleanup {

PhotoGridColumns PhotoGridColumns::fitting(double availableWidth) {
    PhotoGridColumns columns;
    // Written as a negation so that NaN is turned away too.
    if (!(availableWidth > 0)) return columns;
    // Counting one extra gap on both sides makes n columns cost n * 142: at 500 points, 510 / 142
    // gives 3 columns, each (500 - 20) / 3 = 160 wide.
    columns.count = std::max(1, static_cast<int>(std::floor((availableWidth + spacing) / (minimumWidth + spacing))));
    const double shared = (availableWidth - spacing * (columns.count - 1)) / columns.count;
    columns.width = std::min(maximumWidth, shared);
    return columns;
}

PhotoGridRows::PhotoGridRows(std::vector<std::size_t> sectionSizes, bool headed, int columns)
    : m_sizes(std::move(sectionSizes)), m_headed(headed), m_columns(static_cast<std::size_t>(std::max(1, columns))) {
    m_firstRow.reserve(m_sizes.size());
    m_firstItem.reserve(m_sizes.size());
    std::size_t item = 0;
    for (const std::size_t size : m_sizes) {
        m_firstRow.push_back(m_rowCount);
        m_firstItem.push_back(item);
        // Rounds up: 7 photos in 3 columns take 3 rows, and an empty section takes none beyond its
        // header.
        m_rowCount += (m_headed ? 1 : 0) + (size + m_columns - 1) / m_columns;
        item += size;
    }
}

PhotoGridRows::Row PhotoGridRows::row(std::size_t index) const {
    // The section before the first one starting after `index` holds the row. Where headerless
    // empty sections share a first row, this lands on the last of them, the one with photos.
    const auto after = std::upper_bound(m_firstRow.begin(), m_firstRow.end(), index);
    if (after == m_firstRow.begin()) return {};
    const auto section = static_cast<std::size_t>(after - m_firstRow.begin()) - 1;
    std::size_t within = index - m_firstRow[section];
    if (m_headed) {
        if (within == 0) return {Kind::Header, section, m_firstItem[section], 0};
        --within;
    }
    const std::size_t offset = within * m_columns;
    // The inner min keeps the unsigned subtraction from wrapping when `offset` lies past the
    // section's end; the last row holds what is left, such as 1 of 7 photos in threes.
    const std::size_t count = std::min(m_columns, m_sizes[section] - std::min(offset, m_sizes[section]));
    return {Kind::Tiles, section, m_firstItem[section] + offset, count};
}

}  // namespace sorvi::photocleanup
