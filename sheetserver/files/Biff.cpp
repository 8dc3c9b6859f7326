/*
 * Builds the Workbook stream of a one-sheet workbook. The worksheet substream is written first,
 * into a SheetPart that gathers the shared strings and unknown function names its cells use. The
 * globals substream is then built from those and from Styles, which maps each table format to a
 * font and number-format index. The globals go first in the stream, and the BOUNDSHEET record is
 * patched with the sheet's offset once the globals' length is known.
 */
#include "files/Biff.h"

#include "files/FormatTable.h"

#include <algorithm>
#include <cmath>

namespace files::biff {

using sheet::CellOut;
using sheet::Format;

namespace {

// Everything that the globals need to know of the sheet, gathered while the sheet is written.
struct SheetPart {
    std::string bytes;
    SharedStrings strings;
    std::vector<std::string> functionNames;  // unknown functions, NAME record order
};

// Deduplicates fonts and own number formats over the format table and keeps each format's file
// font and format index. records() must write them in this same order for those indices to hold.
class Styles {
public:
    explicit Styles(const FormatTable& table) {
        fonts_.push_back(table.formats()[0].font);
        for (const Format& f : table.formats()) {
            auto font = std::find(fonts_.begin(), fonts_.end(), f.font);
            std::size_t at = std::size_t(font - fonts_.begin());
            if (font == fonts_.end()) fonts_.push_back(f.font);
            // FONT records 0-3 are four copies of fonts_[0], and readers number the next record 5,
            // so fonts_[at] for at ≥ 1 is file font at+4: fonts_[1] is font 5.
            fontOf_.push_back(std::uint16_t(at == 0 ? 0 : at + 4));  // index 4 is never used
            int builtin = builtinFormat(f.numberFormat);
            if (builtin < 0) {
                auto own = std::find(ownFormats_.begin(), ownFormats_.end(), f.numberFormat);
                // A format with no built-in number gets 164 plus its place among the own formats,
                // and a repeat reuses that place: the first two distinct own formats are 164 and
                // 165.
                builtin = 164 + int(own - ownFormats_.begin());
                if (own == ownFormats_.end()) ownFormats_.push_back(f.numberFormat);
            }
            formatOf_.push_back(std::uint16_t(builtin));
        }
        // 15 style XFs come before the cell XFs, so the 4,050 XFs leave room for 4,035 cell
        // formats.
        if (kFirstCellXf + table.formats().size() > std::size_t(kMaxXfs))
            throw SaveError("The sheet has " + std::to_string(table.formats().size()) +
                            " different cell formats, more than the 4,035 that a workbook file holds.");
    }

