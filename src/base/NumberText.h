#pragma once
// The decimal text that the program gives a number: the whole part right-aligned in a field of
// 10 positions (20 for large values), then "." and the decimals for a fractional value.

#include "base/Value.h"

#include <string>

namespace base {

std::string numberText(const Number& n);

// The same text without the blanks around it, as row numbers in addresses and formulas use it.
std::string trimmedNumberText(const Number& n);

// Number text of a Value; raises the number-to-text conversion's "Argument error" (1099) for a
// value that is not a number.
std::string numberText(const Value& v);
std::string trimmedNumberText(const Value& v);

std::string trim(const std::string& s);

}  // namespace base
