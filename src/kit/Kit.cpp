/*
 * The window kit's implementation: one process-wide State holds the defined windows, each owning
 * its controls, plus the template name, the window under definition and whether any activation has
 * happened. DEFINEWINDOW registers a class named after the window and creates it hidden, handing
 * the Window object to the system so that procedure can find it again for every later message.
 * DEFINEGRID and DEFINEBUTTON add controls to the named window or to the one under definition, and
 * ENDWINDOW closes that definition. SETPROPERTY and GETPROPERTY lower-case the property name and
 * dispatch to the control's virtual methods, while WM_COMMAND reaches a control's notified by
 * matching its handle. ACTIVATEWINDOW requires the definition to be closed and the main window to
 * be in the first call, then runs the loop until the program ends.
 */
#include "kit/Kit.h"

#include "kit/ErrorReport.h"
#include "kit/Handle.h"
#include "kit/Internals.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace kit {

namespace {

// Byte by byte through unsigned char, so negative chars never reach tolower; this is what makes
// "FontColor" and "fontcolor" the same property.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A value of the wrong kind, or a row number outside the grid's rows.
[[noreturn]] void kitError(int genCode, int subCode, const char* description,
                           const std::string& operation) {
    // The kit's codes go through base::raise, so the handler installed by installErrorHandler
    // decides the end; for these codes, which are not a division by zero, that end is the report.
    base::raise({.subsystem = "KIT",
                 .genCode = genCode,
                 .subCode = subCode,
                 .description = description,
                 .operation = operation});
}

[[noreturn]] void argumentError(const std::string& operation) {
    // Wrong kind of value: for example, a colour that is not a list of three numbers, or a grid
    // row that is not a list of texts.
    kitError(base::ErrorCodes::Arg, 1, "Argument error", operation);
}

[[noreturn]] void boundError(const std::string& operation) {
    // A row number outside 1..itemCount.
    kitError(base::ErrorCodes::Bound, 2, "Bound error", operation);
}

// The failures of the system's window functions have their own box, not the error report.
[[noreturn]] void windowFailure(const char* text) {
    // No owner window and no log entry: the message shows, then the program ends with exit code 1.
    MessageBoxA(nullptr, text, "Error!", MB_ICONWARNING | MB_OK | MB_SYSTEMMODAL);
    endProgram(1);
}

// {red, green, blue}, each taken into 0..255.
COLORREF colourOf(const base::Value& v, const std::string& property) {
    // Exactly three parts: {255, 0} is an argument error.
    if (!v.isList() || v.size() != 3) argumentError(property);
    int c[3];
    for (int i = 0; i < 3; ++i) {
        const base::Value& part = (*v.list())[i];
        if (!part.isNumber()) argumentError(property);
        // Clamped before truncation: 300 gives 255, -5 gives 0 and 127.9 gives 127.
        c[i] = static_cast<int>(std::clamp(part.asDouble(), 0.0, 255.0));
    }
    return RGB(c[0], c[1], c[2]);
}

FontHandle makeFont(const FontSettings& f) {
    // The screen's vertical dots per inch; the DC is released before the font is made, so it is
    // never held.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The height is negative, so the size is the character height; width 0 lets the system choose
    // the width for that height.
    return FontHandle(CreateFontA(detail::fontHeight(f.size, dpi), 0, 0, 0,
                                  f.bold ? FW_BOLD : FW_NORMAL, f.italic, f.underline, f.strikeOut,
                                  DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, f.name.c_str()));
}

// Holds the name, the borrowed HWND and an optional owned font, which stays alive as long as the
// Control because WM_SETFONT does not give the font to the control.
class Control {
public:
    Control(std::string name, HWND hwnd, FontHandle font)
        : name_(std::move(name)), hwnd_(hwnd), font_(std::move(font)) {
        // An empty handle sends nothing, so the control keeps its own default font; FALSE skips
        // the repaint while the control is still being built.
        if (font_) SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }
    // Not owned: a control goes with its window.
    HWND hwnd() const { return hwnd_; }

