#include "files/BiffRecords.h"

#include "files/FormatTable.h"
#include "model/Address.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace files::biff {

using sheet::Border;
using sheet::CellOut;
using sheet::Format;
namespace xl = sheet::xl;

namespace {

constexpr std::uint16_t kContinue = 0x003C;
constexpr unsigned kAutoColor = 0x40;    // automatic border and pattern colour
constexpr unsigned kWindowBack = 0x41;   // the window's background, the fill's back colour

// Colour index 1 is the file's colour 8: colours 0 to 7 are fixed ones that no index names.
unsigned colorIcv(int colorIndex) {
    return xl::isPaletteColor(colorIndex) ? unsigned(colorIndex + 7) : kAutoColor;
}

unsigned lineStyle(const Border& b) {
    if (!b.drawn()) return 0;
    bool medium = b.weight == xl::Medium || b.weight == xl::Thick;
    switch (b.lineStyle) {
        case xl::Dash: return medium ? 8 : 3;         // medium dashed, dashed
        case xl::Dot: return 4;                       // dotted
        case xl::Double: return 6;
        case xl::DashDot: return medium ? 10 : 9;
        case xl::DashDotDot: return medium ? 12 : 11;
        case xl::SlantDashDot: return 13;
        default:
            switch (b.weight) {
                case xl::Hairline: return 7;
                case xl::Medium: return 2;
                case xl::Thick: return 5;
                default: return 1;            // thin
            }
    }
}

unsigned horizontalCode(int h) {
    switch (h) {
        case xl::Left: return 1;
        case xl::Center: return 2;
        case xl::Right: return 3;
        case xl::Fill: return 4;
        case xl::Justify: return 5;
        case xl::CenterAcrossSelection: return 6;
        case xl::Distributed: return 7;
        default: return 0;      // general
    }
}

unsigned verticalCode(int v) {
    switch (v) {
        case xl::Top: return 0;
        case xl::Center: return 1;
        case xl::Justify: return 3;
        case xl::Distributed: return 4;
        default: return 2;      // bottom
    }
}

std::string xf(std::uint16_t fontIndex, std::uint16_t formatIndex, bool isStyle, const Format& f) {
    const Border* b = f.borders;
    bool fill = xl::isPaletteColor(f.fillColorIndex);
    Bytes d;
    d.u16(fontIndex).u16(formatIndex);
    d.u16(isStyle ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent (0xFFF), a cell XF has style 0
    d.u8(horizontalCode(f.horizontal) | (f.wrap ? 0x08u : 0u) | (verticalCode(f.vertical) << 4));
    d.u8(0);  // rotation
    d.u8(0);  // indent, shrink, reading order
    d.u8(isStyle ? 0x00 : 0xFC);  // a cell XF gives all six attribute groups itself
    auto icv = [](const Border& side) { return side.drawn() ? colorIcv(side.colorIndex) : 0u; };
    d.u32(lineStyle(b[sheet::Left]) | lineStyle(b[sheet::Right]) << 4 | lineStyle(b[sheet::Top]) << 8 |
          lineStyle(b[sheet::Bottom]) << 12 | icv(b[sheet::Left]) << 16 | icv(b[sheet::Right]) << 23);
    // A colour without a pattern is filled solid, as the application fills a cell whose colour
    // is set.
    d.u32(icv(b[sheet::Top]) | icv(b[sheet::Bottom]) << 7 | (fill ? 1u : 0u) << 26);
    d.u16((fill ? colorIcv(f.fillColorIndex) : kAutoColor) | kWindowBack << 7);
    return record(0x00E0, d.s);
}

std::uint8_t errorCode(const std::string& text) {
    struct Code { const char* text; std::uint8_t code; };
    static constexpr Code kCodes[] = {{"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
                                      {"#NAME?", 0x1D}, {"#NUM!", 0x24},   {"#N/A", 0x2A}};
    for (const Code& c : kCodes)
        if (text == c.text) return c.code;
    return 0x1D;
}

std::string cellHeader(std::uint16_t id, int row, int col, std::uint16_t xfIndex, const std::string& rest) {
    Bytes d;
    d.u16(unsigned(row - 1)).u16(unsigned(col - 1)).u16(xfIndex).raw(rest);
    return record(id, d.s);
}

bool isCompressible(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

void appendChars(std::string& out, const std::u16string& text, std::size_t from, std::size_t count, bool wide) {
    for (std::size_t i = from; i < from + count; ++i) {
        out.push_back(char(text[i] & 0xFF));
        if (wide) out.push_back(char(text[i] >> 8));
    }
}

}  // namespace

std::string record(std::uint16_t id, std::string_view data) {
    std::string out;
    out.reserve(data.size() + 4 + data.size() / kMaxRecordData * 4);
    std::size_t at = 0;
    do {
        std::size_t n = std::min(kMaxRecordData, data.size() - at);
        Bytes h;
        h.u16(at == 0 ? id : kContinue).u16(unsigned(n));
        out += h.s;
        out.append(data.substr(at, n));
        at += n;
    } while (at < data.size());
    return out;
}

std::u16string toUtf16(const std::string& ansi) {
    if (ansi.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::u16string out(std::size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

std::string shortString(const std::u16string& text) {
    bool wide = !isCompressible(text);
    std::string out;
    out.push_back(char(text.size()));
    out.push_back(wide ? 1 : 0);
    appendChars(out, text, 0, text.size(), wide);
    return out;
}

std::string longString(const std::u16string& text) {
    bool wide = !isCompressible(text);
    Bytes d;
    d.u16(unsigned(text.size())).u8(wide ? 1 : 0);
    appendChars(d.s, text, 0, text.size(), wide);
    return d.s;
}

std::string bof(std::uint16_t type) {
    Bytes d;
    // BIFF8, the build and year fields as the application of that version writes them, and the
    // lowest version that may read the file (6: BIFF8).
    d.u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0x00000000).u32(0x00000006);
    return record(0x0809, d.s);
}

std::string eof() { return record(0x000A, {}); }

std::string codepage() {
    Bytes d;
    d.u16(1200);  // the file's strings are UTF-16 (compressed where they can be)
    return record(0x0042, d.s);
}

std::string window1() {
    Bytes d;
    d.u16(360).u16(270).u16(14940).u16(9150);  // position and size of the workbook window, twips
    d.u16(0x0038);                             // horizontal and vertical scroll bars, sheet tabs
    d.u16(0).u16(0).u16(1).u16(600);           // active tab, first tab shown, tabs selected, tab bar ratio
    return record(0x003D, d.s);
}

std::string font(const sheet::Font& f) {
    std::u16string name = toUtf16(f.name);
    if (name.size() > 255) throw SaveError("The font name \"" + f.name.substr(0, 40) + "...\" is longer than the 255 characters that a workbook file can hold.");
    Bytes d;
    d.u16(unsigned(std::lround(f.size * 20)));  // twips
    d.u16(f.bold ? 1 : 0);  // the old bold bit, which the application still sets and readers read; not italic
    d.u16(0x7FFF);                               // automatic colour
    d.u16(f.bold ? 700 : 400);
    d.u16(0).u8(0).u8(0).u8(0).u8(0);            // no super/subscript, no underline, family, charset, reserved
    d.raw(shortString(name));
    return record(0x0031, d.s);
}

std::string format(std::uint16_t index, const std::string& text) {
    Bytes d;
    d.u16(index).raw(longString(toUtf16(text)));
    return record(0x041E, d.s);
}

std::string styleXf() { return xf(0, 0, true, Format{}); }

std::string cellXf(const Format& f, std::uint16_t fontIndex, std::uint16_t formatIndex) {
    return xf(fontIndex, formatIndex, false, f);
}

std::string style() {
    Bytes d;
    d.u16(0x8000).u8(0).u8(0xFF);  // the built-in style Normal on style XF 0
    return record(0x0293, d.s);
}

std::string boundsheet(std::uint32_t sheetOffset, const std::string& name) {
    Bytes d;
    d.u32(sheetOffset).u8(0).u8(0).raw(shortString(toUtf16(name)));  // visible worksheet
    return record(0x0085, d.s);
}

std::string functionName(const std::string& name) {
    std::u16string text = toUtf16(name);
    if (text.empty() || text.size() > 255) throw SaveError("The function name \"" + name.substr(0, 40) + "\" cannot be stored in a workbook file.");
    Bytes d;
    // A function (fFunc) of a Visual Basic module (fOB) that the workbook does not define: the
    // cell calls it by name, and a reader that recalculates gets #NAME? as the cached value is.
    d.u16(0x0006).u8(0).u8(unsigned(text.size())).u16(0).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0);
    std::string chars = shortString(text).substr(1);  // no count: it stands in cch above
    d.raw(chars);
    return record(0x0018, d.s);
}

std::string defaultRowHeight() {
    Bytes d;
    d.u16(0).u16(255);  // 12.75 pt: the Arial 10 row
    return record(0x0225, d.s);
}

std::string colinfo(int col, double widthChars, bool widthSet, std::uint16_t xfIndex) {
    Bytes d;
    d.u16(unsigned(col - 1)).u16(unsigned(col - 1));
    d.u16(unsigned(std::min(columnWidthUnits(widthChars), 0xFFFF)));
    d.u16(xfIndex);
    d.u16((widthSet ? 0x0002 : 0) | (widthChars <= 0 ? 0x0001 : 0));  // user set, hidden
    d.u16(0);
    return record(0x007D, d.s);
}

std::string dimensions(int firstRow, int lastRow, int firstCol, int lastCol) {
    Bytes d;
    // First used row and column, and one past the last (0-based); all 0 for an empty sheet.
    bool empty = firstRow == 0 || firstCol == 0 || lastRow == 0 || lastCol == 0;
    d.u32(empty ? 0 : unsigned(firstRow - 1)).u32(empty ? 0 : unsigned(lastRow));
    d.u16(empty ? 0 : unsigned(firstCol - 1)).u16(empty ? 0 : unsigned(lastCol)).u16(0);
    return record(0x0200, d.s);
}

std::string row(int rowNumber, int firstCol, int lastCol, double heightPoints, bool heightSet) {
    Bytes d;
    d.u16(unsigned(rowNumber - 1));
    d.u16(firstCol ? unsigned(firstCol - 1) : 0).u16(lastCol ? unsigned(lastCol) : 0);
    d.u16(unsigned(std::lround(heightPoints * 20)) & 0x7FFF);  // twips
    d.u16(0).u16(0);
    // Always-set bit 8, "height set by hand" (fUnsynced) and the default cell XF.
    d.u32(0x0100u | (heightSet ? 0x0040u : 0u) | std::uint32_t(kFirstCellXf) << 16);
    return record(0x0208, d.s);
}

std::string blank(int rowNumber, int col, std::uint16_t xfIndex) {
    return cellHeader(0x0201, rowNumber, col, xfIndex, {});
}

std::string labelsst(int rowNumber, int col, std::uint16_t xfIndex, std::uint32_t sst) {
    Bytes d;
    d.u32(sst);
    return cellHeader(0x00FD, rowNumber, col, xfIndex, d.s);
}

std::string number(int rowNumber, int col, std::uint16_t xfIndex, double value) {
    Bytes d;
    d.f64(value);
    return cellHeader(0x0203, rowNumber, col, xfIndex, d.s);
}

int functionNumber(const std::string& name) {
    struct Fn { const char* name; int number; };
    static constexpr Fn kFunctions[] = {{"COUNT", 0}, {"SUM", 4}, {"AVERAGE", 5}, {"MIN", 6}, {"MAX", 7}, {"COUNTA", 169}};
    for (const Fn& f : kFunctions)
        if (name == f.name) return f.number;
    return -1;
}

int builtinFormat(const std::string& f) {
    struct Builtin { const char* text; int index; };
    static constexpr Builtin kBuiltins[] = {{"General", 0},      {"0", 1},      {"0.00", 2},  {"#,##0", 3},
                                            {"#,##0.00", 4},     {"0%", 9},     {"0.00%", 10}, {"0.00E+00", 11},
                                            {"# ?/?", 12},       {"# ?" "?/?" "?", 13}, {"@", 49}};
    for (const Builtin& b : kBuiltins)
        if (f == b.text) return b.index;
    return -1;
}

std::string formulaTokens(const CellOut& cell, std::uint16_t nameIndex) {
    if (cell.top < 1 || cell.left < 1 || cell.bottom > kMaxRows || cell.right > kMaxColumns)
        throw SaveError("The formula in " + sheet::columnLetters(cell.col) + std::to_string(cell.row) +
                        " refers to cells beyond the 65,536 rows and 256 columns that a workbook file holds.");
    Bytes d;
    int fn = functionNumber(cell.function);
    if (fn < 0) d.u8(0x43).u16(nameIndex).u16(0);  // PtgName (value class): the function's name
    d.u8(0x25);                                      // PtgArea, reference class, both corners relative
    d.u16(unsigned(cell.top - 1)).u16(unsigned(cell.bottom - 1));
    d.u16(unsigned(cell.left - 1) | 0xC000).u16(unsigned(cell.right - 1) | 0xC000);
    d.u8(0x22);                                      // PtgFuncVar
    d.u8(fn < 0 ? 2 : 1).u16(fn < 0 ? 0x00FF : unsigned(fn));
    return d.s;
}

std::string formula(const CellOut& cell, std::uint16_t xfIndex, std::uint16_t nameIndex) {
    std::string tokens = formulaTokens(cell, nameIndex);
    Bytes d;
    if (cell.isError) d.u8(0x02).u8(0).u8(errorCode(cell.text)).u8(0).u16(0).u16(0xFFFF);  // cached error
    else d.f64(cell.number);                                                                 // cached number
    d.u16(0).u32(0);  // no recalculation flags; the chain field is unused
    d.u16(unsigned(tokens.size())).raw(tokens);
    return cellHeader(0x0006, cell.row, cell.col, xfIndex, d.s);
}

std::string window2() {
    Bytes d;
    // Grid lines, headers, zeros, automatic grid colour, outline symbols; the sheet selected
    // and shown.
    d.u16(0x06B6).u16(0).u16(0).u16(kAutoColor).u16(0).u16(0).u16(0).u16(0).u16(0);
    return record(0x023E, d.s);
}

std::uint32_t SharedStrings::add(const std::string& text) {
    ++total_;
    auto [it, added] = index_.emplace(text, std::uint32_t(order_.size()));
    if (added) {
        std::u16string wide = toUtf16(text);
        if (wide.size() > 32767) throw SaveError("A text of " + std::to_string(wide.size()) + " characters is longer than the 32,767 characters that a cell of a workbook file holds.");
        order_.push_back(std::move(wide));
    }
    return it->second;
}

std::string SharedStrings::records(std::uint32_t streamOffset) const {
    // SST: a string's count and flags never split; its characters may, and the CONTINUE record
    // that takes the rest begins with the flags byte again.
    std::string out;
    std::string data;
    Bytes head;
    head.u32(total_).u32(std::uint32_t(order_.size()));
    data = head.s;
    std::uint16_t id = 0x00FC;
    const std::size_t perBucket = std::max<std::size_t>(8, (order_.size() + 127) / 128);
    Bytes ext;
    ext.u16(unsigned(perBucket));
    auto flush = [&] {
        Bytes h;
        h.u16(id).u16(unsigned(data.size()));
        out += h.s + data;
        data.clear();
        id = kContinue;
    };
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const std::u16string& s = order_[i];
        bool wide = !isCompressible(s);
        std::size_t charSize = wide ? 2 : 1;
        if (data.size() + 3 + (s.empty() ? 0 : charSize) > kMaxRecordData) flush();
        if (i % perBucket == 0) {
            ext.u32(std::uint32_t(streamOffset + out.size() + 4 + data.size())).u16(unsigned(data.size() + 4)).u16(0);
        }
        Bytes h;
        h.u16(unsigned(s.size())).u8(wide ? 1 : 0);
        data += h.s;
        std::size_t done = 0;
        while (done < s.size()) {
            std::size_t room = (kMaxRecordData - data.size()) / charSize;
            if (room == 0) {
                flush();
                data.push_back(wide ? 1 : 0);
                continue;
            }
            std::size_t n = std::min(room, s.size() - done);
            appendChars(data, s, done, n, wide);
            done += n;
        }
    }
    flush();
    return out + record(0x00FF, ext.s);
}

}  // namespace files::biff
