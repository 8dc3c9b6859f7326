#include "model/Display.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sheet {

namespace {

// A locale without a thousands separator of its own still groups with a comma on screen.
char thousandsOf(const Locale& locale) { return locale.thousands ? locale.thousands : ','; }


// The digits of |value| rounded half away from zero to `decimals` places, after rounding to the
// 15 significant digits that the application keeps (so 1.005 shows as 1.01, as it does there).
struct Digits {
    std::string whole;     // without leading zeros; empty for 0
    std::string fraction;  // exactly `decimals` digits
};

Digits roundedDigits(double value, int decimals) {
    Digits out;
    value = std::fabs(value);
    if (value == 0 || !std::isfinite(value)) {
        out.fraction.assign(static_cast<std::size_t>(decimals), '0');
        return out;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = std::atoi(p + 1);
    int point = exponent + 1;              // digits before the decimal point
    int keep = point + decimals;           // digits kept after rounding
    if (keep < 0) {
        out.fraction.assign(static_cast<std::size_t>(decimals), '0');
        return out;
    }
    if (keep < static_cast<int>(digits.size())) {
        bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        for (int i = keep - 1; up && i >= 0; --i) {
            char& d = digits[static_cast<std::size_t>(i)];
            if (d == '9') d = '0';
            else { ++d; up = false; }
        }
        if (up) { digits.insert(digits.begin(), '1'); ++point; }
    }
    if (point > 0) {
        if (static_cast<int>(digits.size()) < point) digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out.whole = digits.substr(0, static_cast<std::size_t>(point));
        out.fraction = digits.substr(static_cast<std::size_t>(point));
    } else {
        out.fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    out.fraction.resize(static_cast<std::size_t>(decimals), '0');
    std::size_t nonZero = out.whole.find_first_not_of('0');
    out.whole = nonZero == std::string::npos ? std::string() : out.whole.substr(nonZero);
    return out;
}

enum class Tok { Literal, Digit, Point, Comma, Percent, Exponent, Date, AmPm, Text, General };

struct Token {
    Tok kind;
    std::string text;  // Literal: the text; Digit: "0", "#" or "?"; Date: the code ("dd"); Exponent: "+" or "-"
};

bool startsWithNoCase(const std::string& s, std::size_t at, const char* word) {
    for (std::size_t i = 0; word[i]; ++i) {
        if (at + i >= s.size()) return false;
        char a = s[at + i], b = word[i];
        if (a >= 'a' && a <= 'z') a = char(a - 32);
        if (a != b) return false;
    }
    return true;
}

std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    auto literal = [&](std::string text) {
        if (!out.empty() && out.back().kind == Tok::Literal) out.back().text += text;
        else out.push_back({Tok::Literal, std::move(text)});
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        char lower = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        if (c == '"') {
            std::size_t end = s.find('"', i + 1);
            if (end == std::string::npos) end = s.size();
            literal(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '\\') {
            if (i + 1 < s.size()) literal(std::string(1, s[++i]));
        } else if (c == '_') {
            if (i + 1 < s.size()) ++i;
            literal(" ");
        } else if (c == '*') {
            if (i + 1 < s.size()) ++i;  // a fill character: the cell's width is not known here
        } else if (c == '[') {
            std::size_t end = s.find(']', i);
            i = end == std::string::npos ? s.size() : end;  // colours, conditions, locales
        } else if (c == '0' || c == '#' || c == '?') {
            out.push_back({Tok::Digit, std::string(1, c)});
        } else if (c == '.') {
            out.push_back({Tok::Point, {}});
        } else if (c == ',') {
            out.push_back({Tok::Comma, {}});
        } else if (c == '%') {
            out.push_back({Tok::Percent, {}});
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            out.push_back({Tok::Exponent, std::string(1, s[++i])});
        } else if (startsWithNoCase(s, i, "GENERAL")) {
            out.push_back({Tok::General, {}});
            i += 6;
        } else if (startsWithNoCase(s, i, "AM/PM")) {
            out.push_back({Tok::AmPm, "AM/PM"});
            i += 4;
        } else if (startsWithNoCase(s, i, "A/P")) {
            out.push_back({Tok::AmPm, "A/P"});
            i += 2;
        } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
            std::size_t j = i;
            while (j < s.size() && (s[j] == c || s[j] == char(lower - 32) || s[j] == lower)) ++j;
            out.push_back({Tok::Date, std::string(j - i, lower)});
            i = j - 1;
        } else if (c == '@') {
            out.push_back({Tok::Text, {}});
        } else {
            literal(std::string(1, c));
        }
    }
    return out;
}

std::vector<std::string> splitSections(std::string_view format) {
    std::vector<std::string> sections(1);
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"') {
            std::size_t end = format.find('"', i + 1);
            if (end == std::string_view::npos) end = format.size() - 1;
            sections.back() += format.substr(i, end - i + 1);
            i = end;
        } else if (c == '\\' && i + 1 < format.size()) {
            sections.back() += format.substr(i, 2);
            ++i;
        } else if (c == ';') {
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

bool has(const std::vector<Token>& tokens, Tok kind) {
    for (const Token& t : tokens)
        if (t.kind == kind) return true;
    return false;
}

// Serial day numbers of the 1900 date system, including its 29 February 1900.
struct DateTime {
    int year, month, day, weekday, hour, minute, second;
};

DateTime fromSerial(double serial) {
    long long seconds = std::llround(serial * 86400.0);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    DateTime t{};
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    t.weekday = int((days + 6) % 7);  // serial 1 (1 January 1900) was a Sunday in this system
    if (days == 60) { t.year = 1900; t.month = 2; t.day = 29; return t; }
    if (days < 60) ++days;  // before the phantom leap day the count is one behind the calendar
    // days since 1899-12-30 to a civil date (Howard Hinnant's algorithm, from 1970-01-01)
    long long z = days - 25569 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = int(yoe + era * 400 + (t.month <= 2));
    return t;
}

std::string twoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string dateText(double serial, const std::vector<Token>& tokens) {
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    DateTime t = fromSerial(serial);
    bool twelveHour = has(tokens, Tok::AmPm);
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& tok = tokens[i];
        if (tok.kind != Tok::Date) {
            if (tok.kind == Tok::AmPm) out += tok.text == "A/P" ? (t.hour < 12 ? "A" : "P") : (t.hour < 12 ? "AM" : "PM");
            else if (tok.kind == Tok::Point) out += '.';
            else if (tok.kind == Tok::Comma) out += ',';
            else if (tok.kind != Tok::Digit) out += tok.text;
            continue;
        }
        const std::string& code = tok.text;
        // "m" is minutes right after hours or right before seconds, months otherwise.
        bool minutes = false;
        if (code[0] == 'm') {
            for (std::size_t j = i; j-- > 0;)
                if (tokens[j].kind == Tok::Date) { minutes = tokens[j].text[0] == 'h'; break; }
            for (std::size_t j = i + 1; !minutes && j < tokens.size(); ++j)
                if (tokens[j].kind == Tok::Date) { minutes = tokens[j].text[0] == 's'; break; }
        }
        if (code[0] == 'y') out += code.size() <= 2 ? twoDigits(t.year % 100) : std::to_string(t.year);
        else if (code[0] == 'd') {
            if (code.size() == 1) out += std::to_string(t.day);
            else if (code.size() == 2) out += twoDigits(t.day);
            else if (code.size() == 3) out += std::string(kDays[t.weekday]).substr(0, 3);
            else out += kDays[t.weekday];
        } else if (code[0] == 'm' && minutes) out += code.size() == 1 ? std::to_string(t.minute) : twoDigits(t.minute);
        else if (code[0] == 'm') {
            if (code.size() == 1) out += std::to_string(t.month);
            else if (code.size() == 2) out += twoDigits(t.month);
            else if (code.size() == 3) out += std::string(kMonths[t.month - 1]).substr(0, 3);
            else if (code.size() == 5) out += kMonths[t.month - 1][0];
            else out += kMonths[t.month - 1];
        } else if (code[0] == 'h') {
            int h = twelveHour ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour;
            out += code.size() == 1 ? std::to_string(h) : twoDigits(h);
        } else if (code[0] == 's') out += code.size() == 1 ? std::to_string(t.second) : twoDigits(t.second);
    }
    return out;
}

// The integer placeholders take the digits from the right; the leftmost one also takes every
// digit that has no placeholder of its own. A '0' shows a digit always, '#' only a significant
// one, '?' a blank in its place.
std::string placeWhole(const std::vector<Token>& tokens, std::size_t begin, std::size_t end, std::string digits,
                       char group) {
    std::vector<std::size_t> slots;
    for (std::size_t i = begin; i < end; ++i)
        if (tokens[i].kind == Tok::Digit) slots.push_back(i);
    std::size_t minimum = 0;
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (tokens[slots[k]].text == "0") { minimum = slots.size() - k; break; }
    if (digits.size() < minimum) digits.insert(0, minimum - digits.size(), '0');
    std::size_t width = std::max(digits.size(), slots.size());
    std::string padded = std::string(width - digits.size(), ' ') + digits;  // ' ' marks no digit

    auto emitDigit = [&](std::string& out, std::size_t pos, const std::string& holder) {
        char d = padded[pos];
        if (d == ' ') {
            if (holder == "?") out += ' ';
        } else {
            out += d;
            std::size_t fromRight = width - pos - 1;
            if (group && fromRight > 0 && fromRight % 3 == 0) out += group;
        }
    };
    std::string out;
    std::size_t slot = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Token& tok = tokens[i];
        if (tok.kind == Tok::Digit) {
            std::size_t pos = width - slots.size() + slot;
            if (slot == 0)
                for (std::size_t extra = 0; extra < pos; ++extra) emitDigit(out, extra, "#");
            emitDigit(out, pos, tok.text);
            ++slot;
        } else if (tok.kind == Tok::Literal) {
            out += tok.text;
        }
    }
    return out;
}

std::string placeFraction(const std::vector<Token>& tokens, std::size_t begin, std::size_t end, std::string digits) {
    std::vector<std::size_t> slots;
    for (std::size_t i = begin; i < end; ++i)
        if (tokens[i].kind == Tok::Digit) slots.push_back(i);
    // Trailing zeros under '#' and '?' placeholders are not shown.
    std::size_t shown = digits.size();
    while (shown > 0 && digits[shown - 1] == '0' && tokens[slots[shown - 1]].text != "0") --shown;
    std::string out;
    std::size_t slot = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Token& tok = tokens[i];
        if (tok.kind == Tok::Digit) {
            if (slot < shown) out += digits[slot];
            else if (tok.text == "?") out += ' ';
            ++slot;
        } else if (tok.kind == Tok::Literal) {
            out += tok.text;
        }
    }
    return out;
}

