#include "model/Display.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace sheet {

namespace {

std::vector<std::string_view> sections(std::string_view format) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '\\') ++i;
        else if (!quoted && c == ';') {
            out.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(format.substr(start));
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

std::string withDecimal(std::string s, char decimal) {
    for (char& c : s)
        if (c == '.') c = decimal;
    return s;
}

// The General format: up to 11 characters, fixed where that fits, otherwise scientific.
std::string general(double v, Separators sep) {
    if (v == 0) return "0";
    double a = std::fabs(v);
    char buf[64];
    if (a >= 1e11 || a < 1e-9) {
        std::snprintf(buf, sizeof buf, "%.5E", v);
        std::string s = buf;  // d.dddddE+xx: trim zeros of the mantissa
        std::size_t e = s.find('E');
        std::string mant = s.substr(0, e), exp = s.substr(e);
        while (mant.back() == '0') mant.pop_back();
        if (mant.back() == '.') mant.pop_back();
        return withDecimal(mant + exp, sep.decimal);
    }
    int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 1;
    int room = 11 - intDigits - (v < 0 ? 1 : 0) - 1;
    if (room < 0) room = 0;
    std::snprintf(buf, sizeof buf, "%.*f", room, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return withDecimal(s, sep.decimal);
}

// Civil date of a serial in the 1900 date system (with its phantom 29 February 1900).
void serialDate(double serial, int& y, int& m, int& d) {
    long n = long(std::floor(serial));
    if (n == 60) { y = 1900; m = 2; d = 29; return; }
    if (n < 60) ++n;  // before the phantom day
    // Days since 1899-12-31 -> civil, by the days-from-civil inverse (epoch 1970-01-01).
    long z = n - 25569 + 719468 - 1 + 1;  // serial 25569 is 1970-01-01
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long yy = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2 ? 1 : 0));
}

bool isDateSection(std::string_view s) {
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = char(std::tolower((unsigned char)s[i]));
        if (s[i] == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (s[i] == '\\') ++i;
        else if (s[i] == '[') { while (i < s.size() && s[i] != ']') ++i; }
        else if (c == 'd' || c == 'y' || c == 'h' || c == 's') return true;
        else if (c == 'm') return true;
        else if (c == '0' || c == '#' || c == '?') return false;
    }
    return false;
}

