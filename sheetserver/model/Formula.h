#pragma once
// Formulas of the one form the server evaluates: =FUNCTION(range), with SUM or COUNTA under the
// name that the locale gives them. Any other form is refused when it is entered, so that no
// cell ever shows a value the server did not compute.

#include "model/Address.h"
#include "model/Locale.h"

#include <string>
#include <string_view>
#include <variant>

namespace sheet {

struct Formula {
    FunctionKind kind = FunctionKind::Unknown;  // Sum, CountA or Unknown (shows #NAME?)
    std::string function;                       // canonical English name, or as entered
    Area area;
    friend bool operator==(const Formula&, const Formula&) = default;
};

// A text that begins with "=" read as a formula in `language`: the formula, or a sentence for a
// person saying why the server does not take it.
std::variant<Formula, std::string> parseFormula(std::string_view text, Language language);

}  // namespace sheet
