#pragma once
// What a file writer sees of a sheet: read-only, cells streamed in row and column order with
// their formats resolved. The cell model provides it; the writers know nothing else of it.

#include "model/Format.h"

#include <functional>
#include <string>

namespace sheet {

struct CellOut {
    enum class Kind { Empty, Number, Text, Formula };
    int row = 0;          // 1-based
    int col = 0;          // 1-based
    Kind kind = Kind::Empty;
    double number = 0;    // Number; a Formula's computed value when it is not an error
    std::string text;     // Text; a Formula's error text ("#NAME?") when it evaluates to one
    // Formula only: the canonical English function name ("SUM", "COUNTA", or an unknown name
    // as it was entered) and its one area argument, 1-based and inclusive.
    std::string function;
    int top = 0, left = 0, bottom = 0, right = 0;
    bool isError = false; // Formula only: the result is the error in `text`
    const Format* format = nullptr;  // never null
};

class SheetView {
public:
    virtual ~SheetView() = default;
    virtual std::string name() const = 0;
    // Every cell that holds a value or a format other than the default, in row order and,
    // within a row, in column order. An empty cell is listed when it carries a format of its
    // own (a border, a fill).
    virtual void forEachCell(const std::function<void(const CellOut&)>& visit) const = 0;
    // The highest row and column that forEachCell lists or that has a width, height or format
    // of its own (0 when the sheet is empty).
    virtual int lastRow() const = 0;
    virtual int lastColumn() const = 0;
    // Column width in character units (8.43 by default) and whether it was set (by AutoFit or
    // ColumnWidth).
    virtual double columnWidth(int col) const = 0;
    virtual bool columnWidthSet(int col) const = 0;
    // The format given to the whole column (Columns(c).NumberFormat), or null.
    virtual const Format* columnFormat(int col) const = 0;
    // Row height in points (12.75 by default) and whether it was set by hand (RowHeight).
    virtual double rowHeight(int row) const = 0;
    virtual bool rowHeightSet(int row) const = 0;
    // The format of the default cell: the base style of the workbook.
    virtual const Format& defaultFormat() const = 0;
};

}  // namespace sheet
