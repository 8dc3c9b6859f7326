/*
 * Carries out the members of a range and of the Font, Interior, Borders and Border objects read
 * from it. Each class's table maps a member name and dispatch id to its read and write methods.
 * Reads over several cells go through uniform and give, which answer the one value all cells share
 * or Null. Writes check the value first, with oneOf or colorIndex, then apply it to every cell of
 * the area through the sheet's changeFormat. Font, Interior and Border objects are made anew by
 * each read and share the range's workbook state and area.
 */
#include "server/Measure.h"
#include "server/Objects.h"

#include "model/Display.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace server {

namespace {

using sheet::Area;
using sheet::Format;
namespace xl = sheet::xl;

// The one value a property has over every cell of the area, or nothing when cells differ.
template <class P>
auto uniform(const sheet::Sheet& s, const Area& area, P project)
    -> std::optional<decltype(project(std::declval<const Format&>()))> {
    // The result stays empty until the first cell's format is seen, so if formatsIn yields no
    // format the read answers Null. Only operator== is asked of the projected value.
    std::optional<decltype(project(std::declval<const Format&>()))> value;
    for (const Format* f : s.formatsIn(area)) {
        auto v = project(*f);
        if (!value) value = v;
        else if (!(*value == v)) return std::nullopt;
    }
    return value;
}

// The projected type chooses the result: long gives an integer, double a number, bool a logical
// and string a text. This is why the reads cast stored ints to long.
void setResult(Call& call, long v) { call.resultInteger(v); }
void setResult(Call& call, double v) { call.resultNumber(v); }
void setResult(Call& call, bool v) { call.resultLogical(v); }
void setResult(Call& call, const std::string& v) { call.resultText(v); }

// The result of a read over many cells: their one value, or Null when they differ.
template <class T>
void give(Call& call, const std::optional<T>& v) {
    if (v) setResult(call, *v);
    else call.resultNull();
}

// A row height or column width over rows or columns `from` to `to`: one value or Null. Those
// past the last one in use all have the default, so one of them stands for all.
template <class F>
void giveSize(Call& call, int from, int to, int lastUsed, F size) {
    // Only up to one row or column past the last used one is compared. Rows 5 to 1000 with row 20
    // last used compare rows 5 to 21; rows 50 to 60 compare row 50 alone, as max(50, 21) is 50.
    int last = std::min(to, std::max(from, lastUsed + 1));
    double first = size(from);
    for (int i = from + 1; i <= last; ++i)
        if (size(i) != first) return call.resultNull();
    call.resultNumber(first);
}

// Any value not in `allowed` goes to refuse, whose message names the value and the property.
long oneOf(const Call& call, std::initializer_list<long> allowed, const char* what) {
    long v = call.valueInteger();
    if (std::find(allowed.begin(), allowed.end(), v) == allowed.end())
        refuse(std::to_string(v) + " is not a value that " + what + " takes.");
    return v;
}

// Interior passes noneAllowed as true and Border as false, so only a fill can be set to None.
long colorIndex(const Call& call, const char* what, bool noneAllowed) {
    long v = call.valueInteger();
    if (xl::isPaletteColor(int(v)) || v == xl::Automatic || (noneAllowed && v == xl::None)) return v;
    refuse(std::string(what) + " is a colour index from 1 to 56 or -4105 (automatic)" +
           (noneAllowed ? " or -4142 (none)" : "") + "; " + std::to_string(v) + " was given.");
}

// The 1900-system error values as automation carries them (CVErr): #NAME? is 2029.
constexpr SCODE kErrorName = SCODE(0x800A07ED);

// VariantInit leaves an empty cell as VT_EMPTY. Every error cell, whatever its kind, reads back as
// the one code kErrorName.
void putCellValue(VARIANT& out, const sheet::CellValue& v) {
    VariantInit(&out);
    switch (v.kind) {
    case sheet::CellValue::Kind::Empty: break;
    case sheet::CellValue::Kind::Number:
        out.vt = VT_R8;
        out.dblVal = v.number;
        break;
    case sheet::CellValue::Kind::Text:
        out.vt = VT_BSTR;
        out.bstrVal = Bstr(v.text).detach();
        break;
    case sheet::CellValue::Kind::Error:
        out.vt = VT_ERROR;
        out.scode = kErrorName;
        break;
    }
}

// Whole rows of an area, as RowHeight and AutoFit count them.
Area rowsOf(const Area& a) { return {a.top, 1, a.bottom, sheet::kMaxColumn}; }
// Whole columns of an area: B2:C5 gives rows 1 to kMaxRow of columns 2 and 3, so a ColumnWidth
// write sets entire columns.
Area columnsOf(const Area& a) { return {1, a.left, sheet::kMaxRow, a.right}; }

}  // namespace

