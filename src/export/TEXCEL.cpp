#include "export/TEXCEL.h"

#include "automation/Automation.h"
#include "base/NumberText.h"
#include "base/RuntimeError.h"
#include "export/SheetTexts.h"
#include "kit/Pump.h"

#include <cctype>
#include <source_location>

namespace texcel {

namespace {

using base::ErrorCodes;
using base::Value;
using Args = std::vector<Value>;

// Spreadsheet constants, by their published names.
constexpr int xlCenter = -4108;
constexpr int xlContinuous = 1;
constexpr int xlThin = 2;
constexpr int xlMedium = -4138;
constexpr int xlColorIndexAutomatic = -4105;
constexpr int xlSolid = 1;
constexpr int greyColorIndex = 15;  // silver in the default palette
constexpr int xlEdgeLeft = 7, xlEdgeTop = 8, xlEdgeBottom = 9, xlEdgeRight = 10;
constexpr int xlInsideVertical = 11, xlInsideHorizontal = 12;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

[[noreturn]] void raiseNoMethod(const std::string& operation) {
    base::raise({.subsystem = NoMethodError::subsystem,
                 .genCode = NoMethodError::genCode,
                 .subCode = NoMethodError::subCode,
                 .description = NoMethodError::description,
                 .operation = operation});
}

// The automation object that a message goes to; anything else (a Nil handle before NEW, a
// result that is not an object) has no methods.
automation::Handle receiver(const Value& target, const char* member, bool put) {
    automation::Handle object = target.objectAs<automation::AutomationObject>();
    if (!object) raiseNoMethod((put ? "_" : "") + upper(member));
    return object;
}

// A method's entry in the error report. Each message sent through it marks the line it is
// sent from, so that the report names the line of the call that failed.
class Frame : public base::CallFrame {
public:
    explicit Frame(const char* routine, std::source_location where = std::source_location::current())
        : CallFrame(routine, where) {}

    // A read or call of a member (also a member named by a text: the same conversation).
    Value call(const Value& target, const char* member, const Args& args = {},
               std::source_location where = std::source_location::current()) {
        at(where);
        return receiver(target, member, false)->call(member, args);
    }

