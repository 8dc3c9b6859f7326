/*
 * Converts between column numbers and column letters, and parses cell, column and row addresses
 * into an Area, with a readable problem text when parsing fails. parseAddress trims spaces, splits
 * the text at the first colon and reads each side with readCorner, which accepts optional dollar
 * signs and checks the column and row limits. addressText writes an Area back in absolute form.
 */
#include "model/Address.h"

#include <algorithm>
#include <cctype>

namespace sheet {

std::string columnLetters(int col) {
    if (col < 1 || col > kMaxColumn) return {};
    std::string letters;
    // Subtracting 1 before each step makes the letters bijective base 26: 26 gives "Z", 27 gives
    // "AA", and 28 gives "B" and then "A", that is "AB".
    while (col > 0) {
        int digit = (col - 1) % 26;
        letters.insert(letters.begin(), char('A' + digit));
        col = (col - 1) / 26;
    }
    return letters;
}

int columnNumber(std::string_view letters) {
    // Allowing at most three letters keeps col small enough not to overflow before the kMaxColumn
    // test.
    if (letters.empty() || letters.size() > 3) return 0;
    int col = 0;
    for (char ch : letters) {
        if (!std::isalpha((unsigned char)ch)) return 0;
        // Case is ignored, so "ab" reads as 28.
        col = col * 26 + (std::toupper((unsigned char)ch) - 'A' + 1);
    }
    return col <= kMaxColumn ? col : 0;
}

namespace {

// One side of an address: letters, digits or both, each optionally behind a "$".
struct Corner {
    int col = 0;  // 0: no letters
    int row = 0;  // 0: no digits
};

bool fail(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
    return false;
}

bool readCorner(std::string_view s, std::string_view whole, Corner& out, std::string* problem) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    std::size_t lettersStart = i;
    while (i < s.size() && std::isalpha((unsigned char)s[i])) ++i;
    std::string_view letters = s.substr(lettersStart, i - lettersStart);
    // A second $ is accepted only after letters, so "$A$1" and "A$1" read, but "$$1" fails.
    if (!letters.empty() && i < s.size() && s[i] == '$') ++i;
    std::size_t digitsStart = i;
    while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i;
    std::string_view digits = s.substr(digitsStart, i - digitsStart);
    if (i != s.size() || (letters.empty() && digits.empty()))
        return fail(problem, "\"" + std::string(whole) + "\" is not a cell or range address.");
    if (!letters.empty()) {
        out.col = columnNumber(letters);
        if (out.col == 0)
            return fail(problem, "Column " + std::string(letters) +
                                     " is beyond the last column, XFD, in the address \"" +
                                     std::string(whole) + "\".");
    }
    if (!digits.empty()) {
        // More than seven digits is refused before stol, which keeps the number inside a long;
        // leading zeros count, so "00000001" fails here.
        if (digits.size() > 7) return fail(problem, "Row " + std::string(digits) +
                                                        " is beyond the last row, 1048576.");
        long row = std::stol(std::string(digits));
        if (row == 0)
            return fail(problem, "Row 0 does not exist in the address \"" + std::string(whole) +
                                     "\": rows are numbered from 1 to 1048576.");
        if (row > kMaxRow)
            return fail(problem, "Row " + std::string(digits) + " is beyond the last row, 1048576.");
        out.row = int(row);
    }
    return true;
}

}  // namespace

std::optional<Area> parseAddress(std::string_view text, std::string* problem) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Without a colon, substr(0, npos) is the whole trimmed text.
    std::size_t colon = s.find(':');
    Corner a, b;
    if (!readCorner(s.substr(0, colon), text, a, problem)) return std::nullopt;
    if (colon == std::string_view::npos) {
        // A lone corner must be a full cell, so "A" or "5" alone is refused here, while "A:A" and
        // "5:5" are accepted below.
        if (a.col == 0 || a.row == 0) {
            fail(problem, "\"" + std::string(text) + "\" is not a cell address: a single cell "
                          "needs both its column letters and its row number.");
            return std::nullopt;
        }
        b = a;
    } else if (!readCorner(s.substr(colon + 1), text, b, problem)) {
        return std::nullopt;
    }
    bool cells = a.col && a.row && b.col && b.row;
    bool columns = a.col && !a.row && b.col && !b.row;
    bool rows = !a.col && a.row && !b.col && b.row;
    if (!cells && !columns && !rows) {
        fail(problem, "\"" + std::string(text) + "\" is not a range address: both corners must "
                      "be cells, columns or rows alike.");
        return std::nullopt;
    }
    Area area;
    // Corners are ordered, so "B3:A1" covers columns 1 to 2 and rows 1 to 3; a column range spans
    // all rows and a row range all columns, so "C:D" has rows 1 to kMaxRow.
    area.left = columns || cells ? std::min(a.col, b.col) : 1;
    area.right = columns || cells ? std::max(a.col, b.col) : kMaxColumn;
    area.top = rows || cells ? std::min(a.row, b.row) : 1;
    area.bottom = rows || cells ? std::max(a.row, b.row) : kMaxRow;
    return area;
}

std::string addressText(const Area& area) {
    auto cell = [](int row, int col) {
        return "$" + columnLetters(col) + "$" + std::to_string(row);
    };
    // An area for which allRows holds is written as columns ("$C:$D"), and one for which
    // allColumns holds as rows ("$1:$5"); when both hold, the area falls through to a range of
    // cells.
    if (area.allRows() && !area.allColumns())
        return "$" + columnLetters(area.left) + ":$" + columnLetters(area.right);
    if (area.allColumns() && !area.allRows())
        return "$" + std::to_string(area.top) + ":$" + std::to_string(area.bottom);
    if (area.top == area.bottom && area.left == area.right) return cell(area.top, area.left);
    return cell(area.top, area.left) + ":" + cell(area.bottom, area.right);
}

}  // namespace sheet