// ---- Range ---------------------------------------------------------------------------------

std::span<const Member<Range>> Range::members() {
    // Dispatch ids follow the table's order, starting at 1.
    static const Member<Range> table[] = {
        {L"Select", 1, &Range::select, nullptr},
        {L"Value", 2, &Range::getValue, &Range::putValue},
        {L"NumberFormat", 3, &Range::getNumberFormat, &Range::putNumberFormat},
        {L"HorizontalAlignment", 4, &Range::getHorizontal, &Range::putHorizontal},
        {L"VerticalAlignment", 5, &Range::getVertical, &Range::putVertical},
        {L"WrapText", 6, &Range::getWrapText, &Range::putWrapText},
        {L"RowHeight", 7, &Range::getRowHeight, &Range::putRowHeight},
        {L"ColumnWidth", 8, &Range::getColumnWidth, &Range::putColumnWidth},
        {L"Font", 9, &Range::getFont, nullptr},
        {L"Borders", 10, &Range::getBorders, nullptr, 0, 1},
        {L"Interior", 11, &Range::getInterior, nullptr},
        {L"AutoFit", 12, &Range::autoFit, nullptr},
        {L"Address", 13, &Range::getAddress, nullptr},
    };
    return table;
}

void Range::select(Call&) {
    // The selection is kept per workbook but is changed only through the active one.
    if (!app().isActive(*book_))
        refuse("Select works on the active sheet only; this range's workbook is not active.");
    book_->selection = area_;
}

void Range::getValue(Call& call) {
    Variant result;
    // A single cell answers a plain value. Any larger area answers a two-dimensional array of
    // VARIANTs, rows first, with both bounds starting at 1.
    if (area_.cellCount() == 1) {
        putCellValue(*result.get(), sheet().value(area_.top, area_.left));
        return call.resultVariant(*result.get());
    }
    // The cell count is checked before the array is made, so an area above four million cells is
    // refused rather than built.
    if (area_.cellCount() > 4'000'000)
        refuse("The range " + sheet::addressText(area_) + " is too large to read at once.");
    SAFEARRAYBOUND bounds[2] = {{ULONG(area_.rowCount()), 1}, {ULONG(area_.columnCount()), 1}};
    SafeArray array(SafeArrayCreate(VT_VARIANT, 2, bounds));
    if (!array) throw std::bad_alloc();
    for (int r = area_.top; r <= area_.bottom; ++r)
        for (int c = area_.left; c <= area_.right; ++c) {
            Variant cell;
            putCellValue(*cell.get(), sheet().value(r, c));
            // Cell C3 of B2:D3 goes to index {2, 2} of a 2 by 3 array.
            LONG index[2] = {LONG(r - area_.top + 1), LONG(c - area_.left + 1)};
            // SafeArrayPutElement stores a copy of the VARIANT, leaving `cell` with its own. A
            // failed put is raised as bad_alloc.
            if (FAILED(SafeArrayPutElement(array.get(), index, cell.get()))) throw std::bad_alloc();
        }
    // detach leaves the array to `result`, so the SafeArray holder does not also release it.
    result.get()->vt = VT_ARRAY | VT_VARIANT;
    result.get()->parray = array.detach();
    call.resultVariant(*result.get());
}

void Range::putValue(Call& call) {
    const VARIANT& v = call.value();
    // Empty and Null clear the values, and text is entered as if typed, in the caller's locale.
    // Booleans, objects, error values and arrays are refused as type mismatches. Every other type
    // is converted to a number.
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return sheet().clearValues(area_);
    case VT_BSTR: return sheet().enter(area_, call.valueText(), call.locale());
    case VT_BOOL:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_ERROR: throw Refusal{DISP_E_TYPEMISMATCH, {}, 0};
    default:
        if (v.vt & VT_ARRAY) throw Refusal{DISP_E_TYPEMISMATCH, {}, 0};
        return sheet().setNumber(area_, call.valueNumber());
    }
}

