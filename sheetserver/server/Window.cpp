/*
 * Builds a top-level window holding a virtual list view that shows a workbook's sheet as text.
 * show() makes the window on first use through prepare and create. When the workbook object or the
 * sheet's version changes, it rebuilds the columns and resets the row count. The list view holds
 * no text: for each visible cell it asks through LVN_GETDISPINFOA, and handle answers by reading
 * that one cell and formatting it with the locale read at creation. The static procedure finds the
 * object through GWLP_USERDATA. Closing only hides the window and runs the closed callback.
 */
#include "server/Window.h"

#include "model/Display.h"
#include "server/Dispatch.h"
#include "server/Measure.h"
#include "server/Objects.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace server {

namespace {

const char kClassName[] = "SheetServerWindow";
constexpr int kGridId = 1;

}  // namespace

SheetWindow::SheetWindow(std::function<void()> closed) : closed_(std::move(closed)) {}

SheetWindow::~SheetWindow() {
    // Destroyed while this object is whole: the procedure still runs on it.
    frame_.reset();
}

void SheetWindow::create() {
    // The list view class must be initialised before WC_LISTVIEWA can be created below.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Registers the class only once per process, so a second SheetWindow reuses it.
    if (!GetClassInfoExA(GetModuleHandleA(nullptr), kClassName, &wc)) {
        wc = WNDCLASSEXA{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &SheetWindow::procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClassName;
        RegisterClassExA(&wc);
    }
    locale_ = screenLocale();
    // Passing this as the creation parameter lets procedure attach the object at WM_NCCREATE.
    // Without WS_VISIBLE the window starts hidden.
    HWND hwnd = CreateWindowExA(0, kClassName, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 800, 600, nullptr, nullptr,
                                GetModuleHandleA(nullptr), this);
    frame_.reset(hwnd);
    // If creation failed, frame_ stays empty, so the next prepare tries again and show returns
    // early.
    if (!hwnd) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // LVS_OWNERDATA keeps no items: every cell's text is asked for when drawn, which is why only
    // the rows on screen cost anything.
    grid_ = CreateWindowExA(0, WC_LISTVIEWA, "",
                            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                            0, 0, rc.right, rc.bottom, hwnd,
                            reinterpret_cast<HMENU>(INT_PTR(kGridId)), GetModuleHandleA(nullptr),
                            nullptr);
    if (grid_)
        SendMessageA(grid_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
}

void SheetWindow::prepare() {
    if (!frame_) create();
}

bool SheetWindow::shown() const { return frame_ && IsWindowVisible(frame_.get()); }

void SheetWindow::show(std::shared_ptr<WorkbookState> book) {
    prepare();
    if (!frame_) return;
    // A different workbook object forces a relayout even when its version equals the shown one.
    bool changed = book != book_;
    book_ = std::move(book);
    std::string title = book_ ? book_->name : "Sheet Server";
    if (title != shownTitle_) {
        SetWindowTextA(frame_.get(), title.c_str());
        shownTitle_ = title;
    }
    // shownVersion_ starts at ~0, so the first show always lays out.
    std::uint64_t version = book_ ? book_->sheet->version() : 0;
    if (changed || version != shownVersion_) {
        shownVersion_ = version;
        layOutColumns();
        // At least 100 rows: lastRow 3 gives 100, lastRow 5000 gives 5000. With no workbook there
        // are no rows.
        int rows = book_ ? std::max(book_->sheet->lastRow(), 100) : 0;
        // The flags keep the scroll position and skip the full repaint, and InvalidateRect then
        // redraws the rows on screen.
        SendMessageA(grid_, LVM_SETITEMCOUNT, WPARAM(rows), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
        InvalidateRect(grid_, nullptr, FALSE);
    }
    // A window that is already visible, even minimised, is left as it is.
    if (!IsWindowVisible(frame_.get())) ShowWindow(frame_.get(), SW_SHOWNORMAL);
}

void SheetWindow::hide() {
    if (frame_) ShowWindow(frame_.get(), SW_HIDE);
}

void SheetWindow::layOutColumns() {
    if (!grid_) return;
    // Row-number column plus 10 to 256 sheet columns: lastColumn 3 gives 11, lastColumn 300 gives
    // 257.
    int wanted = book_ ? std::clamp(book_->sheet->lastColumn(), 10, 256) + 1 : 1;
    // Surplus columns are deleted from the end, so columns_ stays equal to the grid's count.
    while (columns_ > wanted)
        SendMessageA(grid_, LVM_DELETECOLUMN, WPARAM(--columns_), 0);
    for (int c = 0; c < wanted; ++c) {
        std::string heading = c == 0 ? "" : sheet::columnLetters(c);
        int width = 40;
        // Width in characters times 7 pixels plus 5: 8.43 gives lround(64.01) = 64.
        if (c > 0 && book_) width = int(std::lround(book_->sheet->columnWidth(c) * 7 + 5));
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.fmt = c == 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.cx = width;
        col.pszText = heading.data();
        // Existing columns are changed in place and only missing ones are inserted.
        if (c < columns_) SendMessageA(grid_, LVM_SETCOLUMNA, WPARAM(c), LPARAM(&col));
        else SendMessageA(grid_, LVM_INSERTCOLUMNA, WPARAM(c), LPARAM(&col));
    }
    columns_ = wanted;
}

LRESULT CALLBACK SheetWindow::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages sent before WM_NCCREATE find no object and go to DefWindowProcA.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<SheetWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<SheetWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Cleared so that no later message reaches a destroyed object, while this last message is
    // still handled with self already read.
    if (msg == WM_NCDESTROY) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    try {
        return self->handle(hwnd, msg, wp, lp);
    } catch (...) {
        // Nothing may unwind through the system's frames; a cell that cannot be drawn is blank.
        return 0;
    }
}

LRESULT SheetWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        if (grid_) MoveWindow(grid_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_CLOSE:
        // The user ends their hold on the application; the window goes with it.
        ShowWindow(hwnd, SW_HIDE);
        if (closed_) closed_();
        return 0;
    case WM_NOTIFY: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(lp);
        // Only text requests from the grid are answered. Every other notification returns 0.
        if (info->hdr.idFrom == kGridId && info->hdr.code == LVN_GETDISPINFOA &&
            (info->item.mask & LVIF_TEXT)) {
            // List items count from 0 and sheet rows from 1. Subitem 0 is the row-number column,
            // so subitem c is sheet column c.
            int row = info->item.iItem + 1, col = info->item.iSubItem;
            std::string text;
            if (col == 0) {
                text = std::to_string(row);
            } else if (book_) {
                // A one-cell area. If nothing is visited, the text stays empty.
                book_->sheet->forEachCellIn({row, col, row, col}, [&](const sheet::CellOut& cell) {
                    text = sheet::displayCell(cell, locale_);
                });
            }
            // The text goes into a member buffer because the list view reads it after this handler
            // returns. It is cut at 1023 bytes.
            std::size_t n = std::min(text.size(), sizeof cellText_ - 1);
            std::memcpy(cellText_, text.data(), n);
            cellText_[n] = '\0';
            info->item.pszText = cellText_;
        }
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace server
