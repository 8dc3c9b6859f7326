#pragma once
// The application's window while it is visible: the active sheet's cells as text in a grid
// with column letters and row numbers, titled with the workbook's name. It reads the sheet
// when it draws, so a sheet of 100,000 rows costs only the rows on screen.

#include "model/Locale.h"
#include "server/Com.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace server {

struct WorkbookState;

class SheetWindow {
public:
    // `closed` runs when the user closes the window, from inside its procedure.
    explicit SheetWindow(std::function<void()> closed);
    ~SheetWindow();
    SheetWindow(const SheetWindow&) = delete;
    SheetWindow& operator=(const SheetWindow&) = delete;

    // Makes the window, hidden, if it is not made yet: the cost of making it is then paid
    // before it is first shown.
    void prepare();
    // Shows the window with this workbook (none: an empty window), redrawing what changed.
    void show(std::shared_ptr<WorkbookState> book);
    void hide();
    bool shown() const;

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void create();
    void layOutColumns();

    std::function<void()> closed_;
    Window frame_;
    HWND grid_ = nullptr;  // a child of frame_, destroyed with it
    std::shared_ptr<WorkbookState> book_;
    std::uint64_t shownVersion_ = ~0ull;
    std::string shownTitle_;
    int columns_ = 0;
    sheet::Locale locale_;  // the screen's, read once when the window is made
    char cellText_[1024] = {};
};

}  // namespace server
