#pragma once
// A sheet for the writers' tests: cells given one by one, one stored object per distinct
// format (as the cell model keeps them), sizes and column formats by hand.

#include "model/SheetView.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>

namespace testsheet {

using sheet::CellOut;
using sheet::Format;

class TestSheet : public sheet::SheetView {
public:
    explicit TestSheet(std::string name = "Sheet1") : name_(std::move(name)) {}
    // Cells point into the format store: a move keeps those addresses, a copy would not.
    TestSheet(const TestSheet&) = delete;
    TestSheet& operator=(const TestSheet&) = delete;
    TestSheet(TestSheet&&) = default;
    TestSheet& operator=(TestSheet&&) = default;

    const Format* intern(const Format& f) {
        for (const Format& known : formats_)
            if (known == f) return &known;
        return &formats_.emplace_back(f);
    }

    TestSheet& number(int row, int col, double value, const Format& f = Format{}) {
        CellOut& c = cell(row, col, f);
        c.kind = CellOut::Kind::Number;
        c.number = value;
        return *this;
    }
    TestSheet& text(int row, int col, std::string value, const Format& f = Format{}) {
        CellOut& c = cell(row, col, f);
        c.kind = CellOut::Kind::Text;
        c.text = std::move(value);
        return *this;
    }
    TestSheet& empty(int row, int col, const Format& f) {
        cell(row, col, f).kind = CellOut::Kind::Empty;
        return *this;
    }
    // A formula over one area; `error` empty for a number result.
    TestSheet& formula(int row, int col, std::string function, int top, int left, int bottom, int right, double value,
                       std::string error = {}, const Format& f = Format{}) {
        CellOut& c = cell(row, col, f);
        c.kind = CellOut::Kind::Formula;
        c.function = std::move(function);
        c.top = top, c.left = left, c.bottom = bottom, c.right = right;
        c.number = value;
        c.isError = !error.empty();
        c.text = std::move(error);
        return *this;
    }
    TestSheet& width(int col, double chars) { widths_[col] = chars; return *this; }
    TestSheet& height(int row, double points) { heights_[row] = points; return *this; }
    TestSheet& columnFormat(int col, const Format& f) { columnFormats_[col] = intern(f); return *this; }
    // Claims a used area larger than the cells listed, as a sheet with a far formatted cell has.
    TestSheet& extent(int rows, int cols) { extraRows_ = rows, extraCols_ = cols; return *this; }

    std::string name() const override { return name_; }
    void forEachCell(const std::function<void(const CellOut&)>& visit) const override {
        for (const auto& [key, c] : cells_) visit(c);
    }
    int lastRow() const override {
        int r = extraRows_;
        if (!cells_.empty()) r = std::max(r, cells_.rbegin()->first.first);
        if (!heights_.empty()) r = std::max(r, heights_.rbegin()->first);
        return r;
    }
    int lastColumn() const override {
        int c = extraCols_;
        for (const auto& [key, cell] : cells_) c = std::max(c, key.second);
        if (!widths_.empty()) c = std::max(c, widths_.rbegin()->first);
        if (!columnFormats_.empty()) c = std::max(c, columnFormats_.rbegin()->first);
        return c;
    }
    double columnWidth(int col) const override {
        auto it = widths_.find(col);
        return it == widths_.end() ? 8.43 : it->second;
    }
    bool columnWidthSet(int col) const override { return widths_.count(col) != 0; }
    const Format* columnFormat(int col) const override {
        auto it = columnFormats_.find(col);
        return it == columnFormats_.end() ? nullptr : it->second;
    }
    double rowHeight(int row) const override {
        auto it = heights_.find(row);
        return it == heights_.end() ? 12.75 : it->second;
    }
    bool rowHeightSet(int row) const override { return heights_.count(row) != 0; }
    const Format& defaultFormat() const override { return base_; }

private:
    CellOut& cell(int row, int col, const Format& f) {
        CellOut& c = cells_[{row, col}];
        c = CellOut{};
        c.row = row, c.col = col;
        c.format = intern(f);
        return c;
    }

    std::string name_;
    Format base_;
    std::deque<Format> formats_;
    std::map<std::pair<int, int>, CellOut> cells_;
    std::map<int, double> widths_, heights_;
    std::map<int, const Format*> columnFormats_;
    int extraRows_ = 0, extraCols_ = 0;
};

inline sheet::Border thinLine() { return {sheet::xl::Continuous, sheet::xl::Thin, sheet::xl::Automatic}; }

// The sheet that the demo's export leaves for `n` generated rows: headers in row 1 (42 points
// high, centred, grey A1), rows i*2, i*3, i*4, thin lines around and between A1:B(n+1), column
// formats "#######0" on A and B, sums in row n+5 over rows 2 to n+2, B and C fitted.
inline TestSheet exportSheet(int n, const std::string& function = "SUM") {
    TestSheet s("New");
    Format column;
    column.numberFormat = "#######0";
    s.columnFormat(1, column).columnFormat(2, column);
    s.height(1, 42);
    Format grid = column;
    for (sheet::Border& b : grid.borders) b = thinLine();
    Format header = grid;
    header.horizontal = header.vertical = sheet::xl::Center;
    header.font.name = "ARIAL";
    Format shaded = header;
    shaded.fillColorIndex = 15;
    shaded.pattern = sheet::xl::Solid;
    s.text(1, 1, "Code", shaded).text(1, 2, "Number", header);
    for (int i = 1; i <= n; ++i) s.number(i + 1, 1, i * 2, grid).number(i + 1, 2, i * 3, grid).number(i + 1, 3, i * 4);
    Format sum;
    sum.fillColorIndex = 15;
    sum.pattern = sheet::xl::Solid;
    double total = double(n + 1) * n / 2;  // rows 2 to n+2: row n+2 is empty
    bool known = function == "SUM";
    s.formula(n + 5, 1, function, 2, 1, n + 2, 1, 2 * total, known ? "" : "#NAME?", sum);
    s.formula(n + 5, 2, function, 2, 2, n + 2, 2, 3 * total, known ? "" : "#NAME?", sum);
    s.width(2, 7.14).width(3, 4.57);
    return s;
}

}  // namespace testsheet