void Range::getNumberFormat(Call& call) {
    auto v = uniform(sheet(), area_, [](const Format& f) { return f.numberFormat; });
    // Formats are stored in canonical form and shown in the caller's locale; putNumberFormat
    // converts the other way.
    if (v) call.resultText(sheet::localNumberFormat(*v, call.locale()));
    else call.resultNull();
}

void Range::putNumberFormat(Call& call) {
    std::string format = sheet::canonicalNumberFormat(call.valueText(), call.locale());
    // A value that converts to an empty format is stored as General.
    if (format.empty()) format = "General";
    sheet().changeFormat(area_, [&](Format& f) { f.numberFormat = format; });
}

void Range::getHorizontal(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return long(f.horizontal); }));
}

void Range::putHorizontal(Call& call) {
    long v = oneOf(call, {xl::General, xl::Left, xl::Center, xl::Right, xl::Fill, xl::Justify,
                          xl::CenterAcrossSelection, xl::Distributed},
                   "HorizontalAlignment");
    sheet().changeFormat(area_, [v](Format& f) { f.horizontal = int(v); });
}

void Range::getVertical(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return long(f.vertical); }));
}

void Range::putVertical(Call& call) {
    long v = oneOf(call, {xl::Top, xl::Center, xl::Bottom, xl::Justify, xl::Distributed}, "VerticalAlignment");
    sheet().changeFormat(area_, [v](Format& f) { f.vertical = int(v); });
}

void Range::getWrapText(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return f.wrap; }));
}

void Range::putWrapText(Call& call) {
    bool wrap = call.valueLogical();
    sheet().changeFormat(area_, [wrap](Format& f) { f.wrap = wrap; });
}

void Range::getRowHeight(Call& call) {
    giveSize(call, area_.top, area_.bottom, sheet().lastRow(),
             [&](int r) { return sheet().rowHeight(r); });
}

// Heights are set on whole rows, whatever columns the range covers.
void Range::putRowHeight(Call& call) { sheet().setRowHeight(rowsOf(area_), call.valueNumber()); }

void Range::getColumnWidth(Call& call) {
    giveSize(call, area_.left, area_.right, sheet().lastColumn(),
             [&](int c) { return sheet().columnWidth(c); });
}

void Range::putColumnWidth(Call& call) {
    sheet().setColumnWidth(columnsOf(area_), call.valueNumber());
}

// Each read makes a new Font on the same workbook state and area, and it reads the sheet at the
// time each of its members is called.
void Range::getFont(Call& call) { call.resultDispatch(new Font(app(), book_, area_)); }
void Range::getInterior(Call& call) { call.resultDispatch(new Interior(app(), book_, area_)); }

void Range::getBorders(Call& call) {
    // Borders(7) is answered here as well: the index goes to the collection's Item.
    if (call.has(0)) return call.resultDispatch(Borders::make(app(), book_, area_, call, 0));
    call.resultDispatch(new Borders(app(), book_, area_));
}

void Range::getAddress(Call& call) { call.resultText(sheet::addressText(area_)); }

void Range::autoFit(Call&) {
    // Only an area of whole columns is fitted; rows are not.
    if (!area_.allRows())
        refuse("AutoFit fits whole columns on this server; use Columns(n).AutoFit.");
    TextMeasure& measure = app().measure();
    double digit = measure.maxDigitWidth();
    // Columns past the last one in use hold no cells, so they are skipped and keep their widths.
    int last = std::min(area_.right, sheet().lastColumn());
    for (int c = area_.left; c <= last; ++c) {
        // -1 marks a column with no non-empty cell. A cell whose shown text measures 0 pixels
        // still sets the column's width to 0.
        int widest = -1;
        sheet().forEachCellIn({1, c, sheet::kMaxRow, c}, [&](const sheet::CellOut& cell) {
            if (cell.kind == sheet::CellOut::Kind::Empty) return;
            widest = std::max(widest, measure.width(cell));
        });
        if (widest < 0) continue;  // nothing to fit: the width stays
        // Pixels become characters of the widest digit, rounded up to hundredths. 150 pixels with
        // a 7-pixel digit gives ceil(2142.86) / 100 = 21.43, and no column is made wider than 255.
        double characters = std::ceil(widest * 100.0 / digit) / 100.0;
        sheet().setColumnWidth({1, c, sheet::kMaxRow, c}, std::min(characters, 255.0));
    }
}

// ---- Font ----------------------------------------------------------------------------------

