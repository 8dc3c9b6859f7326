/*
 * Reads numbers and number formats written with a locale's separators, and matches function names
 * in the locale's language. parseNumber checks the text by hand and rebuilds it in the form strtod
 * reads, so the C library never sees the locale's separators. The two format converters share
 * mapFormatCode, which copies quoted, escaped and bracketed parts unchanged and maps only the
 * remaining characters. lookupFunction searches one language column of kFunctions and reports the
 * English name of what it finds.
 */
#include "model/Locale.h"

#include <cctype>
#include <cstdlib>

namespace sheet {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\xA0'; }

// Upper-cases byte by byte with std::toupper, so matching ignores case only as far as the current
// C locale maps each byte.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper((unsigned char)c));
    return out;
}

// Walks a number format and calls `plain` for every character that is part of the code itself,
// copying quoted strings, escapes and bracketed parts unchanged.
template <class F>
std::string mapFormatCode(std::string_view text, F plain) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // An unclosed quote runs to the end of the text, which is then copied unchanged.
        if (c == '"') {
            std::size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) end = text.size() - 1;
            out.append(text.substr(i, end - i + 1));
            i = end;
        } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < text.size()) {
            out += c;
            out += text[++i];
        } else if (c == '[') {
            std::size_t end = text.find(']', i);
            if (end == std::string_view::npos) end = text.size() - 1;
            out.append(text.substr(i, end - i + 1));
            i = end;
        } else {
            out += plain(c);
        }
    }
    return out;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text, const Locale& locale) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    std::string_view s = text.substr(b, e - b);
    if (s.empty()) return std::nullopt;

    // The same number written as the C library reads it.
    std::string canonical;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') canonical += s[i++];
    std::size_t intDigits = 0, groupDigits = 0;
    bool grouped = false;
    while (i < s.size()) {
        char c = s[i];
        if (std::isdigit((unsigned char)c)) {
            canonical += c;
            ++intDigits;
            ++groupDigits;
        } else if (c == locale.thousands && locale.thousands != locale.decimal) {
            // A separator needs 1 to 3 digits before it (the first group) or exactly 3.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
        ++i;
    }
    // The last group must have three digits too, so "12,34" is refused rather than read as 1234.
    if (grouped && groupDigits != 3) return std::nullopt;
    std::size_t fracDigits = 0;
    // In Spanish, "1.234,5" reaches here as "1234", and the decimal comma then adds ".5", giving
    // 1234.5.
    if (i < s.size() && s[i] == locale.decimal) {
        canonical += '.';
        ++i;
        while (i < s.size() && std::isdigit((unsigned char)s[i])) {
            canonical += s[i++];
            ++fracDigits;
        }
    }
    // Digits may stand on just one side of the point, as in "5." or ".5", but a sign or a point
    // alone is not a number.
    if (intDigits + fracDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        canonical += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) canonical += s[i++];
        std::size_t expDigits = 0;
        while (i < s.size() && std::isdigit((unsigned char)s[i])) {
            canonical += s[i++];
            ++expDigits;
        }
        // An exponent marker without digits, as in "2e" or "2e+", makes the whole text not a
        // number.
        if (expDigits == 0) return std::nullopt;
    }
    bool percent = false;
    if (i < s.size() && s[i] == '%') {
        percent = true;
        ++i;
    }
    // Anything left over, such as "12abc" or a second percent sign, means the text is not a
    // number.
    if (i != s.size()) return std::nullopt;
    // "50%" reaches strtod as "50" and comes back as 0.5; an exponent too large for a double comes
    // back from strtod as HUGE_VAL.
    double value = std::strtod(canonical.c_str(), nullptr);
    return percent ? value / 100 : value;
}

std::string canonicalNumberFormat(std::string_view local, const Locale& locale) {
    return mapFormatCode(local, [&](char c) {
        // The decimal separator is tested first and each character is mapped only once, so Spanish
        // "#.##0,00" becomes "#,##0.00" with both separators swapped in a single pass. A thousands
        // separator that is neither '.' nor ',' is left as it is.
        if (c == locale.decimal) return '.';
        if (c == locale.thousands && (c == '.' || c == ',')) return ',';
        return c;
    });
}

std::string localNumberFormat(std::string_view canonical, const Locale& locale) {
    return mapFormatCode(canonical, [&](char c) {
        // The reverse mapping: '.' becomes the locale's decimal separator, and ',' its thousands
        // separator only when that is '.' or ','.
        if (c == '.') return locale.decimal;
        if (c == ',' && (locale.thousands == '.' || locale.thousands == ','))
            return locale.thousands;
        return c;
    });
}