std::string numberText(double value, const std::vector<Token>& tokens, const Locale& locale) {
    std::size_t n = tokens.size();
    std::size_t point = n, exponent = n, lastDigit = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (tokens[i].kind == Tok::Point && point == n && exponent == n) point = i;
        if (tokens[i].kind == Tok::Exponent && exponent == n) exponent = i;
        if (tokens[i].kind == Tok::Digit && exponent == n) lastDigit = i;
    }
    std::size_t mantissaEnd = exponent;
    std::size_t wholeEnd = std::min(point, mantissaEnd);
    bool group = false;
    int scale = 0;
    for (std::size_t i = 0; i < mantissaEnd; ++i) {
        if (tokens[i].kind != Tok::Comma) continue;
        bool digitBefore = false, digitAfter = false;
        for (std::size_t j = 0; j < i; ++j) digitBefore |= tokens[j].kind == Tok::Digit;
        for (std::size_t j = i + 1; j < wholeEnd; ++j) digitAfter |= tokens[j].kind == Tok::Digit;
        if (digitBefore && digitAfter && i < wholeEnd) group = true;
        else if (lastDigit != n && i > lastDigit) ++scale;
    }
    double v = std::fabs(value) / std::pow(1000.0, scale);
    for (const Token& t : tokens)
        if (t.kind == Tok::Percent) v *= 100;

    int decimals = 0;
    for (std::size_t i = point; i < mantissaEnd && point != n; ++i) decimals += tokens[i].kind == Tok::Digit;

    std::string expText;
    if (exponent != n) {
        int wholeSlots = 0;
        for (std::size_t i = 0; i < wholeEnd; ++i) wholeSlots += tokens[i].kind == Tok::Digit;
        wholeSlots = std::max(wholeSlots, 1);
        int e = 0;
        if (v != 0) {
            e = static_cast<int>(std::floor(std::log10(v))) - (wholeSlots - 1);
            Digits m = roundedDigits(v / std::pow(10.0, e), decimals);
            if (static_cast<int>(m.whole.size()) > wholeSlots) ++e;
            v = v / std::pow(10.0, e);
        }
        int expSlots = 0;
        for (std::size_t i = exponent + 1; i < n; ++i) expSlots += tokens[i].kind == Tok::Digit;
        std::string digits = std::to_string(std::abs(e));
        if (static_cast<int>(digits.size()) < expSlots) digits.insert(0, static_cast<std::size_t>(expSlots) - digits.size(), '0');
        expText = std::string("E") + (e < 0 ? "-" : tokens[exponent].text == "+" ? "+" : "") + digits;
    }
    Digits d = roundedDigits(v, decimals);
    std::string out = placeWhole(tokens, 0, wholeEnd, d.whole, group ? thousandsOf(locale) : '\0');
    if (point != n && point < mantissaEnd) out += locale.decimal + placeFraction(tokens, point + 1, mantissaEnd, d.fraction);
    for (std::size_t i = 0; i < n; ++i)
        if (tokens[i].kind == Tok::Percent && i < mantissaEnd) out += '%';
    if (exponent != n) {
        out += expText;
        for (std::size_t i = exponent + 1; i < n; ++i)
            if (tokens[i].kind == Tok::Literal) out += tokens[i].text;
    }
    return out;
}