std::span<const Member<Font>> Font::members() {
    static const Member<Font> table[] = {
        {L"Name", 1, &Font::getName, &Font::putName},
        {L"Size", 2, &Font::getSize, &Font::putSize},
        {L"Bold", 3, &Font::getBold, &Font::putBold},
    };
    return table;
}

void Font::getName(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return f.font.name; }));
}

void Font::putName(Call& call) {
    std::string name = call.valueText();
    if (name.empty()) refuse("A font needs a name.");
    // The workbook file keeps a font name of at most 31 characters, as a Windows font face
    // name is (LF_FACESIZE, 32 with its end); the application takes no longer one.
    if (name.size() > 31)
        refuse("The font name \"" + name + "\" has " + std::to_string(name.size()) +
               " characters; a font name has at most 31.");
    sheet().changeFormat(area_, [&](Format& f) { f.font.name = name; });
}

void Font::getSize(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return f.font.size; }));
}

void Font::putSize(Call& call) {
    double size = call.valueNumber();
    // The range test is written negated so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(size >= 1 && size <= 409))
        refuse("A font size is from 1 to 409 points; " + std::to_string(size) + " was given.");
    sheet().changeFormat(area_, [size](Format& f) { f.font.size = size; });
}

void Font::getBold(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return f.font.bold; }));
}

void Font::putBold(Call& call) {
    bool bold = call.valueLogical();
    sheet().changeFormat(area_, [bold](Format& f) { f.font.bold = bold; });
}

// ---- Interior ------------------------------------------------------------------------------

std::span<const Member<Interior>> Interior::members() {
    static const Member<Interior> table[] = {
        {L"ColorIndex", 1, &Interior::getColorIndex, &Interior::putColorIndex},
        {L"Pattern", 2, &Interior::getPattern, &Interior::putPattern},
    };
    return table;
}

void Interior::getColorIndex(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return long(f.fillColorIndex); }));
}

void Interior::putColorIndex(Call& call) {
    long v = colorIndex(call, "Interior.ColorIndex", true);
    sheet().changeFormat(area_, [v](Format& f) {
        // None and Automatic alike leave the cell unfilled, pattern included.
        if (v == xl::None || v == xl::Automatic) {
            f.fillColorIndex = xl::None;
            f.pattern = xl::None;
        } else {
            // A colour on an unfilled cell fills it solid, as the application does.
            f.fillColorIndex = int(v);
            if (f.pattern == xl::None) f.pattern = xl::Solid;
        }
    });
}

void Interior::getPattern(Call& call) {
    give(call, uniform(sheet(), area_, [](const Format& f) { return long(f.pattern); }));
}

void Interior::putPattern(Call& call) {
    long v = oneOf(call, {xl::Solid, xl::None, xl::Automatic, xl::Checker, xl::SemiGray75,
                          xl::LightHorizontal, xl::LightVertical, xl::LightDown, xl::LightUp,
                          xl::Grid, xl::CrissCross, xl::Gray16, xl::Gray8, xl::Down, xl::Gray25,
                          xl::Gray50, xl::Gray75, xl::Horizontal, xl::Up, xl::Vertical},
                   "Interior.Pattern");
    sheet().changeFormat(area_, [v](Format& f) {
        // A pattern of None also drops the fill colour, and Automatic is kept as Solid.
        if (v == xl::None) {
            f.pattern = xl::None;
            f.fillColorIndex = xl::None;
        } else {
            f.pattern = v == xl::Automatic ? xl::Solid : int(v);
        }
    });
}

// ---- Borders and Border --------------------------------------------------------------------

std::span<const Member<Borders>> Borders::members() {
    static const Member<Borders> table[] = {
        {L"Item", 1, &Borders::item, nullptr, 1, 1},
    };
    return table;
}

IDispatch* Borders::make(Application& app, const std::shared_ptr<WorkbookState>& book,
                         const Area& area, const Call& call, unsigned arg) {
    // The index is read from argument `arg`, which is 0 for both Range.Borders(n) and
    // Borders.Item(n). Diagonals are refused with their own message before the range test.
    long index = call.integer(arg);
    if (index == xl::DiagonalDown || index == xl::DiagonalUp) refuse("This server keeps no diagonal borders (5 and 6).");
    if (index < xl::EdgeLeft || index > xl::InsideHorizontal)
        refuse("Borders takes an index from 7 to 12 (left, top, bottom, right edge, inside "
               "vertical, inside horizontal); " + std::to_string(index) + " was given.");
    return new Border(app, book, area, int(index));
}

