#pragma once
// The demo program: MAIN generates the table, defines the window "main" with the grid "grid_1"
// and the button "button_1", and runs the window; a press of the button reads the grid back and
// exports it to a new workbook of the spreadsheet application.
//
// The settings and steps are functions of their own so that the tests build the same window and
// run the same export as the program does.

#include "base/Value.h"
#include "export/TEXCEL.h"
#include "kit/Kit.h"

#include <functional>

namespace app {

// The rows of the table that MAIN shows: row i (from 1) holds the Number texts of i*2, i*3 and
// i*4, ten characters each. `afterEachRow` runs once after each row is appended.
base::Value generateRows(int count, const std::function<void()>& afterEachRow = {});

// What MAIN hands to the kit for the window, the grid (filled from `rows`) and the button.
kit::WindowSettings mainWindow();
kit::GridSettings mainGrid(base::Value rows);
kit::ButtonSettings mainButton(std::function<void()> action);

// MAIN's definition steps: the Window-template name, the window, the grid with its colours, the
// button, the end of the definition and the centring. The window stays hidden.
void defineMainWindow(base::Value rows, std::function<void()> action);

// The export's fixed sequence on `excel`, with the ranges and the formula row computed from the
// number of rows and of headers.
void exportSequence(texcel::TEXCEL& excel, const base::Value& rows);

// The button's action. A press at a pump point of a running export runs a whole export inside
// it, one level deeper on the window thread's stack and with a spreadsheet application of its
// own. Nothing needs more than a few levels, and nothing else bounds them but the user's
// presses: a press while maxDepth exports are running is ignored, so that the stack is never
// exhausted. The count lives here, in the object that MAIN keeps for the whole run.
class ExportAction {
public:
    static constexpr int maxDepth = 16;

    ExportAction() = default;
    ExportAction(const ExportAction&) = delete;
    ExportAction& operator=(const ExportAction&) = delete;

    void press();
    int depth() const { return depth_; }

private:
    int depth_ = 0;
};

// MAIN's steps up to the activation: the rows with a pump after each, then the window, whose
// button presses `action`.
void prepareMain(ExportAction& action);

// The program's first function: prepareMain, then the activation and the message loop, which
// never ends; the program ends when its window is closed.
[[noreturn]] void MAIN();

}  // namespace app