// "0 ?/?", "# ??/??", "?/8": the literal that holds a fraction's slash, with digit placeholders
// before it and placeholders or a fixed denominator after it; npos when the section is none.
std::size_t fractionSlash(const std::vector<Token>& tokens) {
    bool digitBefore = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Tok::Point || t.kind == Tok::Exponent) return std::string::npos;
        if (t.kind == Tok::Digit) {
            digitBefore = true;
        } else if (t.kind == Tok::Literal && digitBefore && t.text[0] == '/') {
            bool placeholders = t.text.size() == 1 && i + 1 < tokens.size() && tokens[i + 1].kind == Tok::Digit;
            bool fixed = t.text.size() > 1 && t.text[1] >= '1' && t.text[1] <= '9';
            if (placeholders || fixed) return i;
        }
    }
    return std::string::npos;
}

// Digits in `width` places: '?' places that get no digit show a blank, '0' places a zero, '#'
// places nothing; the blanks go before a numerator and after a denominator, so slashes align.
std::string padded(const std::string& digits, const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                   bool before) {
    std::string pad;
    std::size_t places = 0;
    for (std::size_t i = begin; i < end; ++i) places += tokens[i].kind == Tok::Digit;
    for (std::size_t i = begin, k = 0; i < end && places > digits.size() + k; ++i) {
        if (tokens[i].kind != Tok::Digit) continue;
        if (tokens[i].text == "?") pad += ' ';
        else if (tokens[i].text == "0") pad += '0';
        ++k;
    }
    return before ? pad + digits : digits + pad;
}

