#pragma once

#include <cstddef>
#include <vector>

namespace sorvi::photocleanup {

// The adaptive columns of the photo grids: as many as fit the width, each between 132 and 180
// points wide, 10 points apart. A width too narrow for one column still gets one.
struct PhotoGridColumns {
    static constexpr double minimumWidth = 132;
    static constexpr double maximumWidth = 180;
    static constexpr double spacing = 10;

    int count = 1;
    // The width of each column: the width shared out, never above the maximum.
    double width = minimumWidth;

    [[nodiscard]] static PhotoGridColumns fitting(double availableWidth);
};

// A grid of photo sections flattened into the rows of a list: per section an optional header
// row, then the section's photos in rows of `columns` tiles. Rows are worked out on demand
// from the section sizes, so a grid of 100,000 photos costs a few numbers per section and a
// list shows only the rows in view.
class PhotoGridRows {
public:
    enum class Kind { Header, Tiles };
    struct Row {
        Kind kind = Kind::Tiles;
        std::size_t section = 0;
        // The first photo of the row, counted over all sections joined, and how many it holds
        // (0 for a header).
        std::size_t first = 0;
        std::size_t count = 0;

        friend bool operator==(const Row&, const Row&) = default;
    };

    PhotoGridRows() = default;
    PhotoGridRows(std::vector<std::size_t> sectionSizes, bool headed, int columns);

    [[nodiscard]] std::size_t rowCount() const noexcept { return m_rowCount; }
    [[nodiscard]] std::size_t columns() const noexcept { return m_columns; }
    // The row at `index` (< rowCount()).
    [[nodiscard]] Row row(std::size_t index) const;

private:
    std::vector<std::size_t> m_sizes;
    std::vector<std::size_t> m_firstRow;   // per section, its first row
    std::vector<std::size_t> m_firstItem;  // per section, its first photo
    bool m_headed = false;
    std::size_t m_columns = 1;
    std::size_t m_rowCount = 0;
};

}  // namespace sorvi::photocleanup