    // An assignment to a member.
    void put(const Value& target, const char* member, const Value& value,
             std::source_location where = std::source_location::current()) {
        at(where);
        receiver(target, member, true)->put(member, value);
    }
};

Value integer(std::size_t n) { return Value(static_cast<long long>(n)); }

// nFila + k for a row number that has already been found to be a number.
Value rowPlus(const Value& row, int k) {
    base::Number n = row.number();
    n.value += k;
    return Value(n);
}

// The count formula's last row, nFila + 1, as trimmed Number text. A date or a one-character
// text can be added to (the sum is of the same kind) and fails as a number text; every other
// kind fails in the addition.
std::string countLastRowText(const Value& nFila) {
    if (nFila.isNumber()) return base::trimmedNumberText(rowPlus(nFila, 1));
    if (nFila.isDate() || (nFila.isText() && nFila.size() == 1))
        return base::trimmedNumberText(nFila);  // raises the conversion's error
    base::raiseBase("Argument error", "+", ErrorCodes::Arg, 1081);
}

const char* clipboardFailure(int failedStep) {
    switch (failedStep) {
        case ClipboardError::busySubCode: return "Clipboard not available: another program holds it open";
        case ClipboardError::memorySubCode: return "Not enough memory for the clipboard text";
        case ClipboardError::changedSubCode: return "Another program changed the clipboard during the paste";
        default: return "The clipboard refused the text";
    }
}

[[noreturn]] void raiseClipboard(const ClipboardResult& result) {
    base::raise({.subsystem = ClipboardError::subsystem,
                 .genCode = ClipboardError::genCode,
                 .subCode = result.failedStep,
                 .description = clipboardFailure(result.failedStep),
                 .operation = ClipboardError::operation,
                 .osCode = result.osCode});
}

// Selects the first cell of a row, puts the text on the clipboard and pastes it there. Nothing
// between the placement and the paste dispatches messages, so no other export can put its own
// text in between. A text that could not be placed is an error: pasting would put whatever the
// clipboard held into the sheet.
//
// Another program may still replace the clipboard's content while the application pastes; the
// sheet then holds that program's text. The clipboard's sequence number tells: when it moved
// between the placement and the paste's end, the text is placed and pasted again at the same
// cell, a few times, and then the export gives up with an error rather than save foreign data.
void pasteAt(Frame& f, const Value& sheet, int row, const std::string& text) {
    constexpr int tries = 3;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        f.call(f.call(sheet, "Cells", {row, 1}), "Select");
        ClipboardResult placed = COPYCLIPBOARD(text);
        f.at();
        if (!placed) raiseClipboard(placed);
        f.call(sheet, "Paste");
        if (stillOnClipboard(placed)) return;
    }
    f.at();
    ClipboardResult changed;
    changed.failedStep = ClipboardError::changedSubCode;
    raiseClipboard(changed);
}

Value argument(const Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

bool sameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The class's method table, in its order; the last method is registered as "End".
struct Method {
    const char* name;
    TEXCEL* (*run)(TEXCEL&, const Args&);
};
constexpr Method kMethods[] = {
    {"NEW", [](TEXCEL& o, const Args& a) -> TEXCEL* { return &o.NEW(a); }},
    {"FUENTE",
     [](TEXCEL& o, const Args& a) -> TEXCEL* {
         o.FUENTE(argument(a, 0), argument(a, 1), argument(a, 2), argument(a, 3));
         return nullptr;
     }},
    {"DRAWCONTORNO",
     [](TEXCEL& o, const Args& a) -> TEXCEL* {
         o.DRAWCONTORNO(argument(a, 0), argument(a, 1), argument(a, 2), argument(a, 3),
                        argument(a, 4));
         return nullptr;
     }},
    {"GENERA",
     [](TEXCEL& o, const Args& a) -> TEXCEL* {
         o.GENERA(argument(a, 0), argument(a, 1), argument(a, 2), argument(a, 3));
         return nullptr;
     }},
    {"FUNCION",
     [](TEXCEL& o, const Args& a) -> TEXCEL* {
         return &o.FUNCION(argument(a, 0), argument(a, 1), argument(a, 2));
     }},
    {"SAVEAS", [](TEXCEL& o, const Args& a) -> TEXCEL* { return &o.SAVEAS(argument(a, 0)); }},
    {"SOMBRA",
     [](TEXCEL& o, const Args& a) -> TEXCEL* {
         o.SOMBRA(argument(a, 0));
         return nullptr;
     }},
    {"AUTOFIT", [](TEXCEL& o, const Args& a) -> TEXCEL* { return &o.AUTOFIT(argument(a, 0)); }},
    {"End",
     [](TEXCEL& o, const Args&) -> TEXCEL* {
         o.END();
         return nullptr;
     }},
};

}  // namespace

base::ListRef TEXCEL::newList() { return std::make_shared<base::List>(); }

TEXCEL::TEXCEL(const std::vector<Value>& newArguments) {
    if (!newArguments.empty()) NEW(newArguments);
}

TEXCEL& TEXCEL::NEW(const Value& cHoja, const Value& lCierra_, const Value& lVisible_) {
    return NEW(Args{cHoja, lCierra_, lVisible_});
}

TEXCEL& TEXCEL::NEW(const std::vector<Value>& arguments) {
    Frame f("TEXCEL:NEW");
    // Storing each handle releases the one it replaces; the earlier application is told nothing.
    oExcel = Value(base::ObjectRef(automation::AutomationObject::create("Excel.Application")));
    oActiveWorkBook = f.call(f.call(oExcel, "Workbooks"), "Add");
    oHoja = f.call(oExcel, "ActiveSheet");
    Value closeAtEnd = argument(arguments, 1), visibleAtEnd = argument(arguments, 2);
    lCierra = closeAtEnd.isLogical() && closeAtEnd.logical();
    lVisible = visibleAtEnd.isLogical() && visibleAtEnd.logical();
    // A name that holds no value is one left out, as every argument of the class reads it.
    Value name = argument(arguments, 0);
    if (!name.isNil()) f.put(oHoja, "Name", name);
    f.put(f.call(oHoja, "Rows", {1}), "RowHeight", 42);
    return *this;
}

void TEXCEL::FUENTE(const Value& aRango, const Value& cFont, const Value& nSize,
                    const Value& lBold) {
    Frame f("TEXCEL:FUENTE");
    Value name = cFont.isText() ? cFont : Value("VERDANA");
    Value size = nSize.isNumber() ? nSize : Value(9);
    Value bold = lBold.isLogical() ? lBold : Value(false);
    std::string address = detail::rangeAddress(aRango).text;
    Value range = f.call(oHoja, "Range", {address});
    Value font = f.call(range, "Font");
    f.put(font, "Name", name);
    f.put(font, "Size", size);
    f.put(font, "Bold", bold);
}

void TEXCEL::DRAWCONTORNO(const Value& aRango, const Value& nWeight, const Value& lOuter,
                          const Value& lInsideH, const Value& lInsideV) {
    Frame f("TEXCEL:DRAWCONTORNO");
    // The program's weight codes: 2 is medium, everything else thin (the spreadsheet's own 2).
    const int weight = nWeight.isNumber() && nWeight.asDouble() == 2 ? xlMedium : xlThin;
    detail::RangeAddress address = detail::rangeAddress(aRango);
    Value range = f.call(oHoja, "Range", {address.text});
    // A switch left out is off; one given is tested when its turn comes.
    auto on = [&f](const Value& flag) {
        if (flag.isNil()) return false;
        f.at();
        if (!flag.isLogical()) base::raiseBase("Argument error", "conditional", ErrorCodes::Arg, 1066);
        return flag.logical();
    };
    auto draw = [&](int index) {
        Value border = f.call(range, "Borders", {index});
        f.put(border, "LineStyle", xlContinuous);
        f.put(border, "Weight", weight);
        f.put(border, "ColorIndex", xlColorIndexAutomatic);
    };
    if (on(lOuter))
        for (int edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight}) draw(edge);
    if (on(lInsideV) && address.leftLetters != address.rightLetters) draw(xlInsideVertical);
    if (on(lInsideH) && address.top != address.bottom) draw(xlInsideHorizontal);
    kit::PROCESSMESSAGES();
}

