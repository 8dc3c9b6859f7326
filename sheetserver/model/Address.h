#pragma once
// Cell positions and range addresses as the application writes and reads them: column letters
// A to XFD, rows 1 to 1048576, "A1", "$A$1:$B$2", whole columns "A:B" and whole rows "1:2".

#include <optional>
#include <string>
#include <string_view>

namespace sheet {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;  // XFD

// A rectangle of cells, 1-based and inclusive, top <= bottom and left <= right.
struct Area {
    int top = 1, left = 1, bottom = 1, right = 1;

    bool allRows() const { return top == 1 && bottom == kMaxRow; }       // whole columns
    bool allColumns() const { return left == 1 && right == kMaxColumn; }  // whole rows
    long long rowCount() const { return (long long)bottom - top + 1; }
    long long columnCount() const { return (long long)right - left + 1; }
    long long cellCount() const { return rowCount() * columnCount(); }
    bool contains(int row, int col) const {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
    friend bool operator==(const Area&, const Area&) = default;
};

// "A" for 1, "XFD" for 16384; empty for a number outside 1..16384.
std::string columnLetters(int col);

// The column number of letters such as "a" or "XFD" (case does not matter); 0 when the text is
// not letters or names a column beyond XFD.
int columnNumber(std::string_view letters);

// Reads an address: a cell, two cells joined by ":", two columns or two rows. "$" marks are
// allowed and ignored; corners are put in order. On failure gives nothing and, when `problem`
// is given, a sentence for a person saying what is wrong.
std::optional<Area> parseAddress(std::string_view text, std::string* problem = nullptr);

// The absolute address the application reports: "$A$1", "$A$1:$B$2", "$A:$B", "$1:$2".
std::string addressText(const Area& area);

}  // namespace sheet