    // Property names arrive in lower case.
    virtual void setProperty(const std::string& property, const base::Value& value) = 0;
    // Only "item" uses the argument.
    virtual base::Value getProperty(const std::string& property, const base::Value& argument) = 0;
    // Receives HIWORD of WM_COMMAND's wParam; the default ignores every code.
    virtual void notified(WORD /*code*/) {}

protected:
    // Never returns, so a caller's code after it never runs.
    [[noreturn]] void unknownProperty(const std::string& property) const {
        reportAndEnd("Property " + property + " of control " + name_ +
                     " is not defined. Program Terminated");
    }

    // Invalidates, erases and paints at once, so a new colour shows before SETPROPERTY returns.
    void redraw() const { RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

private:
    std::string name_;
    HWND hwnd_;
    FontHandle font_;
};

// A report-mode list view; columns_ is the header count at definition and is how many texts "item"
// reads back.
class Grid : public Control {
public:
    Grid(std::string name, HWND hwnd, FontHandle font, int columns)
        : Control(std::move(name), hwnd, std::move(font)), columns_(columns) {}

    void setProperty(const std::string& property, const base::Value& value) override {
        if (property == "fontcolor") {
            SendMessageA(hwnd(), LVM_SETTEXTCOLOR, 0, colourOf(value, property));
        } else if (property == "backcolor") {
            // The control's background and the text cells' background take the same colour, so
            // texts don't keep the old one.
            COLORREF c = colourOf(value, property);
            SendMessageA(hwnd(), LVM_SETBKCOLOR, 0, c);
            SendMessageA(hwnd(), LVM_SETTEXTBKCOLOR, 0, c);
        } else {
            unknownProperty(property);
        }
        // Reached only for the known properties.
        redraw();
    }

    base::Value getProperty(const std::string& property, const base::Value& argument) override {
        if (property == "itemcount") return base::Value(itemCount());
        if (property != "item") unknownProperty(property);
        if (!argument.isNumber()) argumentError(property);
        double n = argument.asDouble();
        // Checked before truncation: with 3 rows, 2.7 passes and gives row index 1 (the second
        // row), while 0.5 fails.
        if (n < 1 || n > itemCount()) boundError(property);
        int row = static_cast<int>(n) - 1;
        base::List texts;
        // Column 0 is the item's own text, the rest are its subitems.
        for (int column = 0; column < columns_; ++column) texts.emplace_back(cellText(row, column));
        return base::Value::makeList(std::move(texts));
    }

    int itemCount() const { return static_cast<int>(SendMessageA(hwnd(), LVM_GETITEMCOUNT, 0, 0)); }

    void addColumn(int index, const std::string& header, int width) {
        LVCOLUMNA c{};
        // LVCF_SUBITEM ties column i to subitem i, which is where appendRow writes cell i.
        c.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = width;
        // The cast only fits the non-const field.
        c.pszText = const_cast<char*>(header.c_str());
        c.iSubItem = index;
        SendMessageA(hwnd(), LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&c));
    }

