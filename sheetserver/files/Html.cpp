/*
 * Builds the HTML web-page form of one sheet: a head with a style sheet, a block of workbook
 * settings inside a conditional comment, and one table. writeDocument first calls summarize to
 * number the formats. It then writes .style0 from the base format, followed by one class per other
 * format that holds only what differs from the base. Finally it streams the rows through
 * forEachCell into a buffer for each row. The free functions each turn one model value into CSS or
 * attribute text.
 */
#include "files/Html.h"

#include "files/FormatTable.h"
#include "model/Address.h"
#include "files/NumberFormat.h"
#include "model/Display.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace files::html {

using sheet::Border;
using sheet::CellOut;
using sheet::Format;
namespace xl = sheet::xl;

namespace {

// The application's default palette, colour indexes 1 to 56.
constexpr unsigned kPalette[xl::PaletteColors] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// One colour that paletteColor writes by its name instead of as #RRGGBB.
struct Named {
    unsigned rgb;
    const char* name;
};
// A palette entry whose value matches one of these values takes that name.
constexpr Named kNames[] = {{0x000000, "black"}, {0xFFFFFF, "white"},  {0xFF0000, "red"},    {0x00FF00, "lime"},
                            {0x0000FF, "blue"},  {0xFFFF00, "yellow"}, {0xFF00FF, "fuchsia"}, {0x00FFFF, "aqua"},
                            {0x800000, "maroon"}, {0x008000, "green"}, {0x000080, "navy"},   {0x808000, "olive"},
                            {0x800080, "purple"}, {0x008080, "teal"},  {0xC0C0C0, "silver"}, {0x808080, "gray"}};

// A fill counts only when isPaletteColor accepts the index; any other index means no fill.
bool hasFill(const Format& f) { return xl::isPaletteColor(f.fillColorIndex); }

using Properties = std::vector<std::pair<std::string, std::string>>;

// Any alignment other than left, center or right, General included, maps to "general".
const char* horizontalCss(int h) {
    switch (h) {
        case xl::Left: return "left";
        case xl::Center: return "center";
        case xl::Right: return "right";
        default: return "general";
    }
}

// Only top and center are mapped; every other value comes out as bottom.
const char* verticalCss(int v) {
    switch (v) {
        case xl::Top: return "top";
        case xl::Center: return "middle";
        default: return "bottom";
    }
}

// Font sizes keep one decimal, as the application writes them: "10.0pt", "10.5pt".
std::string fontSize(double size) {
    // points drops trailing zeros, so a size of 10 comes back as "10pt".
    std::string text = points(size);
    // The ".0" goes in before the two-letter unit, so "10pt" becomes "10.0pt"; "10.5pt" already
    // has its point and is kept.
    if (text.find('.') == std::string::npos) text.insert(text.size() - 2, ".0");
    return text;
}

Properties borderProperties(const Format& f) {
    const Border* b = f.borders;
    // When all four sides are equal, one shorthand border property is written instead of four.
    bool same = b[sheet::Left] == b[sheet::Top] && b[sheet::Left] == b[sheet::Bottom] && b[sheet::Left] == b[sheet::Right];
    if (same) return {{"border", borderCss(b[sheet::Left])}};
    return {{"border-top", borderCss(b[sheet::Top])},
            {"border-right", borderCss(b[sheet::Right])},
            {"border-bottom", borderCss(b[sheet::Bottom])},
            {"border-left", borderCss(b[sheet::Left])}};
}

Properties fillProperties(const Format& f) {
    if (!hasFill(f)) return {};
    // A colour without a pattern shows solid, as the application fills a cell once its colour
    // is set.
    return {{"background", paletteColor(f.fillColorIndex)}, {"mso-pattern", "auto none"}};
}

// A CSS value that needs no quotes: letters and digits only.
bool isOneWord(const std::string& text) {
    // The empty text is not one word, so an empty format or font name is written as a quoted empty
    // string.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
}

void append(Properties& to, const Properties& from) { to.insert(to.end(), from.begin(), from.end()); }

// The output has the form ".xl24\n\t{font-size:12.0pt;}\n": each property ends in a semicolon, and
// properties are separated by a newline and a tab.
std::string block(const std::string& selector, const Properties& props) {
    std::string out = selector + "\n\t{";
    for (std::size_t i = 0; i < props.size(); ++i) {
        if (i) out += "\n\t";
        out += props[i].first + ":" + props[i].second + ";";
    }
    return out + "}\n";
}

}  // namespace

