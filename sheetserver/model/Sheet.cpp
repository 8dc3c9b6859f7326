/*
 * Keeps a sheet's cells and applies typed entries, pastes, format changes and row and column sizes
 * to them. Cells live in one vector kept in keyOf order, row by row and then by column, and each
 * holds a number inline or a ref into the texts_ or formulas_ pool, whose freed slots are reused
 * through free lists. A cell stays only while it holds a value or a format different from what its
 * position shows without it, and most changes end in dropBareCells to restore that. Formulas are
 * checked against formulaIndex_ before anything changes, so a refusal leaves the sheet as it was,
 * and their values are computed each time they are read.
 */
#include "model/Sheet.h"

#include "model/PasteText.h"

#include <algorithm>

namespace sheet {

namespace {

// Above this many single cells in one change the server refuses rather than grow by hundreds
// of megabytes; whole columns and rows never count against it.
constexpr long long kMaxCellsAtOnce = 4'000'000;

std::string cellName(int row, int col) { return columnLetters(col) + std::to_string(row); }

// `what` is what holds the cells: "The range $A$1:$D$2000000", "The pasted text".
void refuseIfTooMany(long long cells, const std::string& what, const char* instead) {
    // The count comes in as long long because an area can hold more cells than an int can count.
    if (cells > kMaxCellsAtOnce)
        throw Refused(what + " holds " + std::to_string(cells) + " cells; this server changes at most " +
                      std::to_string(kMaxCellsAtOnce) + " single cells at once. " + instead);
}

void refuseIfTooMany(long long cells, const Area& area) {
    refuseIfTooMany(cells, "The range " + addressText(area), "Format whole columns or rows instead.");
}

}  // namespace

Sheet::Sheet(std::string name) : name_(std::move(name)) {}

// Returns an empty string for an acceptable name and otherwise a sentence for a person; the length
// limit is counted in bytes.
std::string Sheet::nameProblem(std::string_view name) {
    if (name.empty()) return "A sheet name cannot be empty.";
    std::string quoted = "The sheet name \"" + std::string(name) + "\"";
    if (name.size() > 31)
        return quoted + " has " + std::to_string(name.size()) +
               " characters; a sheet name has at most 31.";
    for (char c : name) {
        if (std::string_view(":\\/?*[]").find(c) != std::string_view::npos)
            return quoted + " contains \"" + std::string(1, c) +
                   "\", which a sheet name cannot hold (: \\ / ? * [ ]).";
    }
    if (name.front() == '\'' || name.back() == '\'')
        return quoted + " begins or ends with an apostrophe, which a sheet name cannot.";
    return {};
}

void Sheet::setName(std::string name) {
    // The name is checked before it is assigned, so a refused name leaves the old one in place.
    std::string problem = nameProblem(name);
    if (!problem.empty()) throw Refused(problem);
    name_ = std::move(name);
    touched();
}

// The column is stored one less than given in colKind; the value is set afterwards with store or
// setKind.
Sheet::Cell Sheet::makeCell(int row, int col, std::uint16_t format) {
    Cell c;
    c.row = std::uint32_t(row);
    c.colKind = std::uint16_t(col - 1);
    c.format = format;
    c.number = 0;
    return c;
}

std::vector<Sheet::Cell>::iterator Sheet::lowerBound(int row, int col) {
    return std::lower_bound(cells_.begin(), cells_.end(), keyOf(row, col),
                            [](const Cell& c, std::uint64_t k) { return c.key() < k; });
}

std::vector<Sheet::Cell>::const_iterator Sheet::lowerBound(int row, int col) const {
    return std::lower_bound(cells_.begin(), cells_.end(), keyOf(row, col),
                            [](const Cell& c, std::uint64_t k) { return c.key() < k; });
}

// lowerBound lands on the first cell at or after the key, so it is this position only if both row
// and column match.
const Sheet::Cell* Sheet::find(int row, int col) const {
    auto it = lowerBound(row, col);
    return it != cells_.end() && int(it->row) == row && it->col() == col ? &*it : nullptr;
}

template <class Cells, class F>
void Sheet::forEachIn(Cells& cells, const Area& area, F&& visit) {
    auto less = [](const Cell& c, std::uint64_t k) { return c.key() < k; };
    auto it = std::lower_bound(cells.begin(), cells.end(), keyOf(area.top, area.left), less);
    while (it != cells.end() && int(it->row) <= area.bottom) {
        int col = it->col();
        if (col < area.left) {
            it = std::lower_bound(it, cells.end(), keyOf(int(it->row), area.left), less);
        } else if (col > area.right) {
            it = std::lower_bound(it, cells.end(), keyOf(int(it->row) + 1, area.left), less);
        } else {
            visit(*it);
            ++it;
        }
    }
}

// Frees whatever the value holds in a pool and leaves the cell empty with its format unchanged. A
// text slot is swapped with an empty string so its memory goes, and both kinds of slot go onto a
// free list for store to reuse. The formula's index entry is removed with the position and area it
// was added under.
void Sheet::releaseValue(Cell& cell) {
    if (cell.kind() == Kind::Text) {
        std::string().swap(texts_[cell.ref]);
        freeTexts_.push_back(cell.ref);
    } else if (cell.kind() == Kind::Formula) {
        const PlacedFormula& placed = formulas_[cell.ref];
        formulaIndex_.remove(placed.row, placed.col, placed.formula.area);
        formulas_[cell.ref] = PlacedFormula{};
        freeFormulas_.push_back(cell.ref);
    }
    cell.setKind(Kind::Empty);
    cell.number = 0;
}

// A cell with no value whose format equals its background shows nothing the position would not
// show without it.
bool Sheet::holdsSomething(const Cell& cell) const {
    return cell.kind() != Kind::Empty || cell.format != formats_.background(int(cell.row), cell.col());
}

void Sheet::dropBareCells() {
    cells_.erase(std::remove_if(cells_.begin(), cells_.end(),
                                [&](const Cell& c) { return !holdsSomething(c); }),
                 cells_.end());
}

void Sheet::dropBareCells(const Area& area) {
    // Keys from (top, left) up to just past (bottom, right) cover every cell of the area; when
    // right is the last column the end is the start of the next row. Cells in the rows between
    // that lie outside the columns are kept by inArea.
    auto first = lowerBound(area.top, area.left);
    auto last = area.right == kMaxColumn ? lowerBound(area.bottom + 1, 1)
                                         : lowerBound(area.bottom, area.right + 1);
    auto inArea = [&](const Cell& c) { return c.col() >= area.left && c.col() <= area.right; };
    cells_.erase(std::remove_if(first, last,
                                [&](const Cell& c) { return inArea(c) && !holdsSomething(c); }),
                 last);
}

// Expects an empty cell or one whose value releaseValue has already freed, or a pool slot and an
// index entry would be left behind. A formula is indexed at the cell's own position.
void Sheet::store(Cell& cell, Input&& input) {
    cell.setKind(input.kind);
    switch (input.kind) {
    case Kind::Empty: cell.number = 0; break;
    case Kind::Number: cell.number = input.number; break;
    case Kind::Text:
        if (!freeTexts_.empty()) {
            cell.ref = freeTexts_.back();
            freeTexts_.pop_back();
            texts_[cell.ref] = std::move(input.text);
        } else {
            cell.ref = std::uint32_t(texts_.size());
            texts_.push_back(std::move(input.text));
        }
        break;
    case Kind::Formula: {
        formulaIndex_.add(int(cell.row), cell.col(), input.formula.area);
        PlacedFormula placed{int(cell.row), cell.col(), std::move(input.formula)};
        if (!freeFormulas_.empty()) {
            cell.ref = freeFormulas_.back();
            freeFormulas_.pop_back();
            formulas_[cell.ref] = std::move(placed);
        } else {
            cell.ref = std::uint32_t(formulas_.size());
            formulas_.push_back(std::move(placed));
        }
        break;
    }
    }
}

// The order of the tests decides the kind: a text format wins, then a leading apostrophe, then
// '=', then a number. Examples: "'=1" is the text "=1", "12%" is the number 0.12, and in a
// text-formatted cell "=SUM(A1:A2)" stays text. An empty text gives an Empty input.
Sheet::Input Sheet::readTyped(std::string_view typed, const Locale& locale,
                              bool textFormat) const {
    Input in;
    if (typed.empty()) return in;
    if (textFormat) {
        in.kind = Kind::Text;
        in.text = typed;
    } else if (typed.front() == '\'') {
        in.kind = Kind::Text;
        in.text = typed.substr(1);
    } else if (typed.front() == '=') {
        auto parsed = parseFormula(typed, locale.language);
        if (auto* problem = std::get_if<std::string>(&parsed)) throw Refused(*problem);
        in.kind = Kind::Formula;
        in.formula = std::get<Formula>(std::move(parsed));
    } else if (auto number = parseNumber(typed, locale)) {
        in.kind = Kind::Number;
        in.number = *number;
    } else {
        in.kind = Kind::Text;
        in.text = typed;
    }
    return in;
}

// Refuses a formula that reads its own cell, lies inside another formula's range, or has another
// formula inside its own range, so that evaluate reads plain values. The formula already at this
// cell is skipped because it is being replaced, as are the positions in `replaced`; with `pending`
// the new formulas of one paste are also checked against each other.
void Sheet::checkFormulaPlace(int row, int col, const Formula& formula,
                              const FormulaIndex* pending,
                              const std::set<std::uint64_t>* replaced) const {
    if (formula.area.contains(row, col))
        throw Refused("The formula for " + cellName(row, col) +
                      " refers to its own cell; this server evaluates no circular references.");
    auto refuse = [](int innerRow, int innerCol, int outerRow, int outerCol) {
        throw Refused("The formula in " + cellName(innerRow, innerCol) +
                      " would lie in the range of the formula in " + cellName(outerRow, outerCol) +
                      "; this server evaluates formulas over values only.");
    };
    auto check = [&](const FormulaIndex& index, const FormulaIndex::Skip& skip) {
        if (auto outer = index.rangeHolding(row, col, skip)) refuse(row, col, outer->first, outer->second);
        if (auto inner = index.cellIn(formula.area, skip)) refuse(inner->first, inner->second, row, col);
    };
    auto itself = [&](int r, int c) { return r == row && c == col; };
    check(formulaIndex_, [&](int r, int c) { return itself(r, c) || (replaced && replaced->count(keyOf(r, c))); });
    if (pending) check(*pending, itself);
}

// Visits every position of the area as a cell, creating the missing ones with their background
// format. When every position already has a cell they are visited in place; otherwise the vector
// is rebuilt in one ordered sweep. Example: A1:B2 with only A1 present gives existing 1 and wanted
// 4, so B1, A2 and B2 are made. Cells that `visit` leaves bare, as when clearing, are dropped at
// the end.
void Sheet::materialise(const Area& area, const std::function<void(Cell&)>& visit) {
    long long wanted = area.cellCount();
    refuseIfTooMany(wanted, area);
    long long existing = 0;
    forEachIn(cells_, area, [&](Cell&) { ++existing; });
    if (existing == wanted) {
        forEachIn(cells_, area, visit);
        dropBareCells(area);
        return;
    }
    std::vector<Cell> out;
    out.reserve(cells_.size() + std::size_t(wanted - existing));
    auto it = cells_.begin();
    for (int r = area.top; r <= area.bottom; ++r) {
        std::uint64_t start = keyOf(r, area.left);
        while (it != cells_.end() && it->key() < start) out.push_back(*it++);
        for (int c = area.left; c <= area.right; ++c) {
            if (it != cells_.end() && int(it->row) == r && it->col() == c) {
                visit(*it);
                out.push_back(*it++);
            } else {
                Cell cell = makeCell(r, c, formats_.background(r, c));
                visit(cell);
                out.push_back(cell);
            }
        }
    }
    // Whatever follows the last area position, such as cells right of the area in its bottom row,
    // is copied after it.
    out.insert(out.end(), it, cells_.end());
    cells_.swap(out);
    dropBareCells(area);
}

// `incoming` must be sorted by key, which the callers do by building or sorting it. A cell at a
// taken position loses its old value and takes the incoming kind and value, whose pool slot store
// has already allocated; kKeepFormat keeps the existing format, or takes the background at a new
// position. An empty incoming cell at a taken position clears it, and the cell goes if nothing
// else is left.
void Sheet::merge(std::vector<Cell>& incoming) {
    std::vector<Cell> out;
    out.reserve(cells_.size() + incoming.size());
    auto old = cells_.begin();
    for (Cell& in : incoming) {
        std::uint64_t key = in.key();
        while (old != cells_.end() && old->key() < key) out.push_back(*old++);
        bool taken = old != cells_.end() && old->key() == key;
        if (taken) {
            Cell cell = *old++;
            releaseValue(cell);
            cell.colKind = in.colKind;
            cell.number = in.number;  // copies the union whatever it holds
            if (in.format != kKeepFormat) cell.format = in.format;
            if (holdsSomething(cell)) out.push_back(cell);
        } else if (in.kind() != Kind::Empty || in.format != kKeepFormat) {
            if (in.format == kKeepFormat) in.format = formats_.background(int(in.row), in.col());
            if (holdsSomething(in)) out.push_back(in);
        }
    }
    out.insert(out.end(), old, cells_.end());
    cells_.swap(out);
}

void Sheet::enter(const Area& area, std::string_view typed, const Locale& locale) {
    // An empty entry clears values only; formats stay.
    if (typed.empty()) return clearValues(area);
    Input plain = readTyped(typed, locale, false);
    bool single = area.cellCount() == 1;
    if (plain.kind == Kind::Formula) {
        if (!single)
            throw Refused("A formula is entered into one cell at a time on this server; \"" +
                          std::string(typed) + "\" was given for " + addressText(area) + ".");
        // A text-formatted cell takes the formula as text, so its place is not checked.
        if (!formats_.isText(formatIdAt(area.top, area.left)))
            checkFormulaPlace(area.top, area.left, plain.formula);
    }
    materialise(area, [&](Cell& cell) {
        releaseValue(cell);
        // Each cell is read again when its own format is text, so one entry over a mixed area
        // stores text in text-formatted cells and the parsed value in the rest.
        Input in = formats_.isText(cell.format) ? readTyped(typed, locale, true) : plain;
        store(cell, std::move(in));
    });
    touched();
}

void Sheet::setNumber(const Area& area, double value) {
    materialise(area, [&](Cell& cell) {
        releaseValue(cell);
        cell.setKind(Kind::Number);
        cell.number = value;
    });
    touched();
}

// Only existing cells are touched and they keep their formats; any left bare are then dropped.
void Sheet::clearValues(const Area& area) {
    forEachIn(cells_, area, [&](Cell& cell) { releaseValue(cell); });
    dropBareCells(area);
    touched();
}

// Sum adds number cells only, so text is skipped; CountA counts every non-empty cell, text
// included. An area with no cells gives 0, and any other kind gives #NAME?.
CellValue Sheet::evaluate(const Formula& formula) const {
    CellValue result;
    result.kind = CellValue::Kind::Number;
    switch (formula.kind) {
    case FunctionKind::Sum:
        forEachIn(cells_, formula.area, [&](const Cell& c) {
            if (c.kind() == Kind::Number) result.number += c.number;
        });
        break;
    case FunctionKind::CountA:
        forEachIn(cells_, formula.area, [&](const Cell& c) {
            if (c.kind() != Kind::Empty) result.number += 1;
        });
        break;
    default:
        // A function that the locale does not know, as the application shows it.
        result.kind = CellValue::Kind::Error;
        result.text = "#NAME?";
        break;
    }
    return result;
}

// A position without a cell gives the default CellValue; a formula cell gives its value computed
// now.
CellValue Sheet::value(int row, int col) const {
    CellValue v;
    const Cell* c = find(row, col);
    if (!c) return v;
    switch (c->kind()) {
    case Kind::Empty: break;
    case Kind::Number:
        v.kind = CellValue::Kind::Number;
        v.number = c->number;
        break;
    case Kind::Text:
        v.kind = CellValue::Kind::Text;
        v.text = texts_[c->ref];
        break;
    case Kind::Formula: return evaluate(formulas_[c->ref].formula);
    }
    return v;
}

// `formula` may be null to ask only whether a formula is there.
bool Sheet::formulaAt(int row, int col, Formula* formula) const {
    const Cell* c = find(row, col);
    if (!c || c->kind() != Kind::Formula) return false;
    if (formula) *formula = formulas_[c->ref].formula;
    return true;
}

// Reads the text twice with splitPasteText. The first pass finds everything that could refuse the
// paste: fields past the sheet's edge, too many fields, a formula that does not parse and a
// formula in a place checkFormulaPlace forbids. Only then does the second pass build cells, which
// arrive in row and column order and so go straight to merge.
void Sheet::paste(int row, int col, std::string_view text, const Locale& locale) {
    // When no format is text, textFormatAt answers without looking up any position.
    bool anyTextFormat = formats_.anyText();
    auto textFormatAt = [&](int r, int c) {
        return anyTextFormat && formats_.isText(formatIdAt(r, c));
    };

    // First pass: everything that could refuse the paste, before anything changes.
    std::size_t fields = 0;
    bool beyond = false;
    std::string problem;
    std::vector<PlacedFormula> pending;
    std::set<std::uint64_t> overwritten;  // positions of formulas the paste replaces
    bool anyFormula = !formulaIndex_.empty();
    splitPasteText(text, [&](int r, int c, std::string_view field) {
        // Added in long long so a large block pasted near the edge cannot overflow int.
        long long R = (long long)row + r, C = (long long)col + c;
        if (R > kMaxRow || C > kMaxColumn) {
            // Only a non-empty field past the edge refuses the paste; an empty one there, as after
            // a trailing tab, is ignored.
            if (!field.empty()) beyond = true;
            return;
        }
        // Past the limit the fields are only counted, for the refusal below.
        if (++fields > std::size_t(kMaxCellsAtOnce)) return;
        // Formulas that the paste overwrites must not block new ones through their ranges, so
        // their positions are later passed as `replaced`.
        if (anyFormula && formulaAt(int(R), int(C))) overwritten.insert(keyOf(int(R), int(C)));
        // Only the first formula that fails to parse is kept for the refusal.
        if (!field.empty() && field.front() == '=' && problem.empty() &&
            !textFormatAt(int(R), int(C))) {
            auto parsed = parseFormula(field, locale.language);
            if (auto* why = std::get_if<std::string>(&parsed)) problem = *why;
            else pending.push_back({int(R), int(C), std::get<Formula>(parsed)});
        }
    });
    if (beyond)
        throw Refused("The pasted text reaches beyond the last row (1048576) or column (XFD) "
                      "when pasted at " + cellName(row, col) + ".");
    refuseIfTooMany((long long)fields, "The pasted text", "Paste it in parts.");
    if (!problem.empty()) throw Refused(problem);
    FormulaIndex pendingIndex;
    // Every new formula is indexed first, so each is checked against the others as well as against
    // the sheet.
    for (const auto& f : pending) pendingIndex.add(f.row, f.col, f.formula.area);
    for (const auto& f : pending) checkFormulaPlace(f.row, f.col, f.formula, &pendingIndex, &overwritten);

    // Second pass: the new cells in order, merged into the store in one go.
    std::vector<Cell> incoming;
    incoming.reserve(fields);
    splitPasteText(text, [&](int r, int c, std::string_view field) {
        long long R = (long long)row + r, C = (long long)col + c;
        if (R > kMaxRow || C > kMaxColumn) return;
        // kKeepFormat lets merge keep each position's existing format.
        Cell cell = makeCell(int(R), int(C), kKeepFormat);
        store(cell, readTyped(field, locale, textFormatAt(int(R), int(C))));
        incoming.push_back(cell);
    });
    merge(incoming);
    touched();
}

void Sheet::changeFormat(const Area& area, const std::function<void(Format&)>& change) {
    // One Change serves every case, so each distinct format is changed and interned once.
    FormatStore::Change remap(formats_, change);
    auto inArea = [&](const Cell& c) { return c.col() >= area.left && c.col() <= area.right; };

    // Base, every row and column format and every cell are changed; cells that now match their
    // background are dropped.
    if (area.allRows() && area.allColumns()) {
        formats_.changeAll(remap);
        for (Cell& c : cells_) c.format = remap(c.format);
        dropBareCells();
    } else if (area.allRows()) {
        // Whole columns: the column keeps the format once. A row with a format of its own
        // meets the column in a cell of its own, as in the application.
        refuseIfTooMany((long long)formats_.rows().size() * area.columnCount(), area);
        // Rows win over columns in background, so without a cell these positions would keep
        // showing the unchanged row format. Example: row 5 is bold and columns B:C are made red,
        // so B5 and C5 get cells in bold red. The refusal above caps these cells at formatted rows
        // times columns.
        std::vector<Cell> meetings;
        for (const auto& [r, rowFormat] : formats_.rows())
            for (int c = area.left; c <= area.right; ++c)
                if (!find(r, c)) meetings.push_back(makeCell(r, c, remap(rowFormat)));
        formats_.changeColumns(area.left, area.right, remap);
        // inArea tests columns only, which is enough when the area spans every row.
        for (Cell& c : cells_)
            if (inArea(c)) c.format = remap(c.format);
        // The meetings were built row by row and column by column within a row, so they are
        // already in key order for merge.
        merge(meetings);
        dropBareCells();
    } else if (area.allColumns()) {
        // changeRows gives each row the changed format of what it showed, the base when it had
        // none, and that row format would hide a formatted column's format at cellless positions.
        // Those positions get cells with the changed column format; rows with a format of their
        // own already showed it there and need none.
        refuseIfTooMany((long long)formats_.columns().size() * area.rowCount(), area);
        std::vector<Cell> meetings;
        for (const auto& [c, colFormat] : formats_.columns())
            for (int r = area.top; r <= area.bottom; ++r)
                if (!find(r, c) && !formats_.rows().count(r))
                    meetings.push_back(makeCell(r, c, remap(colFormat)));
        // Built column by column, the meetings are sorted into key order for merge.
        std::sort(meetings.begin(), meetings.end(),
                  [](const Cell& a, const Cell& b) { return a.key() < b.key(); });
        formats_.changeRows(area.top, area.bottom, remap);
        forEachIn(cells_, area, [&](Cell& c) { c.format = remap(c.format); });
        merge(meetings);
        dropBareCells();
    } else {
        // An ordinary range gets a cell at every position.
        materialise(area, [&](Cell& c) { c.format = remap(c.format); });
    }
    touched();
}

const Format& Sheet::formatAt(int row, int col) const {
    return formats_[formatIdAt(row, col)];
}

// A cell's own format, or else what the position shows without a cell.
std::uint16_t Sheet::formatIdAt(int row, int col) const {
    const Cell* c = find(row, col);
    return c ? c->format : formats_.background(row, col);
}

// Collects each distinct format shown anywhere in the area without visiting every position. Cells
// add their own formats; a row with gaps adds its row format, or for each gap the column format or
// the base; rows with no cell add their row formats, and, if any of them has none, the column
// backgrounds across the area.
std::vector<const Format*> Sheet::formatsIn(const Area& area) const {
    const auto& rowFormats = formats_.rows();
    const auto& columnFormats = formats_.columns();
    std::vector<char> seen(formats_.size(), 0);
    std::vector<const Format*> out;
    auto add = [&](std::uint16_t id) {
        if (!seen[id]) {
            seen[id] = 1;
            out.push_back(&formats_[id]);
        }
    };
    // The format that positions without a cell show in a row without a format of its own.
    auto addColumnBackgrounds = [&](int left, int right) {
        // Adds the format of each formatted column from left to right, and the base when at least
        // one column there has none. Example: A:C with only B formatted adds B's format and the
        // base.
        long long formatted = 0;
        for (auto it = columnFormats.lower_bound(left); it != columnFormats.end() && it->first <= right; ++it) {
            add(it->second);
            ++formatted;
        }
        if (formatted < (long long)right - left + 1) add(formats_.base());
    };

    std::vector<std::pair<int, int>> rowsWithCells;  // row, cells in the area
    forEachIn(cells_, area, [&](const Cell& c) {
        add(c.format);
        if (rowsWithCells.empty() || rowsWithCells.back().first != int(c.row))
            rowsWithCells.push_back({int(c.row), 0});
        ++rowsWithCells.back().second;
    });
    int width = int(area.columnCount());
    for (const auto& [r, count] : rowsWithCells) {
        // A row whose part of the area is full of cells shows only their formats, already added.
        if (count == width) continue;
        auto rf = rowFormats.find(r);
        // Row formats win over column formats, so every gap in this row shows the row format.
        if (rf != rowFormats.end()) {
            add(rf->second);
            continue;
        }
        std::vector<char> present(std::size_t(width), 0);
        forEachIn(cells_, Area{r, area.left, r, area.right},
                  [&](const Cell& c) { present[std::size_t(c.col() - area.left)] = 1; });
        for (int c = area.left; c <= area.right; ++c)
            if (!present[std::size_t(c - area.left)]) {
                auto cf = columnFormats.find(c);
                add(cf != columnFormats.end() ? cf->second : formats_.base());
            }
    }
    // Rows of the area with no cell in it at all.
    long long emptyRows = area.rowCount() - (long long)rowsWithCells.size();
    if (emptyRows > 0) {
        long long emptyFormattedRows = 0;
        std::size_t k = 0;
        for (auto it = rowFormats.lower_bound(area.top); it != rowFormats.end() && it->first <= area.bottom; ++it) {
            while (k < rowsWithCells.size() && rowsWithCells[k].first < it->first) ++k;
            if (k < rowsWithCells.size() && rowsWithCells[k].first == it->first) continue;
            add(it->second);
            ++emptyFormattedRows;
        }
        // At least one empty row has no format, so it shows the column backgrounds.
        if (emptyRows > emptyFormattedRows) addColumnBackgrounds(area.left, area.right);
    }
    return out;
}

void Sheet::setRowHeight(const Area& rows, double points) {
    // The negated range test refuses NaN as well, since NaN fails both comparisons.
    if (!(points >= 0 && points <= 409))
        throw Refused("A row height is from 0 to 409 points; " + std::to_string(points) +
                      " was given.");
    // A height for all rows replaces every per-row height with the new default.
    if (rows.allRows()) {
        rowHeights_.clear();
        defaultRowHeight_ = points;
        defaultRowHeightSet_ = true;
    } else {
        for (int r = rows.top; r <= rows.bottom; ++r) rowHeights_[r] = points;
    }
    touched();
}

void Sheet::setColumnWidth(const Area& columns, double characters) {
    if (!(characters >= 0 && characters <= 255))
        throw Refused("A column width is from 0 to 255 characters; " +
                      std::to_string(characters) + " was given.");
    // A width for all columns replaces every per-column width with the new default.
    if (columns.allColumns()) {
        columnWidths_.clear();
        defaultColumnWidth_ = characters;
        defaultColumnWidthSet_ = true;
    } else {
        for (int c = columns.left; c <= columns.right; ++c) columnWidths_[c] = characters;
    }
    touched();
}

// Every field is reset first because callers reuse one CellOut for many cells. A formula cell
// reports its function, its range and its value computed now, with isError and the text set for
// #NAME?.
void Sheet::describe(const Cell& c, CellOut& out) const {
    out.row = int(c.row);
    out.col = c.col();
    out.number = 0;
    out.text.clear();
    out.function.clear();
    out.top = out.left = out.bottom = out.right = 0;
    out.isError = false;
    out.format = &formats_[c.format];
    switch (c.kind()) {
    case Kind::Empty: out.kind = CellOut::Kind::Empty; break;
    case Kind::Number:
        out.kind = CellOut::Kind::Number;
        out.number = c.number;
        break;
    case Kind::Text:
        out.kind = CellOut::Kind::Text;
        out.text = texts_[c.ref];
        break;
    case Kind::Formula: {
        const Formula& f = formulas_[c.ref].formula;
        out.kind = CellOut::Kind::Formula;
        out.function = f.function;
        out.top = f.area.top;
        out.left = f.area.left;
        out.bottom = f.area.bottom;
        out.right = f.area.right;
        CellValue result = evaluate(f);
        out.number = result.number;
        out.isError = result.kind == CellValue::Kind::Error;
        out.text = std::move(result.text);
        break;
    }
    }
}

void Sheet::forEachCell(const std::function<void(const CellOut&)>& visit) const {
    // One CellOut is reused for every cell, so `visit` must copy anything it keeps past the call.
    CellOut out;
    for (const Cell& c : cells_) {
        describe(c, out);
        visit(out);
    }
}

void Sheet::forEachCellIn(const Area& area, const std::function<void(const CellOut&)>& visit) const {
    CellOut out;
    forEachIn(cells_, area, [&](const Cell& c) {
        describe(c, out);
        visit(out);
    });
}

int Sheet::lastRow() const {
    // Cells are sorted by row first, so the last one has the highest row; rows with a height or
    // format but no cell count too, and 0 means none of these exist.
    int last = cells_.empty() ? 0 : int(cells_.back().row);
    if (!rowHeights_.empty()) last = std::max(last, rowHeights_.rbegin()->first);
    if (!formats_.rows().empty()) last = std::max(last, formats_.rows().rbegin()->first);
    return last;
}

int Sheet::lastColumn() const {
    int last = 0;
    // Cells are ordered by row, so all of them are scanned for the largest column.
    for (const Cell& c : cells_) last = std::max(last, c.col());
    if (!columnWidths_.empty()) last = std::max(last, columnWidths_.rbegin()->first);
    if (!formats_.columns().empty()) last = std::max(last, formats_.columns().rbegin()->first);
    return last;
}

double Sheet::columnWidth(int col) const {
    auto it = columnWidths_.find(col);
    return it != columnWidths_.end() ? it->second : defaultColumnWidth_;
}

bool Sheet::columnWidthSet(int col) const {
    // Once a default width is set, every column counts as set.
    return defaultColumnWidthSet_ || columnWidths_.count(col) > 0;
}

const Format* Sheet::columnFormat(int col) const {
    auto it = formats_.columns().find(col);
    return it != formats_.columns().end() ? &formats_[it->second] : nullptr;
}

double Sheet::rowHeight(int row) const {
    auto it = rowHeights_.find(row);
    return it != rowHeights_.end() ? it->second : defaultRowHeight_;
}

bool Sheet::rowHeightSet(int row) const {
    return defaultRowHeightSet_ || rowHeights_.count(row) > 0;
}

}  // namespace sheet
