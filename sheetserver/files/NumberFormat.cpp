#include "files/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace files {

std::string exactText(double value) {
    if (!std::isfinite(value)) return "0";
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, result.ptr);
    // to_chars writes "1e+300"; the documents write exponents as "E+300".
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

}  // namespace files
