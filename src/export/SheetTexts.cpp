/*
 * Turns the export's Values into the texts a spreadsheet export needs: column letters from a
 * column number, "B3:AB10"-style range addresses from a four-element list, number and file format
 * codes, and tab-separated header and data lines. Lines are built by appending: every cell and
 * header ends with a tab and every data row with CR LF, and callers may pass a callback that runs
 * after each header or cell. Wrong kinds and out-of-range indexes are raised as BASE errors
 * through raiseBase, which does not return.
 */
#include "export/SheetTexts.h"

#include "base/NumberText.h"
#include "base/RuntimeError.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

namespace texcel::detail {

namespace {

using base::ErrorCodes;
using base::Value;

// The Letter table: looked up by 1-based position, never changed.
constexpr std::array<std::string_view, 26> kLetters = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

// The same bound error serves the letter table and an index past the end of a range list.
[[noreturn]] void outsideLetterTable() {
    base::raiseBase("Bound error", "array access", ErrorCodes::Bound, 1132);
}

std::string_view letter(long long position) {
    if (position < 1 || position > 26) outsideLetterTable();
    return kLetters[static_cast<std::size_t>(position - 1)];
}

// The number that a text begins with: blanks skipped, then an optional sign, digits and at
// most one decimal point; 0 when it begins with no number.
double leadingNumber(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // scale 0 means the point has not been seen; after it, scale is the weight of the next digit.
    // Example: "  -12.5x" gives 12, then 5 * 0.1, then stops at 'x': -12.5. A second point stops
    // the scan, and exponents are not read ("1e3" gives 1).
    double value = 0, scale = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * scale;
                scale /= 10;
            }
        } else if (c == '.' && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    return negative ? -value : value;
}

// Element i (1-based) of a cell range, with the errors of an index into a list.
const Value& rangeElement(const Value& aRango, std::size_t i) {
    if (!aRango.isList()) base::raiseBase("Argument error", "array access", ErrorCodes::Arg, 1068);
    const base::List& elements = *aRango.list();
    // An index past the end raises the bound error; the caller passes positions 1 to 4.
    if (i > elements.size()) outsideLetterTable();
    return elements[i - 1];
}

// The tail must be given in upper case; the name is compared case-blind, so "book.xls" ends in
// "XLS" but "book.xlsx" does not.
bool upperTailIs(const std::string& name, std::string_view tail) {
    if (name.size() < tail.size()) return false;
    std::size_t start = name.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[start + i])) != tail[i]) return false;
    return true;
}

}  // namespace

std::string CALCULA_COLUMNA(const Value& nColumna) {
    double n;
    // A text column uses the number it starts with: "12abc" is column 12, and "abc" is 0, which
    // the range test rejects.
    if (nColumna.isText())
        n = leadingNumber(nColumna.text());
    else if (nColumna.isNumber())
        n = nColumna.asDouble();
    else
        base::raiseBase("Argument error", "<=", ErrorCodes::Arg, 1074);
    // A column has no fraction: 27.5 is column 27. NaN and huge values fall outside below.
    if (!(n >= 1 && n < 703)) outsideLetterTable();
    long long column = static_cast<long long>(std::trunc(n));
    if (column <= 26) return std::string(letter(column));
    // Example: 27 gives q = 1, r = 0, "AA"; 702 gives q = 26, r = 25, "ZZ".
    long long q = (column - 1) / 26, r = (column - 1) % 26;
    std::string letters(letter(q));
    letters += letter(r + 1);
    return letters;
}

RangeAddress rangeAddress(const Value& aRango) {
    RangeAddress a;
    // Element 1 is the top row, 2 the left column, 3 the bottom row, 4 the right column; they are
    // read in the order 2, 1, 4, 3, so the errors are raised in that order. Example: {3, 2, 10,
    // 28} gives "B3:AB10".
    a.leftLetters = CALCULA_COLUMNA(rangeElement(aRango, 2));
    const Value& top = rangeElement(aRango, 1);
    // A row that is not a number raises the number-text error 1099; a fractional row keeps its
    // decimals, so 3.5 made from a double shows as "3.50".
    std::string topText = base::trimmedNumberText(top);
    a.rightLetters = CALCULA_COLUMNA(rangeElement(aRango, 4));
    const Value& bottom = rangeElement(aRango, 3);
    std::string bottomText = base::trimmedNumberText(bottom);
    // asDouble cannot fail here: trimmedNumberText has already accepted both rows as numbers.
    a.top = top.asDouble();
    a.bottom = bottom.asDouble();
    a.text = a.leftLetters + topText + ":" + a.rightLetters + bottomText;
    return a;
}