void Borders::item(Call& call) { call.resultDispatch(make(app(), book_, area_, call, 0)); }

std::span<const Member<Border>> Border::members() {
    static const Member<Border> table[] = {
        {L"LineStyle", 1, &Border::getLineStyle, &Border::putLineStyle},
        {L"Weight", 2, &Border::getWeight, &Border::putWeight},
        {L"ColorIndex", 3, &Border::getColorIndex, &Border::putColorIndex},
    };
    return table;
}

namespace {

// One side of every cell of an area.
struct Side {
    Area cells;
    sheet::BorderSide side;
};

// The cells and side that a border index stands for: an inside line is the facing sides of
// the two cells it runs between.
std::vector<Side> sidesOf(const Area& a, int index) {
    using namespace sheet;
    switch (index) {
    case xl::EdgeLeft: return {{{a.top, a.left, a.bottom, a.left}, BorderSide::Left}};
    case xl::EdgeTop: return {{{a.top, a.left, a.top, a.right}, BorderSide::Top}};
    case xl::EdgeBottom: return {{{a.bottom, a.left, a.bottom, a.right}, BorderSide::Bottom}};
    case xl::EdgeRight: return {{{a.top, a.right, a.bottom, a.right}, BorderSide::Right}};
    case xl::InsideVertical:
        // A single column has no inside vertical line: reads of it answer Null and writes change
        // nothing.
        if (a.right == a.left) return {};
        // On B2:D4 the inside verticals are the right sides of B2:C4 and the left sides of C2:D4,
        // so both cells of each shared edge hold the line.
        return {{{a.top, a.left, a.bottom, a.right - 1}, BorderSide::Right},
                {{a.top, a.left + 1, a.bottom, a.right}, BorderSide::Left}};
    default:  // InsideHorizontal
        if (a.bottom == a.top) return {};
        return {{{a.top, a.left, a.bottom - 1, a.right}, BorderSide::Bottom},
                {{a.top + 1, a.left, a.bottom, a.right}, BorderSide::Top}};
    }
}

}  // namespace

// Each Side's area is changed in its own changeFormat, so an inside line takes two passes, one for
// each facing side.
void Border::change(const std::function<void(sheet::Border&)>& change) {
    for (const Side& s : sidesOf(area_, index_))
        sheet().changeFormat(s.cells, [&](Format& f) { change(f.borders[s.side]); });
}

template <class F>
void Border::read(Call& call, F value) {
    auto sides = sidesOf(area_, index_);
    if (sides.empty()) return call.resultNull();
    // For an inside line only the first Side is read, which is the right or bottom sides of the
    // left or upper cells. The facing sides are not consulted.
    const Side& s = sides.front();
    give(call, uniform(sheet(), s.cells, [&](const Format& f) { return long(value(f.borders[s.side])); }));
}

void Border::getLineStyle(Call& call) {
    read(call, [](const sheet::Border& b) { return b.lineStyle; });
}

void Border::putLineStyle(Call& call) {
    long v = oneOf(call, {xl::Continuous, xl::Dash, xl::DashDot, xl::DashDotDot, xl::Dot,
                          xl::Double, xl::None, xl::SlantDashDot},
                   "Border.LineStyle");
    change([v](sheet::Border& b) { b.lineStyle = int(v); });
}

void Border::getWeight(Call& call) {
    read(call, [](const sheet::Border& b) { return b.weight; });
}

void Border::putWeight(Call& call) {
    long v = oneOf(call, {xl::Hairline, xl::Thin, xl::Medium, xl::Thick}, "Border.Weight");
    // A weight or colour on a border that is not drawn draws it, as in the application.
    change([v](sheet::Border& b) {
        b.weight = int(v);
        // The style is set only when the border is not drawn, so a border already drawn keeps its
        // line style.
        if (!b.drawn()) b.lineStyle = xl::Continuous;
    });
}

void Border::getColorIndex(Call& call) {
    read(call, [](const sheet::Border& b) { return b.colorIndex; });
}

void Border::putColorIndex(Call& call) {
    // Border colours take no None, unlike Interior's.
    long v = colorIndex(call, "Border.ColorIndex", false);
    change([v](sheet::Border& b) {
        b.colorIndex = int(v);
        if (!b.drawn()) b.lineStyle = xl::Continuous;
    });
}

}  // namespace server
