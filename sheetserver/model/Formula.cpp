/*
 * Parses the one formula shape the server accepts and indexes where formulas sit and what they
 * read. parseFormula strips spaces, reads a name, requires the rest to be one address in
 * parentheses, and only then looks the name up in the locale's language. FormulaIndex keeps two
 * views of the same formulas: cells_ holds their positions in column-major order for searching
 * inside a range, and tiles_ or wide_ lists each range for searching by position. remove matches
 * entries by exact position and area, so it needs the same area that add was given.
 */
#include "model/Formula.h"

#include <algorithm>
#include <cctype>

namespace sheet {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Bytes from 0x80 up count as name characters so that non-ASCII function names are read whole; the
// dot lets names such as CONTAR.SI through.
bool isNameChar(char c) {
    return std::isalnum((unsigned char)c) || c == '.' || c == '_' || (unsigned char)c >= 0x80;
}

}  // namespace

std::variant<Formula, std::string> parseFormula(std::string_view text, Language language) {
    const std::string notEvaluated =
        "The formula \"" + std::string(text) +
        "\" is not one this server evaluates: it computes only =SUM(range) and =COUNTA(range) "
        "(=SUMA and =CONTARA in Spanish).";
    std::string_view s = trimmed(text);
    if (s.empty() || s.front() != '=') return notEvaluated;
    s = trimmed(s.substr(1));
    std::size_t i = 0;
    while (i < s.size() && isNameChar(s[i])) ++i;
    std::string_view name = s.substr(0, i);
    std::string_view rest = trimmed(s.substr(i));
    // Anything after the closing parenthesis fails here: "=SUM(A1:A3)+1" leaves a rest that ends
    // in "1", not ")".
    if (name.empty() || !std::isalpha((unsigned char)name.front()) || rest.size() < 2 ||
        rest.front() != '(' || rest.back() != ')')
        return notEvaluated;
    std::string_view argument = trimmed(rest.substr(1, rest.size() - 2));
    std::string problem;
    auto area = parseAddress(argument, &problem);
    if (!area) return notEvaluated;
    // An unknown name is not refused: its Formula carries kind Unknown and shows #NAME? when
    // evaluated. Only a function the application has but the server does not compute is refused.
    FunctionName fn = lookupFunction(name, language);
    if (fn.kind == FunctionKind::NotEvaluated)
        return "The function " + fn.canonical + " in \"" + std::string(text) +
               "\" is not one this server evaluates: it computes only SUM and COUNTA (SUMA and "
               "CONTARA in Spanish).";
    return Formula{fn.kind, fn.canonical, *area};
}

template <class F>
bool FormulaIndex::forEachTile(const Area& area, F&& visit) {
    // Tiles are counted from 0 over 1-based rows and columns: rows 1 to 300 and columns 1 to 20
    // cover tile rows 0 to 1 and tile columns 0 to 1, four tiles. The product is taken in long
    // long so a range over the whole sheet cannot overflow int, and a wide range returns before
    // any tile is visited.
    int top = (area.top - 1) / kTileRows, bottom = (area.bottom - 1) / kTileRows;
    int left = (area.left - 1) / kTileColumns, right = (area.right - 1) / kTileColumns;
    if ((long long)(bottom - top + 1) * (right - left + 1) > kMaxTiles) return false;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) visit(tileKey(r, c));
    return true;
}

void FormulaIndex::add(int row, int col, const Area& area) {
    cells_.insert(columnKey(row, col));
    Entry entry{row, col, area};
    if (!forEachTile(area, [&](std::uint64_t tile) { tiles_[tile].push_back(entry); })) wide_.push_back(entry);
}

// Erasing the multiset by key would drop every copy of the position, so only the one element found
// is erased.
void FormulaIndex::remove(int row, int col, const Area& area) {
    auto cell = cells_.find(columnKey(row, col));
    if (cell != cells_.end()) cells_.erase(cell);
    auto drop = [&](std::vector<Entry>& entries) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.row == row && e.col == col && e.area == area;
        });
        // Moving the last entry into the gap keeps removal cheap but reorders the list, so which
        // of several matching formulas rangeHolding reports first can change.
        if (it != entries.end()) {
            *it = entries.back();
            entries.pop_back();
        }
    };
    bool tiled = forEachTile(area, [&](std::uint64_t tile) {
        auto it = tiles_.find(tile);
        if (it == tiles_.end()) return;
        drop(it->second);
        if (it->second.empty()) tiles_.erase(it);
    });
    if (!tiled) drop(wide_);
}

std::optional<FormulaIndex::Cell> FormulaIndex::rangeHolding(int row, int col, const Skip& skip) const {
    auto holds = [&](const Entry& e) { return e.area.contains(row, col) && !skip(e.row, e.col); };
    // Each tiled range is listed in every tile it touches, so the one tile holding this cell has
    // every tiled candidate; wide ranges are checked after it.
    auto tile = tiles_.find(tileKey((row - 1) / kTileRows, (col - 1) / kTileColumns));
    if (tile != tiles_.end())
        for (const Entry& e : tile->second)
            if (holds(e)) return Cell{e.row, e.col};
    for (const Entry& e : wide_)
        if (holds(e)) return Cell{e.row, e.col};
    return std::nullopt;
}

std::optional<FormulaIndex::Cell> FormulaIndex::cellIn(const Area& area, const Skip& skip) const {
    // Column by column, jumping over the columns that hold no formula.
    auto it = cells_.lower_bound(columnKey(area.top, area.left));
    // Keys hold the column in the high 32 bits and the row in the low ones, so a column's formulas
    // sit together sorted by row. A row above the area jumps to the area's top in that column, a
    // row below it jumps to the top of the next column, and the loop ends once a key passes the
    // right column.
    while (it != cells_.end()) {
        int col = int(*it >> 32), row = int(*it & 0xFFFFFFFFu);
        if (col > area.right) break;
        if (row < area.top) {
            it = cells_.lower_bound(columnKey(area.top, col));
        } else if (row > area.bottom) {
            it = cells_.lower_bound(columnKey(area.top, col + 1));
        } else {
            if (!skip(row, col)) return Cell{row, col};
            ++it;
        }
    }
    return std::nullopt;
}

}  // namespace sheet
