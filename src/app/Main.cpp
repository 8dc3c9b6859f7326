#include "app/Main.h"

#include "base/NumberText.h"
#include "base/RuntimeError.h"
#include "kit/Pump.h"

namespace app {

namespace {

using base::Value;

const char* const outputFile = "c:\\temp\\demo.htm";

// Every text of the table is a whole number: Number text without decimals.
Value numberText(int v) { return Value(base::numberText(base::Number{double(v), 0, true})); }

// The button's action: the read-back, one export of its own, the box. Whatever fails on the way
// ends the program in the error report, so nothing here tests a result.
void FEXCEL() {
    base::CallFrame f("FEXCEL");
    // The grid's rows as they stand now, each a new list of its texts in the columns' defined
    // order. The item count is read again before every row, and once more at the end.
    Value rows = Value::makeList();
    for (int i = 1;; ++i) {
        f.at();
        if (i > kit::GETPROPERTY("main", "grid_1", "itemcount").asDouble()) break;
        f.at();
        rows.list()->push_back(kit::GETPROPERTY("main", "grid_1", "item", i));
        kit::PROCESSMESSAGES();
    }
    texcel::TEXCEL excel;
    f.at();
    exportSequence(excel, rows);
    f.at();
    kit::MSGBOX(std::string("See the document ") + outputFile);
    // `excel` goes here with its handles; the application stays open and visible.
}

}  // namespace

Value generateRows(int count, const std::function<void()>& afterEachRow) {
    Value rows = Value::makeList();
    for (int i = 1; i <= count; ++i) {
        rows.list()->push_back(Value::makeList({numberText(i * 2), numberText(i * 3), numberText(i * 4)}));
        if (afterEachRow) afterEachRow();
    }
    return rows;
}

kit::WindowSettings mainWindow() {
    kit::WindowSettings w;  // no name: the Window-template name
    w.caption = "Excel Demo";
    w.left = 168;
    w.top = 188;
    w.width = 620;
    w.height = 379;
    w.main = true;
    w.font = {"MS Sans Serif", 10};
    return w;
}

kit::GridSettings mainGrid(Value rows) {
    kit::GridSettings g;
    g.name = "grid_1";
    g.left = 11;
    g.top = 11;
    g.width = 590;
    g.height = 286;
    g.headers = {"Code", "Number", "Number2"};
    g.widths = {150, 150, 150};
    g.items = std::move(rows);
    g.font = {"MS Sans Serif", 10};
    return g;
}

kit::ButtonSettings mainButton(std::function<void()> action) {
    kit::ButtonSettings b;
    b.name = "button_1";
    b.left = 494;
    b.top = 310;
    b.width = 100;
    b.height = 28;
    b.caption = "Excel";
    b.action = std::move(action);
    b.font = {"MS Sans Serif", 10};
    return b;
}

void defineMainWindow(Value rows, std::function<void()> action) {
    const Value black = Value::makeList({0, 0, 0}), white = Value::makeList({255, 255, 255});
    kit::SETWINDOWTEMPLATE("main");
    kit::DEFINEWINDOW(mainWindow());
    kit::DEFINEGRID(mainGrid(std::move(rows)));
    kit::SETPROPERTY("main", "grid_1", "fontcolor", black);
    kit::SETPROPERTY("main", "grid_1", "backcolor", white);
    kit::DEFINEBUTTON(mainButton(std::move(action)));
    // A standard push button draws its text in the system's colour: this shows nothing.
    kit::SETPROPERTY("main", "button_1", "fontcolor", black);
    kit::ENDWINDOW();
    kit::DOMETHOD("main", "Center");
}

void exportSequence(texcel::TEXCEL& excel, const Value& rows) {
    const Value headers = Value::makeList({"Code", "Number"});
    const int n = static_cast<int>(rows.size()), h = static_cast<int>(headers.size());
    texcel::TEXCEL& o = excel.NEW("New", false, true);
    o.GENERA(Value::makeList({"N", "N"}), headers, rows, false);
    o.SOMBRA(Value::makeList({1, 1, 1, 1}));
    o.FUENTE(Value::makeList({1, 1, 1, h}), "ARIAL", 10, false);
    o.DRAWCONTORNO(Value::makeList({1, 1, n + 1, h}), 1, true, true, true);
    o.FUNCION("SUMA", Value::makeList({1, 2}), n + 2);
    o.AUTOFIT(Value::makeList({false, true, true}));
    o.SAVEAS(outputFile);
    o.END();
}

void ExportAction::press() {
    if (depth_ >= maxDepth) return;
    struct Level {
        int& depth;
        explicit Level(int& d) : depth(d) { ++depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        ~Level() { --depth; }
    } level(depth_);
    FEXCEL();
}

void prepareMain(ExportAction& action) {
    Value rows = generateRows(500, kit::PROCESSMESSAGES);
    defineMainWindow(std::move(rows), [&action] { action.press(); });
}

void MAIN() {
    base::CallFrame f("MAIN");
    // Lives as long as the process: the message loop below never returns.
    ExportAction action;
    f.at();
    prepareMain(action);
    f.at();
    kit::ACTIVATEWINDOW({"main"});
}

}  // namespace app