    // Requires at least one cell, all texts; DEFINEGRID checks both before calling.
    void appendRow(const base::List& cells) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        // Inserting at the current count puts the row at the end.
        item.iItem = itemCount();
        item.pszText = const_cast<char*>(cells[0].text().c_str());
        // The subitems use the index the control reports for the new row, not item.iItem.
        int row = static_cast<int>(SendMessageA(hwnd(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        for (std::size_t i = 1; i < cells.size(); ++i) {
            LVITEMA sub{};
            sub.iSubItem = static_cast<int>(i);
            sub.pszText = const_cast<char*>(cells[i].text().c_str());
            // The row goes in wParam, the subitem in the structure.
            SendMessageA(hwnd(), LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
        }
    }

private:
    // The whole text, however long: the buffer grows until the text fits with room to spare.
    std::string cellText(int row, int column) const {
        std::string buffer(1024, '\0');
        for (;;) {
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = buffer.data();
            item.cchTextMax = static_cast<int>(buffer.size());
            // The count of characters copied, without the terminator.
            auto n = static_cast<std::size_t>(
                SendMessageA(hwnd(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item)));
            // A cut text fills size - 1 characters, so n + 1 equals the size: a 1500-character
            // text in 1024 gives 1023 and the buffer doubles; in 2048, 1501 < 2048 and the text is
            // cut to 1500.
            if (n + 1 < buffer.size()) {
                buffer.resize(n);
                return buffer;
            }
            // Doubles and clears.
            buffer.assign(buffer.size() * 2, '\0');
        }
    }

    int columns_;
};

// A push button whose action_ runs on each BN_CLICKED.
class Button : public Control {
public:
    Button(std::string name, HWND hwnd, FontHandle font, std::function<void()> action)
        : Control(std::move(name), hwnd, std::move(font)), action_(std::move(action)) {}

    void setProperty(const std::string& property, const base::Value& value) override {
        // Taken and checked, then nothing: a standard push button draws its text in the
        // system's colour, so the colour has nothing to change.
        if (property != "fontcolor") unknownProperty(property);
        // The result is dropped, but a malformed value still ends in an argument error.
        colourOf(value, property);
        redraw();
    }

    base::Value getProperty(const std::string& property, const base::Value&) override {
        // A button has no readable property: every name ends in the report.
        unknownProperty(property);
    }

    void notified(WORD code) override {
        // A copy: the action may run a pump in which a nested click runs it again.
        if (code == BN_CLICKED && action_) {
            auto action = action_;
            action();
        }
    }

private:
    std::function<void()> action_;
};

// Owns its top-level HWND (destroyed by the handle), its controls, its font settings and the child
// that last had the focus.
class Window {
public:
    Window(std::string name, bool main, FontSettings font)
        : name_(std::move(name)), main_(main), font_(std::move(font)) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() {
        // The handle's end sends messages that must no longer reach this object.
        if (hwnd_) SetWindowLongPtrA(hwnd_.get(), GWLP_USERDATA, 0);
    }

    const std::string& name() const { return name_; }
    bool isMain() const { return main_; }
    HWND hwnd() const { return hwnd_.get(); }
    const FontSettings& font() const { return font_; }
    // Messages arrive during CreateWindowExA before this, which is why handle works on its hwnd
    // parameter, not on hwnd_.
    void adopt(HWND hwnd) { hwnd_.reset(hwnd); }

    // One id per control within the window, from 100 upward.
    int nextControlId() { return nextId_++; }
    void add(std::unique_ptr<Control> c) { controls_.push_back(std::move(c)); }
    // First match wins when two controls share a name; the match is case-sensitive.
    Control* control(const std::string& name) const {
        for (const auto& c : controls_)
            if (c->name() == name) return c.get();
        return nullptr;
    }

    // The first control in tab order that takes the focus, unless the focus is on one already.
    void focusFirstControl() const {
        // A focus already on one of this window's children is left where it is.
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd(), focus)) return;
        for (const auto& c : controls_) {
            LONG_PTR style = GetWindowLongPtrA(c->hwnd(), GWL_STYLE);
            // Only a visible, enabled control with a tab stop takes the focus.
            if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
                SetFocus(c->hwnd());
                return;
            }
        }
    }

    // Static, since a window class takes a plain function; the object comes from GWLP_USERDATA.
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

private:
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    std::string name_;
    bool main_;
    FontSettings font_;
    WindowHandle hwnd_;
    std::vector<std::unique_ptr<Control>> controls_;
    // Set when the window is deactivated and used when it is activated again.
    HWND lastFocus_ = nullptr;
    // Ids below 100 stay free.
    int nextId_ = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send
};

// One per process; windows owns every Window and underDefinition borrows one of them.
struct State {
    std::vector<std::unique_ptr<Window>> windows;
    std::string templateName;
    Window* underDefinition = nullptr;
    bool activated = false;
};

State& state() {
    // Built on the first call, so no State exists before initialization runs.
    static State s;
    return s;
}

// Exact, case-sensitive name, first match.
Window* findWindow(const std::string& name) {
    for (const auto& w : state().windows)
        if (w->name() == name) return w.get();
    return nullptr;
}

Window& windowNamed(const std::string& name) {
    Window* w = findWindow(name);
    if (!w) reportAndEnd("Window " + name + " is not defined. Program Terminated");
    return *w;
}

Control& controlNamed(const std::string& window, const std::string& control) {
    Control* c = windowNamed(window).control(control);
    if (!c) reportAndEnd("Control " + control + " Of " + window + " is not defined. Program Terminated");
    return *c;
}

// The window a control goes into: the one named, or the one under definition.
Window& parentFor(const std::string& window, const char* what) {
    // A named window takes the control even while another definition is open.
    if (!window.empty()) return windowNamed(window);
    if (!state().underDefinition)
        reportAndEnd(std::string(what) + ": no DEFINE WINDOW structure is open. Program Terminated");
    return *state().underDefinition;
}

const FontSettings& fontFor(const FontSettings& own, const Window& w) {
    // An empty face name takes the window's font; if that is empty too, fontOrNone gives no font.
    return own.name.empty() ? w.font() : own;
}

FontHandle fontOrNone(const FontSettings& f) { return f.name.empty() ? FontHandle() : makeFont(f); }

LRESULT CALLBACK Window::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_NCCREATE carries the Window* that DEFINEWINDOW passed as the create parameter; stored
    // here, every later message finds the object.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Null before WM_NCCREATE and after the Window's destructor: the default handling applies.
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    // Nothing may unwind through the system's frames that called us.
    try {
        return self->handle(hwnd, msg, wp, lp);
    } catch (const std::exception& e) {
        // reportAndEnd never returns, so no value is needed on these paths.
        reportAndEnd(errorMessage(
            {.subsystem = "KIT", .description = e.what(), .operation = "window procedure"}));
    } catch (...) {
        reportAndEnd("Error KIT/???  Unknown failure: window procedure");
    }
}