namespace {

struct KnownFunction {
    const char* english;
    const char* spanish;
    FunctionKind kind;
};

// The two functions the server computes and the application's common ones that it does not;
// a name found in neither language's column is unknown to the application too.
constexpr KnownFunction kFunctions[] = {
    {"SUM", "SUMA", FunctionKind::Sum},
    {"COUNTA", "CONTARA", FunctionKind::CountA},
    {"AVERAGE", "PROMEDIO", FunctionKind::NotEvaluated},
    {"COUNT", "CONTAR", FunctionKind::NotEvaluated},
    {"COUNTBLANK", "CONTAR.BLANCO", FunctionKind::NotEvaluated},
    {"COUNTIF", "CONTAR.SI", FunctionKind::NotEvaluated},
    {"SUMIF", "SUMAR.SI", FunctionKind::NotEvaluated},
    {"SUMPRODUCT", "SUMAPRODUCTO", FunctionKind::NotEvaluated},
    {"PRODUCT", "PRODUCTO", FunctionKind::NotEvaluated},
    {"MIN", "MIN", FunctionKind::NotEvaluated},
    {"MAX", "MAX", FunctionKind::NotEvaluated},
    {"MEDIAN", "MEDIANA", FunctionKind::NotEvaluated},
    {"STDEV", "DESVEST", FunctionKind::NotEvaluated},
    {"VAR", "VAR", FunctionKind::NotEvaluated},
    {"ROUND", "REDONDEAR", FunctionKind::NotEvaluated},
    {"INT", "ENTERO", FunctionKind::NotEvaluated},
    {"ABS", "ABS", FunctionKind::NotEvaluated},
    {"SQRT", "RAIZ", FunctionKind::NotEvaluated},
    {"IF", "SI", FunctionKind::NotEvaluated},
    {"AND", "Y", FunctionKind::NotEvaluated},
    {"OR", "O", FunctionKind::NotEvaluated},
    {"NOT", "NO", FunctionKind::NotEvaluated},
    {"ISBLANK", "ESBLANCO", FunctionKind::NotEvaluated},
    {"ISNUMBER", "ESNUMERO", FunctionKind::NotEvaluated},
    {"LEN", "LARGO", FunctionKind::NotEvaluated},
    {"UPPER", "MAYUSC", FunctionKind::NotEvaluated},
    {"LOWER", "MINUSC", FunctionKind::NotEvaluated},
    {"TRIM", "ESPACIOS", FunctionKind::NotEvaluated},
    {"CONCATENATE", "CONCATENAR", FunctionKind::NotEvaluated},
    {"LEFT", "IZQUIERDA", FunctionKind::NotEvaluated},
    {"RIGHT", "DERECHA", FunctionKind::NotEvaluated},
    {"MID", "EXTRAE", FunctionKind::NotEvaluated},
    {"TEXT", "TEXTO", FunctionKind::NotEvaluated},
    {"VALUE", "VALOR", FunctionKind::NotEvaluated},
    {"TODAY", "HOY", FunctionKind::NotEvaluated},
    {"NOW", "AHORA", FunctionKind::NotEvaluated},
    {"DATE", "FECHA", FunctionKind::NotEvaluated},
    {"YEAR", "A\xD1O", FunctionKind::NotEvaluated},
    {"MONTH", "MES", FunctionKind::NotEvaluated},
    {"DAY", "DIA", FunctionKind::NotEvaluated},
    {"VLOOKUP", "BUSCARV", FunctionKind::NotEvaluated},
    {"HLOOKUP", "BUSCARH", FunctionKind::NotEvaluated},
    {"INDEX", "INDICE", FunctionKind::NotEvaluated},
    {"MATCH", "COINCIDIR", FunctionKind::NotEvaluated},
    {"ROWS", "FILAS", FunctionKind::NotEvaluated},
    {"COLUMNS", "COLUMNAS", FunctionKind::NotEvaluated},
    {"SUBTOTAL", "SUBTOTALES", FunctionKind::NotEvaluated},
};

}  // namespace

// Only the given language's column is searched, so an English name in a Spanish formula is
// unknown; MIN, MAX, VAR and ABS match in both. A found function reports its English spelling, and
// an unknown one keeps the text as given, not upper-cased.
FunctionName lookupFunction(std::string_view name, Language language) {
    std::string key = upper(name);
    for (const auto& f : kFunctions) {
        if (key == (language == Language::Spanish ? f.spanish : f.english))
            return {f.kind, f.english};
    }
    return {FunctionKind::Unknown, std::string(name)};
}

}  // namespace sheet
