#pragma once
// The language in which the application reads what it is given: the decimal and thousands
// separators of numbers and number formats, and the names of functions in formulas. The server
// fills it from the locale that each automation call carries; the model only applies it.

#include <optional>
#include <string>
#include <string_view>

namespace sheet {

enum class Language { English, Spanish };

struct Locale {
    char decimal = '.';
    char thousands = ',';
    Language language = Language::English;
};

// A text as typed into a cell, read as a number when it is one in the locale: blanks around it,
// an optional sign, digits (thousands separators only between groups of three), an optional
// decimal part, an optional exponent and an optional percent sign. Nothing when it is not one.
std::optional<double> parseNumber(std::string_view text, const Locale& locale);

// A number format written in the locale, in the canonical form the model keeps ("###.##0,00"
// in Spanish is "###,##0.00"), and back. Quoted literals, escaped characters and bracketed
// parts ([Red], [$-409]) are left alone.
std::string canonicalNumberFormat(std::string_view local, const Locale& locale);
std::string localNumberFormat(std::string_view canonical, const Locale& locale);

// How the model treats a function name met in a formula.
enum class FunctionKind {
    Sum,           // evaluated
    CountA,        // evaluated
    NotEvaluated,  // a function of the application that this server does not compute
    Unknown,       // not a function in this language: the formula shows #NAME?
};

struct FunctionName {
    FunctionKind kind = FunctionKind::Unknown;
    std::string canonical;  // the English name; the name as given when it is unknown
};

// Names are matched without regard to case.
FunctionName lookupFunction(std::string_view name, Language language);

}  // namespace sheet