// A fraction with the denominator nearest to the value among those of the given digits (the
// smallest on a tie), or the fixed one; a whole part first when the format has one.
std::string fractionText(double value, const std::vector<Token>& tokens, std::size_t slash) {
    std::size_t n = tokens.size();
    std::size_t numeratorBegin = slash;
    while (numeratorBegin > 0 && tokens[numeratorBegin - 1].kind == Tok::Digit) --numeratorBegin;
    bool hasWhole = false;
    for (std::size_t i = 0; i < numeratorBegin; ++i) hasWhole |= tokens[i].kind == Tok::Digit;

    const std::string& slashText = tokens[slash].text;
    long long fixed = slashText.size() > 1 ? std::atoll(slashText.c_str() + 1) : 0;
    std::size_t denominatorEnd = slash + 1;
    if (!fixed)
        while (denominatorEnd < n && tokens[denominatorEnd].kind == Tok::Digit) ++denominatorEnd;

    // The 15 significant digits that the application keeps, before the search.
    char kept[40];
    std::snprintf(kept, sizeof kept, "%.14e", value);
    double v = std::strtod(kept, nullptr);
    double whole = hasWhole ? std::floor(v) : 0;
    double part = v - whole;
    long long num = 0, den = 1;
    if (fixed) {
        den = fixed;
        num = std::llround(part * double(den));
    } else {
        long long most = 1;
        for (std::size_t i = slash + 1; i < denominatorEnd; ++i) most *= 10;
        double best = 2;
        for (long long d = 1; d < most; ++d) {
            long long candidate = std::llround(part * double(d));
            double error = std::fabs(part - double(candidate) / double(d));
            if (error < best) {
                best = error;
                num = candidate;
                den = d;
            }
        }
    }
    if (hasWhole && num == den) {
        whole += 1;
        num = 0;
    }

    std::string wholeDigits = whole == 0 ? std::string() : std::to_string(static_cast<long long>(whole));
    if (hasWhole && num == 0 && wholeDigits.empty()) wholeDigits = "0";  // nothing at all would hide the value
    std::string out = placeWhole(tokens, 0, numeratorBegin, wholeDigits, '\0');
    std::string fraction;
    if (hasWhole && num == 0) {
        // A whole number: the fraction's places stay blank.
        std::size_t width = padded("", tokens, numeratorBegin, slash, true).size() + 1 +
                            (fixed ? slashText.size() - 1 : padded("", tokens, slash + 1, denominatorEnd, false).size());
        fraction.assign(width, ' ');
    } else {
        fraction = padded(std::to_string(num), tokens, numeratorBegin, slash, true) + "/";
        fraction += fixed ? slashText.substr(1) : padded(std::to_string(den), tokens, slash + 1, denominatorEnd, false);
    }
    out += fraction;
    for (std::size_t i = fixed ? slash + 1 : denominatorEnd; i < n; ++i)
        if (tokens[i].kind == Tok::Literal) out += tokens[i].text;
    return out;
}

