#pragma once
// The text that a number shows in a cell of a given number format, as the HTML document
// carries it next to the value.

#include <string>

namespace files {

// `format` is in its canonical English form ("#,##0.00", "dd/mm/yy;@", "General", "@").
std::string displayText(double value, const std::string& format);

// The "General" text of a number: at most 11 characters, switching to scientific notation
// for numbers too large or too small for that.
std::string generalText(double value);

// The shortest text that reads back as exactly `value` ("0.1", "250500", "1E+300").
std::string exactText(double value);

}  // namespace files
