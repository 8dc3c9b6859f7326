#pragma once
// The text a cell shows: its value rendered through its number format. The window draws it,
// AutoFit measures it and the web page carries it, all through these functions, so that the
// three never disagree.

#include "model/Locale.h"
#include "model/SheetView.h"

#include <string>
#include <string_view>

namespace sheet {

// A number through a canonical number format ("General", "#,##0.00", "0%", "dd/mm/yy;@",
// "# ?/?", ...), with the locale's decimal and thousands separators. Digits are rounded as
// the application rounds them: to 15 significant digits, then halves away from zero.
std::string displayNumber(double value, std::string_view format, const Locale& locale);

// A text through a number format: its fourth section (or a lone text section) when it has "@",
// otherwise the text unchanged.
std::string displayText(const std::string& text, std::string_view format);

// What a cell streamed from a sheet shows: a formula its result or its error.
std::string displayCell(const CellOut& cell, const Locale& locale);

}  // namespace sheet