// Code pages that have a registered name of their own are listed; any other page is written as
// windows- plus its number, so 1252 gives windows-1252.
std::string charsetName(unsigned codePage) {
    switch (codePage) {
        case 874: return "windows-874";
        case 932: return "shift_jis";
        case 936: return "gb2312";
        case 949: return "ks_c_5601-1987";
        case 950: return "big5";
        case 20127: return "us-ascii";
        case 28591: return "iso-8859-1";
        case 65001: return "utf-8";
        default: return "windows-" + std::to_string(codePage);
    }
}

std::string escapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // A CR LF pair becomes a single <br>, as do a lone CR and a lone LF, so "a\r\nb" gives
            // "a<br>b".
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "<br>";
                break;
            case '\n': out += "<br>"; break;
            default: out += c;
        }
    }
    return out;
}

std::string numberFormatCss(const std::string& format) {
    if (isOneWord(format)) return format;
    std::string out = "\"";
    for (unsigned char c : format) {
        // Letters, digits and bytes of 0x80 and above pass through unchanged; a quote becomes \"
        // and every other byte gets a backslash, so #,##0.00 becomes \#\,\#\#0\.00.
        if (std::isalnum(c) || c >= 0x80) out += char(c);
        else if (c == '"') out += "\\\"";
        else {
            out += '\\';
            out += char(c);
        }
    }
    return out + "\"";
}

std::string fontFamilyCss(const std::string& name) {
    if (isOneWord(name)) return name;
    std::string out = "\"";
    for (unsigned char c : name) {
        // Each listed byte becomes a CSS hex escape, and the trailing space ends the escape; a
        // quote becomes "\22 ".
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '<' || c == '>') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%X ", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string paletteColor(int colorIndex) {
    // An index outside the palette falls back to the system text colour, windowtext.
    if (!xl::isPaletteColor(colorIndex)) return "windowtext";
    // Palette indexes start at 1, so index 1 reads kPalette[0].
    unsigned rgb = kPalette[colorIndex - 1];
    for (const Named& n : kNames)
        if (n.rgb == rgb) return n.name;
    char buf[8];
    // The '#', six hex digits and the terminator fill the 8-byte buffer exactly.
    std::snprintf(buf, sizeof buf, "#%06X", rgb);
    return buf;
}

std::string borderCss(const Border& border) {
    if (!border.drawn()) return "none";
    // Medium gives 1.0pt, Thick gives 1.5pt and every other weight gives .5pt; a double line below
    // replaces the width with 2.0pt.
    std::string width = border.weight == xl::Medium ? "1.0pt" : border.weight == xl::Thick ? "1.5pt" : ".5pt";
    std::string style = "solid";
    switch (border.lineStyle) {
        case xl::Dash: style = "dashed"; break;
        case xl::Dot: style = "dotted"; break;
        case xl::Double: style = "double"; width = "2.0pt"; break;
        case xl::DashDot: case xl::SlantDashDot: style = "dot-dash"; break;
        case xl::DashDotDot: style = "dot-dot-dash"; break;
        // The hairline style applies only to line styles not listed above, so a dashed hairline
        // stays dashed at .5pt.
        default: if (border.weight == xl::Hairline) style = "hairline";
    }
    std::string color = border.colorIndex == xl::Automatic ? "windowtext" : paletteColor(border.colorIndex);
    return width + " " + style + " " + color;
}

std::string points(double value) {
    char buf[32];
    // %.2f always writes a point, so the zero-stripping loop stops at the point at the latest and
    // never eats integer zeros: 12.75 gives "12.75pt", 42.0 gives "42pt", 0.5 gives "0.5pt" and
    // 100 gives "100pt".
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string text = buf;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text + "pt";
}

