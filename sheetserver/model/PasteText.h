#pragma once
// Splits the clipboard's text into rows and fields the way the application reads pasted text:
// a tab between fields, CR LF (or a lone CR or LF) between rows, and a field that begins with
// a double quote running to its matching quote, with tabs, line ends and doubled quotes inside.

#include <functional>
#include <string_view>

namespace sheet {

// Calls `field` for every field with its 0-based row and column in the pasted block. An empty
// line gives no field; the line end after the last row starts no new row.
void splitPasteText(std::string_view text,
                    const std::function<void(int row, int col, std::string_view field)>& field);

}  // namespace sheet
