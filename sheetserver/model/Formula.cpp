#include "model/Formula.h"

#include <cctype>

namespace sheet {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool isNameChar(char c) {
    return std::isalnum((unsigned char)c) || c == '.' || c == '_' || (unsigned char)c >= 0x80;
}

}  // namespace

std::variant<Formula, std::string> parseFormula(std::string_view text, Language language) {
    const std::string notEvaluated =
        "The formula \"" + std::string(text) +
        "\" is not one this server evaluates: it computes only =SUM(range) and =COUNTA(range) "
        "(=SUMA and =CONTARA in Spanish).";
    std::string_view s = trimmed(text);
    if (s.empty() || s.front() != '=') return notEvaluated;
    s = trimmed(s.substr(1));
    std::size_t i = 0;
    while (i < s.size() && isNameChar(s[i])) ++i;
    std::string_view name = s.substr(0, i);
    std::string_view rest = trimmed(s.substr(i));
    if (name.empty() || !std::isalpha((unsigned char)name.front()) || rest.size() < 2 ||
        rest.front() != '(' || rest.back() != ')')
        return notEvaluated;
    std::string_view argument = trimmed(rest.substr(1, rest.size() - 2));
    std::string problem;
    auto area = parseAddress(argument, &problem);
    if (!area) return notEvaluated;
    FunctionName fn = lookupFunction(name, language);
    if (fn.kind == FunctionKind::NotEvaluated)
        return "The function " + fn.canonical + " in \"" + std::string(text) +
               "\" is not one this server evaluates: it computes only SUM and COUNTA (SUMA and "
               "CONTARA in Spanish).";
    return Formula{fn.kind, fn.canonical, *area};
}

}  // namespace sheet
