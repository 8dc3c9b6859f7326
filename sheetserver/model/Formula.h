#pragma once
// Formulas of the one form the server evaluates: =FUNCTION(range), with SUM or COUNTA under the
// name that the locale gives them. Any other form is refused when it is entered, so that no
// cell ever shows a value the server did not compute.

#include "model/Address.h"
#include "model/Locale.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace sheet {

struct Formula {
    FunctionKind kind = FunctionKind::Unknown;  // Sum, CountA or Unknown (shows #NAME?)
    std::string function;                       // canonical English name, or as entered
    Area area;
    friend bool operator==(const Formula&, const Formula&) = default;
};

// A text that begins with "=" read as a formula in `language`: the formula, or a sentence for a
// person saying why the server does not take it.
std::variant<Formula, std::string> parseFormula(std::string_view text, Language language);

// Where the formulas of a sheet are and what their ranges cover, so that placing one formula
// costs about the same however many the sheet holds: the cells are kept in column order, and
// each range is listed in the tiles of 256 rows by 16 columns that it touches (a range over
// more than 64 tiles in one list of its own).
class FormulaIndex {
public:
    using Cell = std::pair<int, int>;  // row, column
    using Skip = std::function<bool(int row, int col)>;

    void add(int row, int col, const Area& area);
    void remove(int row, int col, const Area& area);
    bool empty() const { return cells_.empty(); }

    // The cell of a formula whose range holds (row, col), or of one inside `area`, leaving
    // out the formulas at cells that `skip` names.
    std::optional<Cell> rangeHolding(int row, int col, const Skip& skip) const;
    std::optional<Cell> cellIn(const Area& area, const Skip& skip) const;

private:
    struct Entry {
        int row, col;
        Area area;
    };
    static constexpr int kTileRows = 256, kTileColumns = 16, kMaxTiles = 64;
    static std::uint64_t columnKey(int row, int col) { return (std::uint64_t(col) << 32) | unsigned(row); }
    static std::uint64_t tileKey(int tileRow, int tileCol) { return (std::uint64_t(tileRow) << 16) | unsigned(tileCol); }
    template <class F>
    static bool forEachTile(const Area& area, F&& visit);  // false for a wide range

    std::multiset<std::uint64_t> cells_;
    std::unordered_map<std::uint64_t, std::vector<Entry>> tiles_;
    std::vector<Entry> wide_;
};

}  // namespace sheet