LRESULT Window::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            // A control's notification carries its handle in lParam; menu commands, accelerators
            // and the dialog keys' IDOK and IDCANCEL carry 0 and fall through to DefWindowProcA.
            if (lp != 0)
                for (const auto& c : controls_)
                    if (c->hwnd() == reinterpret_cast<HWND>(lp)) {
                        c->notified(HIWORD(wp));
                        return 0;
                    }
            break;
        case WM_ACTIVATE:
            // Back from another program, the focus returns to the control that had it.
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) lastFocus_ = focus;
            } else if (lastFocus_ && IsWindow(lastFocus_) && !HIWORD(wp)) {
                SetFocus(lastFocus_);
                // Returning 0 keeps DefWindowProcA from putting the focus on the window itself.
                return 0;
            }
            break;
        case WM_CLOSE:
            // The keyboard state as it stood for this message.
            if (GetKeyState(VK_ESCAPE) < 0) return 0;
            // The other windows are released with the process, not one by one.
            if (main_) endProgram(0);
            {
                auto& ws = state().windows;
                auto it = std::find_if(ws.begin(), ws.end(), [&](auto& w) { return w.get() == this; });
                if (it != ws.end()) {
                    // Moved out before the erase, so the Window outlives its removal from the
                    // list.
                    auto self = std::move(*it);
                    ws.erase(it);
                    // Otherwise a later control definition would reach a destroyed window.
                    if (state().underDefinition == self.get()) state().underDefinition = nullptr;
                }  // `self` ends here and destroys the window: no member is touched after it
            }
            // 0 keeps DefWindowProcA from calling DestroyWindow; the handle already did.
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace detail {

Point centredOrigin(int screenWidth, int screenHeight, int width, int height) {
    // A 1920x1080 screen and an 800x600 window give (560, 240); a 2000-wide window gives x = -40.
    return {(screenWidth - width) / 2, (screenHeight - height) / 2};
}

// Multiplication before division: 10 points at 96 dpi give 960 / 72 = 13, so -13; 9 points at 120
// dpi give -15.
int fontHeight(int pointSize, int dotsPerInch) { return -(pointSize * dotsPerInch / 72); }

DWORD windowStyle(const WindowSettings& s) {
    // Without WS_VISIBLE the window stays hidden until showWindows; each "no" setting leaves out
    // its part.
    DWORD style = WS_POPUP;
    if (!s.noCaption) style |= WS_CAPTION;
    if (!s.noSysMenu) style |= WS_SYSMENU;
    if (!s.noSize) style |= WS_THICKFRAME;
    if (!s.noMinimize) style |= WS_MINIMIZEBOX;
    if (!s.noMaximize) style |= WS_MAXIMIZEBOX;
    return style;
}

DWORD windowExStyle(const WindowSettings& s) { return s.topmost ? WS_EX_TOPMOST : 0; }

DWORD gridStyle(const GridSettings& s) {
    // LVS_SHOWSELALWAYS keeps the selection visible when the grid loses the focus.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
    if (!s.multiSelect) style |= LVS_SINGLESEL;
    if (!s.showHeaders) style |= LVS_NOCOLUMNHEADER;
    return style;
}

DWORD gridListViewExStyle(const GridSettings& s) {
    // Whole-row selection and header dragging are fixed; only the grid lines depend on a setting.
    DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP;
    if (!s.noLines) ex |= LVS_EX_GRIDLINES;
    return ex;
}

DWORD buttonStyle(const ButtonSettings& s) {
    // defaultButton picks the button's kind; BS_FLAT and the visibility and tab stop follow their
    // settings.
    DWORD style = WS_CHILD | BS_NOTIFY | (s.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (!s.invisible) style |= WS_VISIBLE;
    if (!s.noTabStop) style |= WS_TABSTOP;
    if (s.flat) style |= BS_FLAT;
    return style;
}

void showWindows(const std::vector<std::string>& names) {
    State& st = state();
    // A definition still open at activation ends the program.
    if (st.underDefinition)
        reportAndEnd("ACTIVATE WINDOW: DEFINE WINDOW Structure is not closed. Program terminated");
    std::vector<Window*> windows;
    bool mainAmong = false;
    for (const auto& n : names) {
        // Every name is checked before any window shows, so an unknown name ends the program with
        // nothing shown.
        Window& w = windowNamed(n);
        windows.push_back(&w);
        mainAmong = mainAmong || w.isMain();
    }
    // Only the first activation must include the main window; later ones may name any windows.
    if (!st.activated && !mainAmong)
        reportAndEnd("ACTIVATE WINDOW: Main Window Must be Activated In First ACTIVATE WINDOW "
                     "Command. Program terminated");
    st.activated = true;
    for (Window* w : windows) {
        ShowWindow(w->hwnd(), SW_SHOW);
        w->focusFirstControl();
    }
}

void routeMessage(MSG& msg) {
    HWND active = GetActiveWindow();
    // IsDialogMessageA handles Tab, arrows, Enter and Escape for the active window; a message it
    // takes is neither translated nor dispatched.
    if (active && IsDialogMessageA(active, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

HWND windowHandle(const std::string& window) {
    Window* w = findWindow(window);
    // Null for an unknown name instead of the report, unlike windowNamed.
    return w ? w->hwnd() : nullptr;
}

HWND controlHandle(const std::string& window, const std::string& control) {
    Window* w = findWindow(window);
    Control* c = w ? w->control(control) : nullptr;
    return c ? c->hwnd() : nullptr;
}

}  // namespace detail

void installErrorHandler() { base::setErrorHandler(handleRuntimeError); }

void initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    // Only for what computing the path does; the result is discarded.
    errorLogPath();
}

// Kept for every later unnamed window, not only the next.
void SETWINDOWTEMPLATE(const std::string& name) { state().templateName = name; }

void DEFINEWINDOW(const WindowSettings& s) {
    State& st = state();
    if (s.main)
        for (const auto& w : st.windows)
            if (w->isMain()) reportAndEnd("Main Window Already Defined. Program Terminated");
    std::string name = s.name.empty() ? st.templateName : s.name;
    if (name.empty()) reportAndEnd("DEFINE WINDOW: the window has no name. Program Terminated");

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = Window::procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one, the form a class brush takes.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name.c_str();
    // The class name is the window name, so a second window with the same name fails to register
    // and ends in the failure box.
    if (!RegisterClassA(&wc)) windowFailure("Window Registration Failed!");

    auto window = std::make_unique<Window>(name, s.main, s.font);
    // window.get() is the create parameter that procedure stores at WM_NCCREATE.
    HWND hwnd = CreateWindowExA(detail::windowExStyle(s), name.c_str(), s.caption.c_str(),
                                detail::windowStyle(s), s.left, s.top, s.width, s.height, nullptr,
                                nullptr, instance, window.get());
    if (!hwnd) windowFailure("Window Creation Failed!");
    window->adopt(hwnd);
    // Replaces any window still under definition without a check.
    st.underDefinition = window.get();
    st.windows.push_back(std::move(window));
}

void DEFINEGRID(const GridSettings& s) {
    Window& parent = parentFor(s.window, "DEFINE GRID");
    if (s.headers.size() != s.widths.size())
        reportAndEnd("Browse/Grid: FIELDS/HEADERS/WIDTHS array size mismatch. Program Terminated");
    const base::ListRef noRows = std::make_shared<base::List>();
    // Items that are not a list mean no rows.
    const base::ListRef& rows = s.items.isList() ? s.items.list() : noRows;
    auto rowOf = [&](const base::Value& row) -> const base::List& {
        if (!row.isList()) argumentError("DEFINE GRID");
        return *row.list();
    };
    // The first row's length is checked before the grid exists; every row is checked again while
    // it is added.
    if (!rows->empty() && rowOf(rows->front()).size() != s.headers.size())
        reportAndEnd("Grid: ITEMS length mismatch. Program Terminated");

    HWND hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", detail::gridStyle(s), s.left,
                                s.top, s.width, s.height, parent.hwnd(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.nextControlId())),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) windowFailure("Window Creation Failed!");
    // The grid redraws nothing until it is complete: with redrawing on, every column, the font,
    // the extended style and every row cost a relayout and a scroll-bar update, which makes
    // most of the program's start. What it shows once redrawing is back on is the same.
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageA(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, detail::gridListViewExStyle(s));

    auto grid = std::make_unique<Grid>(s.name, hwnd, fontOrNone(fontFor(s.font, parent)),
                                       static_cast<int>(s.headers.size()));
    Grid& g = *grid;
    // Owned by the window before any row is added.
    parent.add(std::move(grid));
    for (std::size_t i = 0; i < s.headers.size(); ++i)
        g.addColumn(static_cast<int>(i), s.headers[i], s.widths[i]);
    for (const auto& row : *rows) {
        const base::List& cells = rowOf(row);
        if (cells.size() != s.headers.size())
            reportAndEnd("Grid.AddItem: Item size mismatch. Program Terminated");
        for (const auto& cell : cells)
            if (!cell.isText()) argumentError("DEFINE GRID");
        // Empty only when there are no headers.
        if (!cells.empty()) g.appendRow(cells);
    }
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
}

void DEFINEBUTTON(const ButtonSettings& s) {
    Window& parent = parentFor(s.window, "DEFINE BUTTON");
    HWND hwnd = CreateWindowExA(0, "button", s.caption.c_str(), detail::buttonStyle(s), s.left,
                                s.top, s.width, s.height, parent.hwnd(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.nextControlId())),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) windowFailure("Window Creation Failed!");
    // Added after creation, so long captions wrap.
    SetWindowLongPtrA(hwnd, GWL_STYLE, GetWindowLongPtrA(hwnd, GWL_STYLE) | BS_MULTILINE);
    parent.add(std::make_unique<Button>(s.name, hwnd, fontOrNone(fontFor(s.font, parent)), s.action));
}

