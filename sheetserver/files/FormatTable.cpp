/*
 * Numbers the distinct formats of one sheet for the writers and finds, in one pass over its cells,
 * what a writer needs before it starts. summarize sends every cell format and every column format
 * through FormatTable::indexOf, so the table holds the base at index 0 and then each other format
 * in the order it is first seen. The free functions turn character widths and point heights into
 * pixels and stored width units.
 */
#include "files/FormatTable.h"

#include <algorithm>
#include <cmath>

namespace files {

FormatTable::FormatTable(const sheet::Format& base) { formats_.push_back(base); }

int FormatTable::indexOf(const sheet::Format* format) {
    // An address seen before is answered from the map without comparing any values.
    auto known = byAddress_.find(format);
    if (known != byAddress_.end()) return known->second;
    int index = -1;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i] == *format) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        index = static_cast<int>(formats_.size());
        formats_.push_back(*format);
    }
    // A new address whose value equals a stored format reuses that index, and its address is
    // cached so the next lookup skips the scan.
    byAddress_.emplace(format, index);
    return index;
}

SheetSummary summarize(const sheet::SheetView& sheet) {
    SheetSummary summary(sheet.defaultFormat());
    sheet.forEachCell([&](const sheet::CellOut& cell) {
        summary.formats.indexOf(cell.format);
        if (summary.cellCount == 0) summary.firstRow = cell.row;
        // firstColumn 0 means not yet set, because real columns start at 1.
        if (summary.firstColumn == 0 || cell.col < summary.firstColumn) summary.firstColumn = cell.col;
        summary.lastRow = cell.row;
        summary.lastColumn = std::max(summary.lastColumn, cell.col);
        ++summary.cellCount;
    });
    for (int col = 1; col <= sheet.lastColumn(); ++col) {
        if (const sheet::Format* format = sheet.columnFormat(col)) summary.formats.indexOf(format);
    }
    return summary;
}

int columnPixels(double chars) {
    // A hidden column (width 0) has no padding either.
    return chars <= 0 ? 0 : static_cast<int>(std::trunc(chars * 7 + 5));
}

int columnWidthUnits(double chars) { return columnPixels(chars) * 256 / 7; }

int rowPixels(double points) { return static_cast<int>(std::lround(points * 4 / 3)); }

}  // namespace files
