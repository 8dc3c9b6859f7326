#include "base/NumberText.h"

#include "base/RuntimeError.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace base {

namespace {

// Keeps the first `keep` digits of `digits` (whose first character is a '0' slot for a carry),
// rounding half away from zero on the digit after them; `keep` counts the slot too.
void roundDigits(std::string& digits, int keep) {
    if (keep >= static_cast<int>(digits.size())) {
        digits.resize(keep, '0');
        return;
    }
    if (keep < 1) keep = 1;  // everything below the slot rounds into it, or away
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (digits[i] == '9') digits[i--] = '0';
        ++digits[i];
    }
}

// The decimal digits of |v| rounded half away from zero to `decimals` places, as the whole part
// and the fraction. A double cannot hold most decimal fractions: 1.005 is stored as
// 1.00499999999999989... and 9.995 as 9.99499999999999922..., and rounding those exact values
// would give 1.00 and 9.99. The program's numbers were written in decimal, so the double is first
// taken back to the shortest decimal that reads back as the same double (1.005, 9.995: the
// number as it was written), capped at 16 significant digits, and the rounding is done on those
// decimal digits.
void roundDecimal(double v, int decimals, std::string& whole, std::string& fraction) {
    fraction.assign(static_cast<std::size_t>(decimals), '0');
    whole.assign(1, '0');
    if (v == 0) return;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    std::string text(buf, res.ptr);  // d[.ddd]e±XX
    std::size_t ePos = text.find('e');
    std::string digits = "0";
    digits += text[0];
    if (ePos > 2) digits += text.substr(2, ePos - 2);
    int exponent = std::atoi(text.c_str() + ePos + 1);
    // digits[1] stands for 10^exponent, so the slot and the digits before the point are:
    int intDigits = exponent + 2;
    roundDigits(digits, std::min<int>(digits.size(), 1 + 16));
    int keep = intDigits + decimals;
    if (keep < 1) return;  // below half of the last decimal place: zero
    roundDigits(digits, keep);
    // digits is now the value * 10^decimals, with the slot in front.
    whole = digits.substr(0, intDigits > 0 ? intDigits : 0);
    fraction = digits.substr(intDigits > 0 ? intDigits : 0);
    if (intDigits < 0) fraction.insert(std::size_t(0), std::size_t(-intDigits), '0');
    std::size_t nz = whole.find_first_not_of('0');
    if (nz == std::string::npos) whole.assign(1, '0'); else whole.erase(0, nz);
}

}  // namespace

std::string numberText(const Number& n) {
    const double v = n.value;
    const int decimals = n.integer ? 0 : std::max(0, n.decimals);
    int width;
    if (n.integer)
        width = (v < -999999999.0 || v > 9999999999.0) ? 20 : 10;
    else
        width = (v <= -999999999.0 || v >= 10000000000.0) ? 20 : 10;
    const std::size_t total = width + (decimals ? 1 + decimals : 0);
    if (!std::isfinite(v)) return std::string(total, '*');

    std::string whole, fraction;
    roundDecimal(v, decimals, whole, fraction);
    bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    // A value that rounds to zero shows no sign.
    if (v < 0 && !zero) whole.insert(whole.begin(), '-');
    if (whole.size() > static_cast<std::size_t>(width)) return std::string(total, '*');
    std::string out(width - whole.size(), ' ');
    out += whole;
    if (decimals) {
        out += '.';
        out += fraction;
    }
    return out;
}

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string trimmedNumberText(const Number& n) { return trim(numberText(n)); }

namespace {
const Number& numberForText(const Value& v) {
    if (!v.isNumber()) raiseBase("Argument error", "STR", ErrorCodes::Arg, 1099);
    return v.number();
}
}  // namespace

std::string numberText(const Value& v) { return numberText(numberForText(v)); }
std::string trimmedNumberText(const Value& v) { return trimmedNumberText(numberForText(v)); }

}  // namespace base
