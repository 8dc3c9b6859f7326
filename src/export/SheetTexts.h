#pragma once
// The texts that the export class computes before it talks to the spreadsheet: column letters,
// range addresses, number formats, save formats and the two clipboard texts. Private to the
// export module (the class's callers include TEXCEL.h only); kept apart from the automation
// calls so that each text can be checked on its own.

#include "base/Value.h"

#include <cstddef>
#include <functional>
#include <string>

namespace texcel::detail {

// The column letters of a 1-based column number, or of the number that a text begins with.
// 1..26 give one letter, 27..702 two. A fractional number counts by its whole part. 0, a
// negative number and numbers above 702 raise BASE "Bound error" (1132); a value that is
// neither number nor text raises BASE "Argument error" "<=" (1074).
std::string CALCULA_COLUMNA(const base::Value& nColumna);

// The two-corner address of a cell range {top, left, bottom, right}: "A1:B501". The elements
// are read in the order left, top, right, bottom, and the first bad one raises its error.
struct RangeAddress {
    std::string text;
    std::string leftLetters, rightLetters;
    double top = 0, bottom = 0;
};
RangeAddress rangeAddress(const base::Value& aRango);

// The number format that a column format code asks for ("N", "ND", "D", "C"; anything else is
// "General").
const char* numberFormatFor(const base::Value& code);

// The file-format number for the ending of a file name: -4143 for "XLS", 44 for "HTM" and
// "HTML" (letters compared without regard to case), 0 for any other ending.
int fileFormatFor(const std::string& fileName);

// True when a name holds nothing but spaces, tabs, carriage returns and line feeds.
bool isBlankName(const std::string& name);

// One field of a clipboard text as the spreadsheet's paste reads it: NUL bytes are left out
// (CF_TEXT ends at the first one, which would drop everything after it), and a field holding
// a tab or a line end, or beginning with a double quote, is quoted with its inner quotes
// doubled, so that it stays one cell.
void appendField(std::string& out, const std::string& text);

// Appends one data cell and its tab. Numbers go as their Number text with a decimal comma,
// dates as mm/dd/yy, logical values as T or F, texts as fields; a cell of any other kind is an
// empty field, so that the cells after it keep their columns.
void appendCell(std::string& out, const base::Value& cell);

// The header line: every header as a field followed by a tab. A header that is not a text
// raises BASE "Argument error" "+" (1081). `perHeader` runs after each header is appended,
// with its 1-based column (the header cells are formatted there).
std::string headerLine(const base::List& headers,
                       const std::function<void(std::size_t column)>& perHeader = {});

// The data text: per row its cells, then CR LF. A row that is not a list is a row of one cell.
// `afterCell` runs after each cell is appended (the export pumps messages there); the rows
// are read by index each time, so a change to the list made from there cannot leave the loop
// reading freed memory.
std::string dataText(const base::List& rows, const std::function<void()>& afterCell = {});

}  // namespace texcel::detail