    std::string records(const FormatTable& table) const {
        std::string out;
        for (int i = 0; i < 4; ++i) out += font(fonts_[0]);
        for (std::size_t i = 1; i < fonts_.size(); ++i) out += font(fonts_[i]);
        for (std::size_t i = 0; i < ownFormats_.size(); ++i) out += format(std::uint16_t(164 + i), ownFormats_[i]);
        for (int i = 0; i < kFirstCellXf; ++i) out += styleXf();
        for (std::size_t i = 0; i < table.formats().size(); ++i) out += cellXf(table.formats()[i], fontOf_[i], formatOf_[i]);
        return out + style();
    }

private:
    std::vector<sheet::Font> fonts_;
    std::vector<std::string> ownFormats_;
    std::vector<std::uint16_t> fontOf_, formatOf_;
};

// Rows are written in blocks of 32, each block's ROW records before its cells, as the
// application lays them out.
void writeSheet(const sheet::SheetView& sheet, SheetSummary& summary, SheetPart& part) {
    const int lastRow = sheet.lastRow(), lastCol = sheet.lastColumn();
    FormatTable& formats = summary.formats;
    std::string& out = part.bytes;
    out += bof(0x0010);
    out += defaultRowHeight();
    for (int c = 1; c <= lastCol; ++c) {
        const Format* f = sheet.columnFormat(c);
        double width = sheet.columnWidth(c);
        // A column gets COLINFO only when it has a format, a width set by hand, or a width that
        // rounds to other units than the default 8.43. A column without a format points at cell XF
        // 15, which is format 0.
        if (f || sheet.columnWidthSet(c) || columnWidthUnits(width) != columnWidthUnits(8.43))
            out += colinfo(c, width, sheet.columnWidthSet(c), std::uint16_t(kFirstCellXf + (f ? formats.indexOf(f) : 0)));
    }
    out += dimensions(summary.firstRow, lastRow, summary.firstColumn, lastCol);

    struct RowSpan { int first = 0, last = 0; };
    RowSpan spans[32];
    std::string cells;
    int block = 0;  // 0-based block of 32 rows being gathered
    // Writes ROW records for the current block's rows up to lastRow, then the cells gathered for
    // the block, and moves on to the next block. A row needs ROW only for cells, a set height, or
    // a height other than 255 twips (12.75 pt).
    auto flushBlock = [&] {
        for (int i = 0; i < 32; ++i) {
            int r = block * 32 + i + 1;
            if (r > lastRow) break;
            if (spans[i].first || sheet.rowHeightSet(r) || std::lround(sheet.rowHeight(r) * 20) != 255)
                out += row(r, spans[i].first, spans[i].last, sheet.rowHeight(r), sheet.rowHeightSet(r));
            spans[i] = {};
        }
        out += cells;
        cells.clear();
        ++block;
    };
    std::unordered_map<std::string, std::uint16_t> nameIndex;
    // Assumes cells arrive by ascending row, and within a row by ascending column: a cell in row
    // 70 (block 2) first flushes blocks 0 and 1, and its span goes to slot 69 % 32 = 5.
    sheet.forEachCell([&](const CellOut& cell) {
        while ((cell.row - 1) / 32 > block) flushBlock();
        RowSpan& span = spans[(cell.row - 1) % 32];
        if (!span.first) span.first = cell.col;
        span.last = cell.col;
        auto xfIndex = std::uint16_t(kFirstCellXf + formats.indexOf(cell.format));
        switch (cell.kind) {
            case CellOut::Kind::Empty: cells += blank(cell.row, cell.col, xfIndex); break;
            case CellOut::Kind::Number: cells += number(cell.row, cell.col, xfIndex, cell.number); break;
            case CellOut::Kind::Text: cells += labelsst(cell.row, cell.col, xfIndex, part.strings.add(cell.text)); break;
            case CellOut::Kind::Formula: {
                std::uint16_t name = 0;
                if (functionNumber(cell.function) < 0) {
                    // A function with no file number gets a 1-based NAME index in order of first
                    // use, the same order in which the NAME records are written into the globals.
                    auto [it, added] = nameIndex.emplace(cell.function, std::uint16_t(part.functionNames.size() + 1));
                    if (added) part.functionNames.push_back(cell.function);
                    name = it->second;
                }
                cells += formula(cell, xfIndex, name);
                break;
            }
        }
    });
    while (block * 32 < lastRow) flushBlock();
    out += window2();
    out += eof();
}

}  // namespace

std::string workbookStream(const sheet::SheetView& sheet) {
    if (sheet.lastRow() > kMaxRows)
        throw SaveError("The sheet \"" + sheet.name() + "\" has " + std::to_string(sheet.lastRow()) +
                        " rows; a workbook file of this format holds at most 65,536 rows. Save it as a web page "
                        "(HTML), or remove the rows below row 65,536 first.");
    if (sheet.lastColumn() > kMaxColumns)
        throw SaveError("The sheet \"" + sheet.name() + "\" has " + std::to_string(sheet.lastColumn()) +
                        " columns; a workbook file of this format holds at most 256 columns (A to IV). Save it as a "
                        "web page (HTML), or remove the columns right of column IV first.");
    SheetSummary summary = summarize(sheet);
    Styles styles(summary.formats);
    SheetPart part;
    // The sheet must be written before the globals, because the SST and NAME records come from
    // what its cells added to part.
    writeSheet(sheet, summary, part);

    std::string globals = bof(0x0005) + codepage() + window1() + styles.records(summary.formats);
    std::size_t boundsheetAt = globals.size();
    globals += boundsheet(0, sheet.name());
    for (const std::string& name : part.functionNames) globals += functionName(name);
    // globals.size() here is where the SST record will stand, which its EXTSST offsets point into.
    globals += part.strings.records(std::uint32_t(globals.size()));
    globals += eof();
    std::string offset = Bytes().u32(std::uint32_t(globals.size())).s;
    // The sheet substream starts right after the globals' EOF, and its offset replaces the
    // placeholder 0 at the start of the BOUNDSHEET data, 4 bytes past the record header.
    globals.replace(boundsheetAt + 4, 4, offset);

    std::string stream = std::move(globals);
    stream += part.bytes;
    // cfb::write rejects streams shorter than 4,096 bytes, which would belong in a mini stream.
    if (stream.size() < kMinStreamSize) stream.resize(kMinStreamSize, '\0');
    return stream;
}

}  // namespace files::biff
