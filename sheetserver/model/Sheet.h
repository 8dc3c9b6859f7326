#pragma once
// The cell model of one sheet. Cells live in one vector sorted by row and column, 16 bytes each,
// so that writers stream them in order and 100,000 pasted rows cost little more than their
// text. A cell holds the id of one of the sheet's distinct formats in its FormatStore.

#include "model/Address.h"
#include "model/FormatStore.h"
#include "model/Formula.h"
#include "model/Locale.h"
#include "model/Refused.h"
#include "model/SheetView.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// What a cell holds as a caller reads it: a formula reads as its result.
struct CellValue {
    enum class Kind { Empty, Number, Text, Error };
    Kind kind = Kind::Empty;
    double number = 0;
    std::string text;  // Text, or the error ("#NAME?")
};

constexpr double kDefaultRowHeight = 12.75;   // points
constexpr double kDefaultColumnWidth = 8.43;  // characters

class Sheet final : public SheetView {
public:
    explicit Sheet(std::string name);

    // Empty when the application accepts `name` for a sheet, otherwise why it does not.
    static std::string nameProblem(std::string_view name);
    void setName(std::string name);  // throws Refused

    // Typed input, read in the locale: a formula when it begins with "=", a number when it
    // reads as one, otherwise text ("'" in front keeps a number as text); the empty text
    // clears the value. In a cell formatted as text ("@") everything stays text.
    void enter(const Area& area, std::string_view typed, const Locale& locale);
    void setNumber(const Area& area, double value);
    void clearValues(const Area& area);
    CellValue value(int row, int col) const;
    bool formulaAt(int row, int col, Formula* formula = nullptr) const;

    // Pastes text (tabs between fields, line ends between rows) with its first field at the
    // given cell. Every field is typed input. Refused whole when it would reach beyond the
    // sheet or holds a formula the server does not take.
    void paste(int row, int col, std::string_view text, const Locale& locale);

    // Applies `change` to the format of every cell of the area; whole columns and rows keep
    // their format once.
    void changeFormat(const Area& area, const std::function<void(Format&)>& change);
    const Format& formatAt(int row, int col) const;
    // The distinct formats that the cells of the area show, each once.
    std::vector<const Format*> formatsIn(const Area& area) const;

    void setRowHeight(const Area& rows, double points);
    void setColumnWidth(const Area& columns, double characters);

    // Changes with every edit; the window redraws when it moves.
    std::uint64_t version() const { return version_; }
    std::size_t storedCells() const { return cells_.size(); }
    std::size_t distinctFormats() const { return formats_.size(); }

    // The cells of an area in order, as forEachCell streams them.
    void forEachCellIn(const Area& area, const std::function<void(const CellOut&)>& visit) const;

    // SheetView
    std::string name() const override { return name_; }
    void forEachCell(const std::function<void(const CellOut&)>& visit) const override;
    int lastRow() const override;
    int lastColumn() const override;
    double columnWidth(int col) const override;
    bool columnWidthSet(int col) const override;
    const Format* columnFormat(int col) const override;
    double rowHeight(int row) const override;
    bool rowHeightSet(int row) const override;
    const Format& defaultFormat() const override { return formats_[formats_.base()]; }

private:
    enum class Kind : std::uint16_t { Empty = 0, Number = 1, Text = 2, Formula = 3 };
    static constexpr std::uint16_t kKeepFormat = 0xFFFF;

    struct Cell {
        std::uint32_t row;
        std::uint16_t colKind;  // column - 1 in the low 14 bits, Kind in the top two
        std::uint16_t format;
        union {
            double number;
            std::uint32_t ref;  // index into texts_ or formulas_
        };
        int col() const { return (colKind & 0x3FFF) + 1; }
        Kind kind() const { return Kind(colKind >> 14); }
        void setKind(Kind k) { colKind = std::uint16_t((colKind & 0x3FFF) | (unsigned(k) << 14)); }
        std::uint64_t key() const { return keyOf(int(row), col()); }
    };
    static_assert(sizeof(Cell) == 16);
    static std::uint64_t keyOf(int row, int col) { return (std::uint64_t(row) << 16) | unsigned(col); }
    static Cell makeCell(int row, int col, std::uint16_t format);

    struct PlacedFormula {
        int row = 0, col = 0;
        Formula formula;
    };

    // A value about to be stored, before it has its place in a pool.
    struct Input {
        Kind kind = Kind::Empty;
        double number = 0;
        std::string text;
        Formula formula;
    };
    Input readTyped(std::string_view typed, const Locale& locale, bool textFormat) const;

    std::vector<Cell>::iterator lowerBound(int row, int col);
    std::vector<Cell>::const_iterator lowerBound(int row, int col) const;
    const Cell* find(int row, int col) const;
    template <class Cells, class F>
    static void forEachIn(Cells& cells, const Area& area, F&& visit);
    void describe(const Cell& cell, CellOut& out) const;

    std::uint16_t formatIdAt(int row, int col) const;

    // Gives every position of the area a cell (in one merge) and calls `visit` on each.
    void materialise(const Area& area, const std::function<void(Cell&)>& visit);
    // Merges cells sorted by position into the store: a cell at a taken position replaces
    // that cell's value (an Empty one clears it) and keeps its format unless it brings one.
    void merge(std::vector<Cell>& incoming);
    void releaseValue(Cell& cell);
    // A cell stays in the store while it holds a value or a format other than the one its
    // place shows without it; the others are dropped, so that a cleared cell adds nothing to
    // the sheet's extent or to its files. `area` limits the search to the cells of a change.
    bool holdsSomething(const Cell& cell) const;
    void dropBareCells();
    void dropBareCells(const Area& area);
    void store(Cell& cell, Input&& input);
    // Refuses a formula at (row, col) whose range holds its own cell or another formula, or
    // that lies in another formula's range, among the sheet's and the `pending` ones of the
    // same change; formulas at `replaced` positions are going away.
    void checkFormulaPlace(int row, int col, const Formula& formula,
                           const FormulaIndex* pending = nullptr,
                           const std::set<std::uint64_t>* replaced = nullptr) const;
    // A formula's result: a number, or the error that it shows ("#NAME?").
    CellValue evaluate(const Formula& formula) const;
    void touched() { ++version_; }

    std::string name_;
    std::vector<Cell> cells_;
    std::vector<std::string> texts_;
    std::vector<std::uint32_t> freeTexts_;
    std::vector<PlacedFormula> formulas_;
    std::vector<std::uint32_t> freeFormulas_;
    FormulaIndex formulaIndex_;  // of the live formulas

    FormatStore formats_;

    std::map<int, double> columnWidths_, rowHeights_;
    double defaultColumnWidth_ = kDefaultColumnWidth, defaultRowHeight_ = kDefaultRowHeight;
    bool defaultRowHeightSet_ = false, defaultColumnWidthSet_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace sheet