std::string baseStyle(const Format& base) {
    // Every property is written in full, since .style0 is the parent that td and every cell class
    // inherit from.
    Properties props = {{"mso-number-format", numberFormatCss(base.numberFormat)},
                        {"text-align", horizontalCss(base.horizontal)},
                        {"vertical-align", verticalCss(base.vertical)},
                        {"white-space", base.wrap ? "normal" : "nowrap"},
                        {"mso-rotate", "0"},
                        {"mso-background-source", "auto"},
                        {"mso-pattern", "auto"},
                        {"color", "windowtext"},
                        {"font-size", fontSize(base.font.size)},
                        {"font-weight", base.font.bold ? "700" : "400"},
                        {"font-style", "normal"},
                        {"text-decoration", "none"},
                        {"font-family", fontFamilyCss(base.font.name)},
                        {"mso-generic-font-family", "auto"},
                        {"mso-font-charset", "0"}};
    append(props, borderProperties(base));
    append(props, fillProperties(base));
    append(props, {{"mso-protection", "locked visible"}, {"mso-style-name", "Normal"}, {"mso-style-id", "0"}});
    return block(".style0", props);
}

std::string styleClass(const std::string& name, const Format& f, const Format& base) {
    // Only properties that differ from the base are added after the parent, so a format equal to
    // the base yields a class that holds just mso-style-parent.
    Properties props = {{"mso-style-parent", "style0"}};
    if (f.font.name != base.font.name) append(props, {{"font-family", fontFamilyCss(f.font.name)}, {"mso-font-charset", "0"}});
    if (f.font.size != base.font.size) props.emplace_back("font-size", fontSize(f.font.size));
    if (f.font.bold != base.font.bold) props.emplace_back("font-weight", f.font.bold ? "700" : "400");
    if (f.numberFormat != base.numberFormat) props.emplace_back("mso-number-format", numberFormatCss(f.numberFormat));
    if (f.horizontal != base.horizontal) props.emplace_back("text-align", horizontalCss(f.horizontal));
    if (f.vertical != base.vertical) props.emplace_back("vertical-align", verticalCss(f.vertical));
    if (!std::equal(std::begin(f.borders), std::end(f.borders), std::begin(base.borders)))
        append(props, borderProperties(f));
    // A change to no fill writes background:none explicitly, so that the base style's fill is not
    // inherited.
    if (hasFill(f) != hasFill(base) || f.fillColorIndex != base.fillColorIndex) {
        if (hasFill(f)) append(props, fillProperties(f));
        else append(props, {{"background", "none"}, {"mso-pattern", "auto"}});
    }
    if (f.wrap != base.wrap) props.emplace_back("white-space", f.wrap ? "normal" : "nowrap");
    return block("." + name, props);
}

std::string colElement(double widthChars, bool widthSet, const std::string& cls) {
    // A width of 8.43 characters gives width=64 and, at 0.75 points per pixel, width:48pt; a width
    // the user set also stores its units, 2340 for 64 px.
    int px = columnPixels(widthChars);
    std::string out = " <col";
    if (!cls.empty()) out += " class=" + cls;
    out += " width=" + std::to_string(px) + " style='";
    if (widthSet) out += "mso-width-source:userset;mso-width-alt:" + std::to_string(columnWidthUnits(widthChars)) + ";";
    return out + "width:" + points(px * 0.75) + "'>\n";
}

std::string rowStart(double heightPoints, bool heightSet) {
    // rowPixels rounds, so 15 points give height=20, while the CSS height keeps the points
    // themselves.
    std::string out = " <tr height=" + std::to_string(rowPixels(heightPoints)) + " style='";
    if (heightSet) out += "mso-height-source:userset;";
    return out + "height:" + points(heightPoints) + "'>\n";
}

std::string formulaText(const CellOut& cell) {
    std::string ref = sheet::columnLetters(cell.left) + std::to_string(cell.top);
    // A single cell gives "A2"; any wider area adds ":" and the opposite corner, as in "A2:A502".
    if (cell.top != cell.bottom || cell.left != cell.right) ref += ":" + sheet::columnLetters(cell.right) + std::to_string(cell.bottom);
    return "=" + cell.function + "(" + ref + ")";
}

