#pragma once
// The distinct cell formats of one sheet, numbered at write time. Index 0 is the sheet's base
// format; every other format that a cell or a column carries gets the next free index.

#include "model/SheetView.h"

#include <unordered_map>
#include <vector>

namespace files {

class FormatTable {
public:
    explicit FormatTable(const sheet::Format& base);

    // The index of `format`, adding it when it is new. The model keeps one object per distinct
    // format, so the address is looked up first and the value compared only for a new address.
    int indexOf(const sheet::Format* format);
    const std::vector<sheet::Format>& formats() const { return formats_; }

private:
    std::vector<sheet::Format> formats_;
    std::unordered_map<const sheet::Format*, int> byAddress_;
};

// What a writer needs to know of a sheet before it writes the first cell.
struct SheetSummary {
    explicit SheetSummary(const sheet::Format& base) : formats(base) {}
    FormatTable formats;
    int firstRow = 0, firstColumn = 0;  // of the listed cells; 0 when there are none
    int lastRow = 0, lastColumn = 0;
    int cellCount = 0;
};

// Walks the sheet once: the formats of its cells and columns, and where its cells lie.
SheetSummary summarize(const sheet::SheetView& sheet);

// Pixels of a column `chars` characters wide in the default font (7 px per digit, 5 px of
// padding), and the pixels of a row `points` high, both at 96 dpi.
int columnPixels(double chars);
int rowPixels(double points);
// The width as both file formats store it: 1/256 of a digit, padding included (64 px: 2340).
int columnWidthUnits(double chars);

}  // namespace files
