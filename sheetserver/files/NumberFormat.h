#pragma once
// The value of a number as the web page stores it beside the text the cell shows.

#include <string>

namespace files {

// The shortest text that reads back as exactly `value` ("0.1", "250500", "1E+300").
std::string exactText(double value);

}  // namespace files