const char* numberFormatFor(const Value& code) {
    if (code.isText()) {
        const std::string& c = code.text();
        if (c == "N") return "#######0";
        if (c == "ND") return "###.##0,00";
        if (c == "D") return "dd/mm/yy;@";
        if (c == "C") return "@";
    }
    // Codes that are not text, or not one of the four, give the general format.
    return "General";
}

int fileFormatFor(const std::string& fileName) {
    // Any other ending gives 0.
    if (upperTailIs(fileName, "XLS")) return -4143;
    if (upperTailIs(fileName, "HTM") || upperTailIs(fileName, "HTML")) return 44;
    return 0;
}

bool isBlankName(const std::string& name) {
    // True also for an empty name.
    return name.find_first_not_of(" \t\r\n") == std::string::npos;
}

void appendField(std::string& out, const std::string& text) {
    // A field is quoted when it starts with a quote or holds a tab, CR or LF, the characters that
    // would otherwise split a cell or row. Inside quotes every quote is doubled: "x becomes """x",
    // while a"b stays as it is. NUL bytes are dropped either way.
    bool quoted = (!text.empty() && text[0] == '"') ||
                  text.find_first_of("\t\r\n") != std::string::npos;
    if (!quoted) {
        if (text.find('\0') == std::string::npos) {
            out += text;
            return;
        }
        for (char c : text)
            if (c != '\0') out += c;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '\0') continue;
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendCell(std::string& out, const Value& cell) {
    switch (cell.kind()) {
        case Value::Kind::Number: {
            std::size_t start = out.size();
            // The number keeps its fixed-width field; only the points it wrote are turned into
            // commas, so 1.5 with two decimals gives nine blanks, then "1,50".
            out += base::numberText(cell.number());
            for (std::size_t i = start; i < out.size(); ++i)
                if (out[i] == '.') out[i] = ',';
            break;
        }
        case Value::Kind::Date: out += base::dateText(cell.date()); break;
        case Value::Kind::Logical: out += cell.logical() ? 'T' : 'F'; break;
        case Value::Kind::Text: appendField(out, cell.text()); break;
        // Nil, lists and objects also land here.
        default: break;  // an empty field: only the tab
    }
    out += '\t';
}

std::string headerLine(const base::List& headers,
                       const std::function<void(std::size_t column)>& perHeader) {
    std::string line;
    for (std::size_t c = 1; c <= headers.size(); ++c) {
        Value header = headers[c - 1];
        // A header that is not text raises argument error 1081 before anything of it is appended.
        if (!header.isText()) base::raiseBase("Argument error", "+", ErrorCodes::Arg, 1081);
        appendField(line, header.text());
        line += '\t';
        // perHeader gets the 1-based column after that header's field and tab are in the line; the
        // header line gets no CR LF.
        if (perHeader) perHeader(c);
    }
    return line;
}

std::string dataText(const base::List& rows, const std::function<void()>& afterCell) {
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Value row = rows[r];  // a reference of our own: the row outlives a change to the list
        if (row.isList()) {
            // Holding the ListRef keeps the cells alive even if afterCell replaces the row.
            base::ListRef cells = row.list();
            for (std::size_t c = 0; c < cells->size(); ++c) {
                Value cell = (*cells)[c];
                appendCell(text, cell);
                if (afterCell) afterCell();
            }
        } else {
            // A row that is not a list is written as a single cell.
            appendCell(text, row);
            if (afterCell) afterCell();
        }
        // Every row, the last included, ends in CR LF; a row whose list is empty gives only CR LF,
        // and no rows give an empty text.
        text += "\r\n";
    }
    return text;
}

}  // namespace texcel::detail