// The General format: at most 11 characters, switching to scientific notation for numbers too
// large or too small for that.
std::string generalText(double value, char decimal) {
    if (!std::isfinite(value)) return "#NUM!";
    if (value == 0) return "0";
    double a = std::fabs(value);
    std::string sign = value < 0 ? "-" : "";
    const int room = 11 - static_cast<int>(sign.size());
    if (a < 1e11) {
        Digits probe = roundedDigits(a, 0);
        int wholeDigits = std::max<int>(1, static_cast<int>(probe.whole.size()));
        int decimals = std::max(0, room - wholeDigits - 1);
        Digits d = roundedDigits(a, decimals);
        std::string fraction = d.fraction;
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        std::string whole = d.whole.empty() ? "0" : d.whole;
        bool lost = d.whole.empty() && fraction.empty();  // too small for fixed notation
        bool tooLong = static_cast<int>(whole.size()) > room;
        if (!lost && !tooLong) return sign + whole + (fraction.empty() ? "" : decimal + fraction);
    }
    // Scientific: one digit, up to five decimals, an exponent of at least two digits.
    int e = static_cast<int>(std::floor(std::log10(a)));
    Digits m = roundedDigits(a / std::pow(10.0, e), 5);
    if (m.whole.size() > 1) {
        ++e;
        m = roundedDigits(a / std::pow(10.0, e), 5);
    }
    std::string fraction = m.fraction;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string exp = std::to_string(std::abs(e));
    if (exp.size() < 2) exp.insert(0, "0");
    return sign + (m.whole.empty() ? "0" : m.whole) + (fraction.empty() ? "" : decimal + fraction) + "E" +
           (e < 0 ? "-" : "+") + exp;
}

}  // namespace