// No effect when no definition is open.
void ENDWINDOW() { state().underDefinition = nullptr; }

void SETPROPERTY(const std::string& window, const std::string& control, const std::string& property,
                 const base::Value& value) {
    controlNamed(window, control).setProperty(lower(property), value);
}

base::Value GETPROPERTY(const std::string& window, const std::string& control,
                        const std::string& property, const base::Value& argument) {
    return controlNamed(window, control).getProperty(lower(property), argument);
}

void DOMETHOD(const std::string& window, const std::string& method) {
    Window& w = windowNamed(window);
    // Only "center", in any case.
    if (lower(method) != "center")
        reportAndEnd("Method " + method + " of window " + window + " is not defined. Program Terminated");
    RECT r;
    // The outer rectangle in screen coordinates, so the size includes the frame.
    GetWindowRect(w.hwnd(), &r);
    auto at = detail::centredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                    r.right - r.left, r.bottom - r.top);
    // SWP_NOSIZE makes the 0, 0 size ignored.
    SetWindowPos(w.hwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ACTIVATEWINDOW(const std::vector<std::string>& windows) {
    detail::showWindows(windows);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) detail::routeMessage(msg);
    // WM_QUIT's wParam becomes the exit code; any other end gives 1.
    endProgram(msg.message == WM_QUIT ? static_cast<unsigned>(msg.wParam) : 1u);
}

void MSGBOX(const std::string& text) {
    // The empty title leaves the caption blank.
    MessageBoxA(GetActiveWindow(), text.c_str(), "", MB_OK | MB_SYSTEMMODAL);
}

}  // namespace kit