std::string cellElement(const CellOut* cell, const Format& format, const std::string& cls) {
    std::string out = "  <td";
    if (!cls.empty()) out += " class=" + cls;
    // An absent cell and an Empty cell both become &nbsp; in the column's or cell's class.
    if (!cell || cell->kind == CellOut::Kind::Empty) return out + ">&nbsp;</td>\n";
    // Only under General alignment does the cell get an align attribute: center for a formula
    // error and right for any value that is not text.
    bool general = format.horizontal == xl::General;
    // The document declares '.' and ',' as the separators of its shown texts.
    std::string content = escapeText(sheet::displayCell(*cell, sheet::Locale{}));
    if (cell->kind == CellOut::Kind::Formula && cell->isError) {
        if (general) out += " align=center";
        out += " x:err=\"" + escapeText(cell->text) + "\"";
    } else if (cell->kind != CellOut::Kind::Text) {
        if (general) out += " align=right";
        std::string exact = exactText(cell->number);
        // The bare x:num marker is used when the shown text already is the exact value; otherwise
        // the attribute carries the exact value, so a cell that shows 0.33 for 1/3 gets
        // x:num="0.3333333333333333".
        out += content == exact ? " x:num" : " x:num=\"" + exact + "\"";
    }
    // Every formula cell, errors included, carries its formula, escaped because it sits in a
    // double-quoted attribute.
    if (cell->kind == CellOut::Kind::Formula) out += " x:fmla=\"" + escapeText(formulaText(*cell)) + "\"";
    return out + ">" + content + "</td>\n";
}