void TEXCEL::GENERA(const Value& aFormato_, const Value& aCabeceras_, const Value& aDatos_,
                    const Value& lWrap_) {
    Frame f("TEXCEL:GENERA");
    if (aFormato_.isList()) aFormato = aFormato_.list();
    if (aCabeceras_.isList() && aCabeceras_.size() > 0) {
        aCabeceras = aCabeceras_.list();
        if (lWrap_.isLogical()) lWrap = lWrap_.logical();
    }
    if (aDatos_.isList() && aDatos_.size() > 0) aDatos = aDatos_.list();

    // References of this call's own: whatever runs at a pump point, the lists stay alive.
    const base::ListRef formats = aFormato, headers = aCabeceras, rows = aDatos;

    for (std::size_t c = 1; c <= formats->size(); ++c) {
        Value code = (*formats)[c - 1];
        f.call(f.call(oHoja, "Columns", {integer(c)}), "NumberFormat",
               {detail::numberFormatFor(code)});
        kit::idleStep();
    }

    f.at();
    std::string header = detail::headerLine(*headers, [&](std::size_t c) {
        f.at();
        std::string address = detail::CALCULA_COLUMNA(integer(c)) + "1";
        f.call(f.call(oHoja, "Range", {address}), "HorizontalAlignment", {xlCenter});
        f.put(f.call(oHoja, "Cells", {1, integer(c)}), "VerticalAlignment", xlCenter);
        f.put(f.call(oHoja, "Cells", {1, integer(c)}), "WrapText", lWrap);
        kit::idleStep();
    });
    pasteAt(f, oHoja, 1, header);

    std::string data = detail::dataText(*rows, [] { kit::PROCESSMESSAGES(); });
    pasteAt(f, oHoja, 2, data);
}