std::string displayNumber(double value, std::string_view format, const Locale& locale) {
    if (format.empty()) return generalText(value, locale.decimal);
    std::vector<std::string> sections = splitSections(format);
    // A section that holds '@' is for texts; numbers use the others.
    std::vector<std::vector<Token>> numeric;
    for (const std::string& s : sections) {
        std::vector<Token> tokens = tokenize(s);
        if (!has(tokens, Tok::Text)) numeric.push_back(std::move(tokens));
    }
    if (numeric.empty()) return generalText(value, locale.decimal);
    const std::vector<Token>* section = &numeric[0];
    bool minus = value < 0;
    if (numeric.size() >= 2 && value < 0) {
        section = &numeric[1];
        minus = false;  // the negative section shows its own sign, if any
    } else if (numeric.size() >= 3 && value == 0) {
        section = &numeric[2];
    }
    if (has(*section, Tok::Date)) {
        // No date before the first day: the application fills the cell with '#'.
        if (value < 0) return std::string(11, '#');
        return dateText(value, *section);
    }
    if (has(*section, Tok::General)) {
        // The General text carries its own sign, so that it counts in the 11 characters.
        std::string out;
        for (const Token& t : *section) {
            if (t.kind == Tok::General) out += generalText(minus ? value : std::fabs(value), locale.decimal);
            else if (t.kind == Tok::Literal) out += t.text;
        }
        return out;
    }
    bool hasDigits = has(*section, Tok::Digit);
    std::size_t slash = fractionSlash(*section);
    std::string text = slash != std::string::npos ? fractionText(std::fabs(value), *section, slash)
                                                  : numberText(value, *section, locale);
    // A number that rounds to zero shows no minus sign.
    bool allZero = text.find_first_of("123456789") == std::string::npos;
    return (minus && hasDigits && !allZero ? "-" : "") + text;
}

std::string displayText(const std::string& text, std::string_view format) {
    std::vector<std::string> sections = splitSections(format);
    std::string_view s;
    if (sections.size() >= 4) s = sections[3];
    else if (sections.size() == 1 && sections[0].find('@') != std::string::npos) s = sections[0];
    else return text;
    // Outside quotes and escapes a text section's characters show as they stand.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '@') out += text;
        else if (s[i] == '"') {
            std::size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos) end = s.size();
            out.append(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (s[i] == '\\' && i + 1 < s.size()) out += s[++i];
        else out += s[i];
    }
    return out;
}

std::string displayCell(const CellOut& cell, const Locale& locale) {
    const std::string& format = cell.format->numberFormat;
    switch (cell.kind) {
    case CellOut::Kind::Empty: return {};
    case CellOut::Kind::Number: return displayNumber(cell.number, format, locale);
    case CellOut::Kind::Text: return displayText(cell.text, format);
    case CellOut::Kind::Formula: return cell.isError ? cell.text : displayNumber(cell.number, format, locale);
    }
    return {};
}

}  // namespace sheet