void writeDocument(const sheet::SheetView& sheet, Sink& out, unsigned codePage) {
    SheetSummary summary = summarize(sheet);
    FormatTable& formats = summary.formats;
    const Format& base = formats.formats()[0];
    // Index 0 is the base style and gets no class; index i gets "xl" followed by 23 + i, so the
    // first other format is xl24.
    auto className = [](int index) { return index == 0 ? std::string() : "xl" + std::to_string(23 + index); };

    out.write("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
              "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
              "xmlns=\"http://www.w3.org/TR/REC-html40\">\n\n<head>\n");
    out.write("<meta http-equiv=Content-Type content=\"text/html; charset=" + charsetName(codePage) + "\">\n");
    out.write("<meta name=ProgId content=Excel.Sheet>\n<style>\n<!--table\n"
              "\t{mso-displayed-decimal-separator:\"\\.\";\n\tmso-displayed-thousand-separator:\"\\,\";}\n"
              "tr\n\t{mso-height-source:auto;}\ncol\n\t{mso-width-source:auto;}\n"
              "br\n\t{mso-data-placement:same-cell;}\n");
    out.write(baseStyle(base));
    out.write("td\n\t{mso-style-parent:style0;\n\tpadding-top:1px;\n\tpadding-right:1px;\n\tpadding-left:1px;\n"
              "\tmso-ignore:padding;}\n");
    // Classes follow the table's order, starting at index 1, because index 0 is written as .style0
    // above.
    for (std::size_t i = 1; i < formats.formats().size(); ++i)
        out.write(styleClass(className(static_cast<int>(i)), formats.formats()[i], base));
    out.write("-->\n</style>\n<!--[if gte mso 9]><xml>\n <x:ExcelWorkbook>\n  <x:ExcelWorksheets>\n"
              "   <x:ExcelWorksheet>\n    <x:Name>" + escapeText(sheet.name()) + "</x:Name>\n"
              "    <x:WorksheetOptions>\n     <x:Selected/>\n     <x:ProtectContents>False</x:ProtectContents>\n"
              "     <x:ProtectObjects>False</x:ProtectObjects>\n     <x:ProtectScenarios>False</x:ProtectScenarios>\n"
              "    </x:WorksheetOptions>\n   </x:ExcelWorksheet>\n  </x:ExcelWorksheets>\n"
              "  <x:ProtectStructure>False</x:ProtectStructure>\n  <x:ProtectWindows>False</x:ProtectWindows>\n"
              " </x:ExcelWorkbook>\n</xml><![endif]-->\n</head>\n\n<body link=blue vlink=purple>\n\n");

    // The table spans the cells that hold a value or a format of their own. Widths, heights and
    // whole-column formats further out describe nothing that the page shows, and writing a
    // cell per column to them would make the file grow with where they are, not with what the
    // sheet holds.
    const int lastRow = summary.lastRow, lastCol = summary.lastColumn;
    // Both vectors are indexed by column number, so slot 0 is never used.
    std::vector<std::string> columnClass(static_cast<std::size_t>(lastCol) + 1);
    std::vector<const Format*> columnFormat(static_cast<std::size_t>(lastCol) + 1, &base);
    // The table width is the sum of the column widths written below, so three 64 px columns give
    // width=192 and 144pt.
    int tablePixels = 0;
    for (int c = 1; c <= lastCol; ++c) {
        tablePixels += columnPixels(sheet.columnWidth(c));
        if (const Format* f = sheet.columnFormat(c)) {
            // A column without a format of its own keeps an empty class and the base format, and
            // the empty cells that fill it take those.
            columnClass[static_cast<std::size_t>(c)] = className(formats.indexOf(f));
            columnFormat[static_cast<std::size_t>(c)] = f;
        }
    }
    std::string width = std::to_string(tablePixels);
    out.write("<table x:str border=0 cellpadding=0 cellspacing=0 width=" + width +
              " style='border-collapse:\n collapse;table-layout:fixed;width:" + points(tablePixels * 0.75) + "'>\n");
    for (int c = 1; c <= lastCol; ++c)
        out.write(colElement(sheet.columnWidth(c), sheet.columnWidthSet(c), columnClass[static_cast<std::size_t>(c)]));

    // Rows are written whole, from the first column to the last; cells that the sheet does not
    // list are empty, in their column's format.
    int row = 0, nextCol = 1;
    // Each row is built in this buffer and handed to the sink in one write when it is closed.
    std::string buffer;
    // Writes empty cells for the columns from nextCol up to col - 1, each in its column's class,
    // leaving nextCol at col.
    auto fillTo = [&](int col) {
        for (; nextCol < col; ++nextCol)
            buffer += cellElement(nullptr, *columnFormat[static_cast<std::size_t>(nextCol)],
                                  columnClass[static_cast<std::size_t>(nextCol)]);
    };
    auto closeRow = [&] {
        // Row 0 means no row is open yet, so the closeRow for the first cell writes nothing.
        if (row == 0) return;
        // Pads the open row with empty cells up to lastCol, so every row written has lastCol
        // cells.
        fillTo(lastCol + 1);
        buffer += " </tr>\n";
        out.write(buffer);
        buffer.clear();
    };
    auto openRow = [&](int r) {
        row = r;
        nextCol = 1;
        buffer += rowStart(sheet.rowHeight(r), sheet.rowHeightSet(r));
    };
    sheet.forEachCell([&](const CellOut& cell) {
        if (cell.row != row) {
            closeRow();
            // Rows between two listed rows are written as rows of empty cells, so cells in rows 1
            // and 4 produce empty rows 2 and 3 between them.
            for (int r = row + 1; r < cell.row; ++r) {
                openRow(r);
                closeRow();
            }
            openRow(cell.row);
        }
        fillTo(cell.col);
        buffer += cellElement(&cell, *cell.format, className(formats.indexOf(cell.format)));
        // nextCol moves past this cell, so the next fillTo resumes after it.
        nextCol = cell.col + 1;
    });
    // On a sheet with no cells, row is still 0 here and lastCol is 0, so the table holds no rows
    // or columns.
    closeRow();
    for (int r = row + 1; r <= lastRow; ++r) {
        openRow(r);
        closeRow();
    }
    out.write("</table>\n\n</body>\n\n</html>\n");
}

}  // namespace files::html