std::string two(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string renderDate(double value, std::string_view s) {
    int y, mo, d;
    serialDate(value, y, mo, d);
    double frac = value - std::floor(value);
    long secs = std::lround(frac * 86400);
    int hh = int(secs / 3600), mi = int(secs / 60 % 60), ss = int(secs % 60);
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    bool lastWasHour = false;
    for (std::size_t i = 0; i < s.size();) {
        char c = char(std::tolower((unsigned char)s[i]));
        std::size_t run = 1;
        while (i + run < s.size() && std::tolower((unsigned char)s[i + run]) == c) ++run;
        if (s[i] == '"') {
            std::size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos) end = s.size();
            out.append(s.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (s[i] == '\\' && i + 1 < s.size()) { out += s[i + 1]; i += 2; continue; }
        if (s[i] == '[') { std::size_t end = s.find(']', i); i = end == std::string_view::npos ? s.size() : end + 1; continue; }
        if (s[i] == '@' || s[i] == '_' || s[i] == '*') { i += s[i] == '@' ? 1 : 2; continue; }
        bool minuteHere = false;
        if (c == 'm') {
            // "m" right after an hour or before seconds means minutes.
            std::size_t j = i + run;
            while (j < s.size() && !std::isalpha((unsigned char)s[j])) ++j;
            minuteHere = lastWasHour || (j < s.size() && std::tolower((unsigned char)s[j]) == 's');
        }
        if (c == 'y') out += run <= 2 ? two(y % 100) : std::to_string(y);
        else if (c == 'd') out += run == 1 ? std::to_string(d) : two(d);
        else if (c == 'm' && minuteHere) out += run == 1 ? std::to_string(mi) : two(mi);
        else if (c == 'm') out += run == 1 ? std::to_string(mo) : run == 2 ? two(mo) : months[mo - 1];
        else if (c == 'h') out += run == 1 ? std::to_string(hh) : two(hh);
        else if (c == 's') out += run == 1 ? std::to_string(ss) : two(ss);
        else out.append(s.substr(i, run));
        if (c != ' ' && c != ':' && c != '/' && c != '-' && c != '.') lastWasHour = c == 'h';
        i += run;
    }
    return out;
}

// A section of digit placeholders: literals before and after, "0#?" on either side of ".",
// "," between digits for grouping, "," after the digits to scale, "%" and "E+".
std::string renderNumber(double value, std::string_view s, Separators sep) {
    std::string prefix, suffix, intPattern, fracPattern, expPattern;
    bool grouping = false, percent = false, inFrac = false, inExp = false, seenDigit = false;
    int scale = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        std::string literal;
        if (c == '"') {
            std::size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos) end = s.size();
            literal = std::string(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '\\' && i + 1 < s.size()) {
            literal = std::string(1, s[++i]);
        } else if (c == '_' && i + 1 < s.size()) {
            literal = " ";
            ++i;
        } else if (c == '*' && i + 1 < s.size()) {
            ++i;
            continue;
        } else if (c == '[') {
            while (i < s.size() && s[i] != ']') ++i;
            continue;
        } else if (c == '0' || c == '#' || c == '?') {
            (inExp ? expPattern : inFrac ? fracPattern : intPattern) += c;
            seenDigit = true;
            continue;
        } else if (c == '.' && !inFrac && !inExp) {
            inFrac = true;
            seenDigit = true;
            continue;
        } else if (c == ',' && seenDigit && !inFrac) {
            // Grouping when a placeholder follows, otherwise a thousands scale.
            std::size_t j = i + 1;
            if (j < s.size() && (s[j] == '0' || s[j] == '#' || s[j] == '?')) grouping = true;
            else ++scale;
            continue;
        } else if ((c == 'E' || c == 'e') && seenDigit && i + 1 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-')) {
            inExp = true;
            expPattern += s[++i];
            continue;
        } else if (c == '%') {
            percent = true;
            literal = "%";
        } else {
            literal = std::string(1, c);
        }
        (seenDigit ? suffix : prefix) += literal;
    }

    double v = std::fabs(value);
    if (percent) v *= 100;
    for (int k = 0; k < scale; ++k) v /= 1000;
    int exponent = 0;
    if (!expPattern.empty() && v != 0) {
        int intPlaces = int(intPattern.size()) ? int(intPattern.size()) : 1;
        exponent = int(std::floor(std::log10(v))) - (intPlaces - 1);
        v /= std::pow(10.0, exponent);
    }
    int decimals = int(fracPattern.size());
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string digits = buf;
    std::string intDigits = digits.substr(0, digits.find('.'));
    std::string fracDigits = decimals ? digits.substr(digits.find('.') + 1) : "";
    if (!expPattern.empty() && intDigits.size() > std::max<std::size_t>(1, intPattern.size())) {
        // Rounding carried into a new digit: renormalise.
        v /= 10;
        ++exponent;
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        digits = buf;
        intDigits = digits.substr(0, digits.find('.'));
        fracDigits = decimals ? digits.substr(digits.find('.') + 1) : "";
    }
    int minInt = 0;
    for (char c : intPattern) minInt += c == '0' || c == '?';
    if (intDigits == "0" && minInt == 0) intDigits.clear();
    while ((int)intDigits.size() < minInt) intDigits.insert(intDigits.begin(), '0');
    // Optional decimal places ("#") drop trailing zeros.
    for (int k = decimals - 1; k >= 0 && fracPattern[k] == '#' && fracDigits[k] == '0'; --k)
        fracDigits.pop_back();
    if (grouping && intDigits.size() > 3) {
        std::string g;
        int n = int(intDigits.size());
        for (int k = 0; k < n; ++k) {
            g += intDigits[k];
            if ((n - k - 1) % 3 == 0 && k != n - 1) g += sep.thousands;
        }
        intDigits = g;
    }
    std::string out = prefix + intDigits;
    if (!fracPattern.empty() || (inFrac && expPattern.empty() && fracDigits.size())) {
        out += sep.decimal;
        out += fracDigits;
    } else if (inFrac && fracPattern.empty()) {
        out += sep.decimal;
    }
    if (!expPattern.empty()) {
        char sign = exponent < 0 ? '-' : (expPattern[0] == '+' ? '+' : '\0');
        out += 'E';
        if (sign) out += sign;
        std::string e = std::to_string(std::abs(exponent));
        while (e.size() < expPattern.size() - 1) e.insert(e.begin(), '0');
        out += e;
    }
    return out + suffix;
}

}  // namespace

std::string displayNumber(double value, std::string_view format, Separators sep) {
    auto parts = sections(format);
    std::string_view s = parts[0];
    bool negativeSection = false;
    if (value < 0 && parts.size() >= 2) {
        s = parts[1];
        negativeSection = true;
    } else if (value == 0 && parts.size() >= 3) {
        s = parts[2];
    }
    if (equalsNoCase(s, "General") || s.empty()) {
        std::string g = general(negativeSection ? -value : value, sep);
        return g;
    }
    if (s == "@") return general(value, sep);
    if (isDateSection(s)) return value < 0 ? std::string(11, '#') : renderDate(value, s);
    std::string text = renderNumber(value, s, sep);
    bool shownNonZero = text.find_first_of("123456789") != std::string::npos;
    if (value < 0 && !negativeSection && shownNonZero) text.insert(text.begin(), '-');
    return text;
}

std::string displayText(const std::string& text, std::string_view format) {
    auto parts = sections(format);
    std::string_view s;
    if (parts.size() >= 4) s = parts[3];
    else if (parts.size() == 1 && parts[0].find('@') != std::string_view::npos) s = parts[0];
    else return text;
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

std::string displayCell(const CellOut& cell, Separators separators) {
    const std::string& format = cell.format->numberFormat;
    switch (cell.kind) {
    case CellOut::Kind::Empty: return {};
    case CellOut::Kind::Number: return displayNumber(cell.number, format, separators);
    case CellOut::Kind::Text: return displayText(cell.text, format);
    case CellOut::Kind::Formula:
        return cell.isError ? cell.text : displayNumber(cell.number, format, separators);
    }
    return {};
}

}  // namespace sheet