TEXCEL& TEXCEL::FUNCION(const Value& cFuncion, const Value& aColumnas, const Value& nFila) {
    Frame f("TEXCEL:FUNCION");
    if (!cFuncion.isNil() && !cFuncion.isText())
        base::raiseBase("Argument error", "==", ErrorCodes::Arg, 1070);
    if (cFuncion.isText() && aColumnas.isList()) {
        if (cFuncion.text() == "SUMA")
            aColSuma = aColumnas.list();
        else if (cFuncion.text() == "CONTARA")
            aColCuenta = aColumnas.list();
    }

    // Both kinds, sums first, each in row nFila + 3 of its column: number format, then the
    // formula, then the grey colour.
    auto write = [&](const base::ListRef& columns, const char* begin, bool count) {
        for (std::size_t i = 0; i < columns->size(); ++i) {
            Value c = (*columns)[i];
            f.at();
            std::string letters = detail::CALCULA_COLUMNA(c);
            std::string lastRow =
                count ? countLastRowText(nFila) : base::trimmedNumberText(nFila);
            std::string formula = begin + letters + "2:" + letters + lastRow + ")";
            Value row = rowPlus(nFila, 3);
            f.call(f.call(oHoja, "Cells", {row, c}), "NumberFormat", {"General"});
            f.put(f.call(oHoja, "Cells", {row, c}), "Value", formula);
            f.put(f.call(f.call(oHoja, "Cells", {row, c}), "Interior"), "ColorIndex",
                  greyColorIndex);
        }
    };
    write(base::ListRef(aColSuma), "=SUMA(", false);
    write(base::ListRef(aColCuenta), "=CONTARA(", true);
    return *this;
}

TEXCEL& TEXCEL::SAVEAS(const Value& cFile) {
    if (cFile.isText()) {
        cFile_saveas = cFile.text();
        // A name is kept only together with the format chosen for it.
        if (int format = detail::fileFormatFor(cFile_saveas))
            nFile_formato = format;
        else
            cFile_saveas.clear();
    }
    return *this;
}

void TEXCEL::SOMBRA(const Value& aRango) {
    Frame f("TEXCEL:SOMBRA");
    std::string address = detail::rangeAddress(aRango).text;
    Value range = f.call(oHoja, "Range", {address});
    {
        Value interior = f.call(range, "Interior");
        f.put(interior, "ColorIndex", greyColorIndex);
        f.put(interior, "Pattern", xlSolid);
    }
    kit::PROCESSMESSAGES();
}

TEXCEL& TEXCEL::AUTOFIT(const Value& aFlags) {
    Frame f("TEXCEL:AUTOFIT");
    if (!aFlags.isList()) base::raiseBase("Argument error", "LEN", ErrorCodes::Arg, 1111);
    const base::ListRef flags = aFlags.list();
    for (std::size_t i = 1; i <= flags->size(); ++i) {
        Value flag = (*flags)[i - 1];
        if (flag.isNil()) continue;
        f.at();
        if (!flag.isLogical()) base::raiseBase("Argument error", "=", ErrorCodes::Arg, 1071);
        if (flag.logical()) f.call(f.call(oHoja, "Columns", {integer(i)}), "AutoFit");
    }
    kit::idleStep();
    return *this;
}

void TEXCEL::END() {
    Frame f("TEXCEL:END");
    if (!detail::isBlankName(cFile_saveas))
        f.call(oActiveWorkBook, "SaveAs", {cFile_saveas, nFile_formato, false, false});
    f.call(f.call(oHoja, "Cells", {1, 1}), "Select");
    f.put(oExcel, "Visible", lVisible);
    if (lCierra) {
        f.call(oExcel, "DisplayAlerts", {false});
        f.call(oExcel, "Quit");
    }
}

TEXCEL* TEXCEL::send(const std::string& method, const std::vector<Value>& arguments) {
    for (const Method& m : kMethods)
        if (sameName(method, m.name)) return m.run(*this, arguments);
    raiseNoMethod(upper(method));
}

}  // namespace texcel
