#pragma once
// The text a cell shows: its value rendered through its number format, as the window draws it
// and AutoFit measures it.

#include "model/SheetView.h"

#include <string>
#include <string_view>

namespace sheet {

struct Separators {
    char decimal = '.';
    char thousands = ',';
};

// A number through a canonical number format ("General", "#,##0.00", "0%", "dd/mm/yy;@", ...).
std::string displayNumber(double value, std::string_view format, Separators separators = {});

// A text through a number format: its fourth section (or a lone text section) when it has "@",
// otherwise the text unchanged.
std::string displayText(const std::string& text, std::string_view format);

// What a cell streamed from a sheet shows: a formula its result or its error.
std::string displayCell(const CellOut& cell, Separators separators = {});

}  // namespace sheet
