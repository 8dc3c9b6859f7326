// The kit in the test process: the pure pieces, then the program's window defined with its own
// settings and read back through the system.

#include "kit/ErrorReport.h"
#include "kit/Internals.h"
#include "kit/Kit.h"

#include "BoxWatcher.h"
#include "DemoWindow.h"
#include "Input.h"
#include "ThrowingHandler.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <future>

using base::Value;
using kit::detail::Point;

namespace {

// The expected origin is (screen − window) / 2 on each axis with C++ integer division, for a 620 ×
// 379 window. At 1024 × 768 this gives 404 / 2 = 202 and 389 / 2 = 194.5, which becomes 194. At
// 501 × 300, −79 / 2 gives −39.
TEST(Centring, HalvesOfTheDifferenceTruncatedTowardZero) {
    struct Case {
        int screenWidth, screenHeight;
        Point expected;
    };
    const Case cases[] = {
        {1024, 768, {202, 194}},
        {1920, 1080, {650, 350}},
        {800, 600, {90, 110}},
        {1366, 768, {373, 194}},
        // Larger than the screen: negative, and -59.5 truncates to -59, not -60.
        {501, 300, {-59, -39}},
        {620, 379, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::detail::centredOrigin(c.screenWidth, c.screenHeight, 620, 379), c.expected)
            << c.screenWidth << " x " << c.screenHeight;
}

// The expected height is −(points × dpi / 72) with integer division. The negative sign asks GDI
// for the character height, not the cell height.
TEST(Fonts, CharacterHeightIsPointsAtTheScreensResolutionWithTheFractionDropped) {
    EXPECT_EQ(kit::detail::fontHeight(10, 96), -13);   // 13.33
    EXPECT_EQ(kit::detail::fontHeight(10, 120), -16);  // 16.67
    EXPECT_EQ(kit::detail::fontHeight(10, 72), -10);
}

// Default settings give the full framed popup and no extended style. noMaximize and noSize
// together drop the sizing frame and the maximise box, and topmost adds WS_EX_TOPMOST. For the
// button, the three flags together remove WS_TABSTOP and WS_VISIBLE and add BS_DEFPUSHBUTTON.
TEST(Styles, SettingsOffGiveTheFullWindowAndEachFlagRemovesItsPart) {
    kit::WindowSettings w;
    EXPECT_EQ(kit::detail::windowStyle(w),
              DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_EQ(kit::detail::windowExStyle(w), 0u);
    w.noMaximize = w.noSize = true;
    EXPECT_EQ(kit::detail::windowStyle(w), DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    w.topmost = true;
    EXPECT_EQ(kit::detail::windowExStyle(w), DWORD(WS_EX_TOPMOST));

    kit::ButtonSettings b;
    EXPECT_EQ(kit::detail::buttonStyle(b), DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY));
    b.noTabStop = b.invisible = true;
    b.defaultButton = true;
    EXPECT_EQ(kit::detail::buttonStyle(b), DWORD(WS_CHILD | BS_NOTIFY | BS_DEFPUSHBUTTON));
}

// Expected form: severity, subsystem/code, two spaces, the description, then ": " with the file
// name or, without one, the operation, then " (DOS Error n)" for a nonzero OS code. The second
// case shows that the file wins over the operation. Without both, the colon part is absent.
TEST(ErrorMessage, FormsOfTheMessage) {
    struct Case {
        base::RuntimeError e;
        const char* message;
    };
    auto error = [](base::Severity s, std::string sub, std::optional<int> code, std::string desc,
                    std::string file, std::string op, unsigned long os) {
        base::RuntimeError e;
        e.severity = s;
        e.subsystem = std::move(sub);
        e.subCode = code;
        e.description = std::move(desc);
        e.fileName = std::move(file);
        e.operation = std::move(op);
        e.osCode = os;
        return e;
    };
    using base::Severity;
    const Case cases[] = {
        {error(Severity::Error, "BASE", 1081, "Argument error", "", "+", 0),
         "Error BASE/1081  Argument error: +"},
        {error(Severity::Warning, "TERM", 2, "Open error", "c:\\a.txt", "FOPEN", 0),
         "Warning TERM/2  Open error: c:\\a.txt"},
        {error(Severity::Error, "", std::nullopt, "Lost", "", "X", 0), "Error ?\?\?/?\?\?  Lost: X"},
        {error(Severity::Error, "DBFNTX", 1001, "Create error", "c:\\x.dbf", "", 3),
         "Error DBFNTX/1001  Create error: c:\\x.dbf (DOS Error 3)"},
        {error(Severity::Error, "KIT", 0, "Nothing named", "", "", 0), "Error KIT/0  Nothing named"},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::errorMessage(c.e), c.message);
}

TEST(ErrorLog, EntryEscapesEveryTextThatGoesIntoIt) {
    // All five of &, <, >, " and ' become entities.
    EXPECT_EQ(kit::htmlEscape(R"(<b>&"x"'y'</b>)"), "&lt;b&gt;&amp;&quot;x&quot;&#39;y&#39;&lt;/b&gt;");
    // logEntry escapes the message and each call name but keeps its own <br> and <hr> tags. Each
    // of its lines ends in CR LF.
    std::string entry = kit::logEntry("2024-05-01", "10:11:12", "Error X/1  <script>: a&b",
                                      kit::callLines({{"INNER<i>", 7}, {"OUTER", 3}}));
    EXPECT_EQ(entry,
              "Date:2024-05-01  Time: 10:11:12<br>\r\n"
              "Error X/1  &lt;script&gt;: a&amp;b<br>\r\n"
              "Called from INNER&lt;i&gt;(7)<br>\r\n"
              "Called from OUTER(3)<br>\r\n"
              "<hr>\r\n");
}

// The program's window, defined once for the whole suite as the program defines it.
class DemoWindow : public testing::Test {
protected:
    // Runs once for every DemoWindow test, so all of them share one window; tests that change its
    // state put it back. The state before activation is captured here because showWindows changes
    // it.
    static void SetUpTestSuite() {
        kit::initialize();
        // The action reads onClick only when a click runs it. A test's later assignment therefore
        // takes effect without a new definition.
        kit_tests::defineDemo([] {
            if (onClick) onClick();
        });
        main = kit::detail::windowHandle("main");
        grid = kit::detail::controlHandle("main", "grid_1");
        button = kit::detail::controlHandle("main", "button_1");
        visibleBeforeActivation = IsWindowVisible(main);
        GetWindowRect(main, &rectBeforeActivation);
        kit::detail::showWindows({"main"});
        focusAfterActivation = GetFocus();
        selectedAfterActivation = int(SendMessageA(grid, LVM_GETSELECTEDCOUNT, 0, 0));
        // Lets the window handle the messages of its showing and first painting before any test
        // reads it.
        pump(std::chrono::milliseconds(200));
    }

    // Runs the message loop's routing for a while, or until done() holds.
    template <class Done>
    static bool pumpUntil(Done done, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        // done() is checked before each round, so a condition that already holds returns true
        // without pumping. False comes back only when the wait runs out. Each removed message goes
        // to kit::detail::routeMessage instead of being dispatched here.
        auto until = std::chrono::steady_clock::now() + wait;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) kit::detail::routeMessage(msg);
            // Keeps the loop from spinning while the queue is empty.
            Sleep(5);
        }
        return true;
    }
    static void pump(std::chrono::milliseconds wait) {
        // A condition that never holds makes pumpUntil run for the whole wait.
        pumpUntil([] { return false; }, wait);
    }

    // Maps the child's screen rectangle into its parent's client coordinates. The RECT's two
    // corners are passed as two POINTs, which is why the count is 2.
    static RECT clientRectOf(HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Press and release go through SendInput into the input queue like a real key, to whichever
    // window has the focus. Their messages are handled only when a pump runs.
    static void key(WORD vk) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = vk;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
    }

    // The lambdas capture a test's locals by reference. Clearing the action keeps a later click
    // from calling into a test that has ended.
    void TearDown() override { onClick = nullptr; }

    // Static, so SetUpTestSuite, the action's lambda and every test see the same values.
    static inline std::function<void()> onClick;
    static inline HWND main, grid, button, focusAfterActivation;
    static inline BOOL visibleBeforeActivation;
    static inline RECT rectBeforeActivation;
    static inline int selectedAfterActivation;
};

TEST_F(DemoWindow, ClassAndWindowStyles) {
    WNDCLASSA wc{};
    // The class was registered in this process by defineDemo, so it is found under the module's
    // own instance.
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "main", &wc));
    EXPECT_EQ(wc.style, UINT(CS_OWNDC));
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(testing_support::className(main), "main");
    EXPECT_EQ(testing_support::windowText(main), "Excel Demo");

    // The system adds WS_CLIPSIBLINGS to every top-level window and the window edge to framed ones.
    auto style = DWORD(GetWindowLongPtrA(main, GWL_STYLE)) & ~DWORD(WS_CLIPSIBLINGS | WS_VISIBLE);
    EXPECT_EQ(style, DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_EQ(DWORD(GetWindowLongPtrA(main, GWL_EXSTYLE)) & ~DWORD(WS_EX_WINDOWEDGE), 0u);
    EXPECT_EQ(GetParent(main), nullptr);
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);
    EXPECT_EQ(GetMenu(main), nullptr);

    EXPECT_EQ(testing_support::className(grid), "SysListView32");
    // The list view adds its scroll bars itself.
    EXPECT_EQ(DWORD(GetWindowLongPtrA(grid, GWL_STYLE)) & ~DWORD(WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL),
              DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
    // Compared without a mask, so any other extended style on the grid fails the test.
    EXPECT_EQ(DWORD(GetWindowLongPtrA(grid, GWL_EXSTYLE)), DWORD(WS_EX_CLIENTEDGE));
    EXPECT_EQ(DWORD(SendMessageA(grid, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)),
              DWORD(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));

    EXPECT_EQ(testing_support::className(button), "Button");
    EXPECT_EQ(testing_support::windowText(button), "Excel");
    EXPECT_EQ(DWORD(GetWindowLongPtrA(button, GWL_STYLE)) & ~DWORD(WS_CLIPSIBLINGS),
              DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY | BS_MULTILINE | BS_PUSHBUTTON));
    // The grid comes first in tab order.
    EXPECT_EQ(GetWindow(main, GW_CHILD), grid);
    EXPECT_EQ(GetWindow(grid, GW_HWNDNEXT), button);
}

// The expected height is −(10 × dpi / 72) with integer division: −13 at 96 dpi, −16 at 120.
TEST_F(DemoWindow, ControlFontsAreTenPointsAtTheScreensResolution) {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (HWND control : {grid, button}) {
        auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTA lf{};
        ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
        EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(lf.lfHeight, -(10 * dpi / 72));
        EXPECT_EQ(lf.lfWeight, FW_NORMAL);
        EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
    }
}

TEST_F(DemoWindow, HiddenUntilActivationThenCentredOnTheScreen) {
    EXPECT_FALSE(visibleBeforeActivation);
    // The harness's screen is 1024 x 768: centred before it was ever shown.
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // (1024 − 620) / 2 = 202 and (768 − 379) / 2 = 194, the centring formula tested above.
    EXPECT_EQ(rectBeforeActivation.left, 202);
    EXPECT_EQ(rectBeforeActivation.top, 194);
    EXPECT_EQ(rectBeforeActivation.right - rectBeforeActivation.left, 620);
    EXPECT_EQ(rectBeforeActivation.bottom - rectBeforeActivation.top, 379);
    RECT now;
    GetWindowRect(main, &now);
    // Activation left the rectangle unchanged, so the centring happened while the window was still
    // hidden.
    EXPECT_TRUE(EqualRect(&now, &rectBeforeActivation));
}

// The focus and selection count were captured in SetUpTestSuite right after showWindows, before
// any test moved them.
TEST_F(DemoWindow, ActivationShowsTheWindowWithTheFocusInTheGridAndNoRowSelected) {
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(focusAfterActivation, grid);
    EXPECT_EQ(selectedAfterActivation, 0);
}

// The rows go in while the grid does not redraw; once shown it has its scroll bar over all of
// them and draws the first rows' texts.
TEST_F(DemoWindow, ShownTheGridScrollsOverEveryRowAndDrawsTheFirst) {
    // A range from 0 to 499 covers the 500 generated rows. The page equals the visible row count,
    // and the position at 0 is the top.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(grid, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 499);
    EXPECT_EQ(int(si.nPage), int(SendMessageA(grid, LVM_GETCOUNTPERPAGE, 0, 0)));
    EXPECT_EQ(si.nPos, 0);

    // Forces a synchronous paint of the window and all its controls, so the pixels below are
    // current.
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int row : {0, 1}) {
        RECT label{};
        // LVM_GETITEMRECT reads the wanted part from the left member before filling the rectangle;
        // LVIR_LABEL asks for the label area.
        label.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageA(grid, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&label)));
        HDC dc = GetDC(grid);
        int dark = 0;
        // The grid draws black text on white, so any black pixel in a label area means that row's
        // text was drawn.
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x)
                if (GetPixel(dc, x, y) == RGB(0, 0, 0)) ++dark;
        ReleaseDC(grid, dc);
        EXPECT_GT(dark, 0) << "row " << row;
    }
}

// The grid is expected at 11,11, sized 590 × 286, and the button at 494,310, sized 100 × 28, in
// the client area in all three states. Neither moves nor stretches with a maximised window.
TEST_F(DemoWindow, ControlsKeepTheirPlacesWhenTheWindowIsMaximised) {
    // SW_RESTORE comes last so the window is back at its normal size for the tests that follow.
    for (int show : {SW_SHOWNORMAL, SW_MAXIMIZE, SW_RESTORE}) {
        ShowWindow(main, show);
        pump(std::chrono::milliseconds(50));
        RECT g = clientRectOf(grid), b = clientRectOf(button);
        EXPECT_EQ(g.left, 11);
        EXPECT_EQ(g.top, 11);
        EXPECT_EQ(g.right - g.left, 590);
        EXPECT_EQ(g.bottom - g.top, 286);
        EXPECT_EQ(b.left, 494);
        EXPECT_EQ(b.top, 310);
        EXPECT_EQ(b.right - b.left, 100);
        EXPECT_EQ(b.bottom - b.top, 28);
    }
}

TEST_F(DemoWindow, GridColumnsAndItems) {
    char text[32];
    const char* const headers[] = {"Code", "Number", "Number2"};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        c.pszText = text;
        c.cchTextMax = sizeof text;
        ASSERT_TRUE(SendMessageA(grid, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&c)));
        EXPECT_STREQ(text, headers[i]);
        EXPECT_EQ(c.cx, 150);
        EXPECT_EQ(c.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    }
    // Column 3 does not exist, so the call fails; the grid has exactly three columns.
    EXPECT_FALSE(SendMessageA(grid, LVM_GETCOLUMNA, 3, reinterpret_cast<LPARAM>(&text)));

    // "itemcount", "ITEM" and "item" differ in case, and each is expected to be accepted.
    EXPECT_EQ(kit::GETPROPERTY("main", "grid_1", "itemcount"), Value(500));
    struct Row {
        int n;
        const char* texts[3];
    };
    // Row numbers are 1-based. Row n holds 2n, 3n and 4n right-aligned in ten characters: row 250
    // gives "       500", "       750" and "      1000".
    const Row rows[] = {
        {1, {"         2", "         3", "         4"}},
        {5, {"        10", "        15", "        20"}},
        {250, {"       500", "       750", "      1000"}},
        {500, {"      1000", "      1500", "      2000"}},
    };
    for (const auto& r : rows) {
        Value item = kit::GETPROPERTY("main", "grid_1", "ITEM", r.n);
        ASSERT_TRUE(item.isList());
        ASSERT_EQ(item.size(), 3u);
        for (int c = 0; c < 3; ++c) EXPECT_EQ((*item.list())[c], Value(r.texts[c])) << r.n;
    }
    // Each read is a new list of its own.
    EXPECT_NE(kit::GETPROPERTY("main", "grid_1", "item", 1).list(),
              kit::GETPROPERTY("main", "grid_1", "item", 1).list());
}

TEST_F(DemoWindow, ItemOutsideTheRowsOrOfTheWrongKindIsARuntimeError) {
    testing_support::ThrowingHandler throwing;
    // 0 and 501 lie outside rows 1 to 500 and are expected to give Bound. The string and the empty
    // value are of the wrong kind and are expected to give Arg.
    for (Value n : {Value(0), Value(501), Value("1"), Value()}) {
        auto e = testing_support::raisedBy([&] { kit::GETPROPERTY("main", "grid_1", "item", n); });
        EXPECT_EQ(e.subsystem, "KIT");
        EXPECT_EQ(e.operation, "item");
        EXPECT_EQ(e.genCode, n.isNumber() ? base::ErrorCodes::Bound : base::ErrorCodes::Arg);
    }
}

TEST_F(DemoWindow, ItemReadsTheWholeCellTextHoweverLong) {
    // Lengths around 1024 and one far past it. The last character is 'y', so any read cut short
    // fails the comparison.
    for (std::size_t length : {1022u, 1023u, 1024u, 5000u}) {
        std::string longText(length, 'x');
        longText.back() = 'y';
        LVITEMA sub{};
        sub.iSubItem = 2;
        sub.pszText = longText.data();
        // Writes the third column of index 9, which is 0-based; it is read back as item 10, which
        // is 1-based.
        ASSERT_TRUE(SendMessageA(grid, LVM_SETITEMTEXTA, 9, reinterpret_cast<LPARAM>(&sub)));
        Value item = kit::GETPROPERTY("main", "grid_1", "item", 10);
        EXPECT_EQ((*item.list())[2], Value(longText)) << length;
    }
    // The cell's generated text, 4 × 10 in ten characters, is written back because later tests
    // share the window.
    std::string original = "        40";
    LVITEMA sub{};
    sub.iSubItem = 2;
    sub.pszText = original.data();
    SendMessageA(grid, LVM_SETITEMTEXTA, 9, reinterpret_cast<LPARAM>(&sub));
}

TEST_F(DemoWindow, DraggedHeadersStillReadBackInDefinedOrder) {
    // Display order becomes third, first, second. The item must still come back in the order the
    // columns were defined.
    int order[3] = {2, 0, 1};
    ASSERT_TRUE(SendMessageA(grid, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    int shown[3] = {};
    SendMessageA(grid, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(shown));
    ASSERT_EQ(shown[0], 2);
    Value item = kit::GETPROPERTY("main", "grid_1", "item", 1);
    EXPECT_EQ(*item.list(), (base::List{"         2", "         3", "         4"}));
    // The defined order is put back for the tests that follow.
    int defined[3] = {0, 1, 2};
    SendMessageA(grid, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(defined));
}

TEST_F(DemoWindow, GridColoursAreSetAndTheButtonsChangesNothing) {
    // The program's own black on white first, then another colour to show that each setting
    // reaches the control; property names match without regard to case.
    EXPECT_EQ(SendMessageA(grid, LVM_GETTEXTCOLOR, 0, 0), LRESULT(RGB(0, 0, 0)));
    EXPECT_EQ(SendMessageA(grid, LVM_GETBKCOLOR, 0, 0), LRESULT(RGB(255, 255, 255)));
    EXPECT_EQ(SendMessageA(grid, LVM_GETTEXTBKCOLOR, 0, 0), LRESULT(RGB(255, 255, 255)));
    kit::SETPROPERTY("main", "grid_1", "FontColor", Value::makeList({10, 20, 30}));
    EXPECT_EQ(SendMessageA(grid, LVM_GETTEXTCOLOR, 0, 0), LRESULT(RGB(10, 20, 30)));
    EXPECT_EQ(SendMessageA(grid, LVM_GETBKCOLOR, 0, 0), LRESULT(RGB(255, 255, 255)));
    kit::SETPROPERTY("main", "grid_1", "BACKCOLOR", Value::makeList({40, 50, 60}));
    EXPECT_EQ(SendMessageA(grid, LVM_GETBKCOLOR, 0, 0), LRESULT(RGB(40, 50, 60)));
    EXPECT_EQ(SendMessageA(grid, LVM_GETTEXTBKCOLOR, 0, 0), LRESULT(RGB(40, 50, 60)));
    EXPECT_EQ(SendMessageA(grid, LVM_GETTEXTCOLOR, 0, 0), LRESULT(RGB(10, 20, 30)));
    // Black on white is put back, which the pixel test relies on.
    kit::SETPROPERTY("main", "grid_1", "fontcolor", Value::makeList({0, 0, 0}));
    kit::SETPROPERTY("main", "grid_1", "backcolor", Value::makeList({255, 255, 255}));

    // Setting a colour on the button is expected to leave its style unchanged.
    LONG_PTR before = GetWindowLongPtrA(button, GWL_STYLE);
    kit::SETPROPERTY("main", "button_1", "fontcolor", Value::makeList({255, 0, 0}));
    EXPECT_EQ(GetWindowLongPtrA(button, GWL_STYLE), before);

    testing_support::ThrowingHandler throwing;
    // The button takes no colour of a wrong kind either, though it shows none.
    for (const char* control : {"grid_1", "button_1"})
        for (Value bad : {Value::makeList({1, 2}), Value::makeList({1, 2, "3"}), Value(7)}) {
            auto e = testing_support::raisedBy([&] { kit::SETPROPERTY("main", control, "fontcolor", bad); });
            EXPECT_EQ(e.genCode, base::ErrorCodes::Arg) << control;
        }
}

// The Tab keys arrive only as pumpUntil routes them. The second Tab moves the focus from the
// button back to the grid.
TEST_F(DemoWindow, TabMovesTheFocusBetweenGridAndButton) {
    SetFocus(grid);
    key(VK_TAB);
    EXPECT_TRUE(pumpUntil([] { return GetFocus() == button; })) << "focus on " << GetFocus();
    key(VK_TAB);
    EXPECT_TRUE(pumpUntil([] { return GetFocus() == grid; })) << "focus on " << GetFocus();
}

TEST_F(DemoWindow, BackFromAnotherWindowTheFocusReturnsToTheControlThatHadIt) {
    SetFocus(button);
    // A second top-level window of this thread, so activation can move away from main and back.
    HWND other = CreateWindowExA(0, "static", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    SetActiveWindow(main);
    // The focus is expected back on the button, the control that had it when main lost activation.
    EXPECT_EQ(GetFocus(), button);
    DestroyWindow(other);
    // Removes the popup and leaves main active with the focus in the grid, as later tests expect.
    SetActiveWindow(main);
    SetFocus(grid);
}

TEST_F(DemoWindow, ARealClickRunsTheActionInsideItsDispatch) {
    int runs = 0;
    onClick = [&] { ++runs; };
    SetFocus(grid);
    // The focus starts in the grid. The extra 100 ms pump then checks that one click gives exactly
    // one run.
    testing_support::clickAt(button);
    EXPECT_TRUE(pumpUntil([&] { return runs == 1; }));
    pump(std::chrono::milliseconds(100));
    EXPECT_EQ(runs, 1);

    // Space on the focused button presses it; Enter on a grid row runs nothing.
    key(VK_SPACE);
    EXPECT_TRUE(pumpUntil([&] { return runs == 2; }));
    SetFocus(grid);
    key(VK_RETURN);
    pump(std::chrono::milliseconds(200));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(GetFocus(), grid);
}

// The first run posts a second click and pumps with PROCESSMESSAGES while still inside its action.
// The second action must enter and leave before the first leaves. The inner loop stops after 20
// rounds of about 10 ms, or once three entries show that the nested run is done.
TEST_F(DemoWindow, AClickDuringTheMessagePumpOfAnActionRunsANestedAction) {
    std::vector<std::string> trace;
    int depth = 0;
    onClick = [&] {
        ++depth;
        trace.push_back("enter " + std::to_string(depth));
        if (depth == 1) {
            PostMessageA(button, BM_CLICK, 0, 0);
            for (int i = 0; i < 20 && trace.size() < 3; ++i) {
                kit::PROCESSMESSAGES();
                Sleep(10);
            }
        }
        trace.push_back("leave " + std::to_string(depth));
        --depth;
    };
    PostMessageA(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return trace.size() == 4; }));
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));
}

TEST_F(DemoWindow, MessageBoxIsSystemModalWithoutTitleOrIconOwnedByTheActiveWindow) {
    ASSERT_EQ(GetActiveWindow(), main);
    // MSGBOX blocks this thread until its box is closed, so another thread started by std::async
    // finds, reads and dismisses it. get() waits for that thread's result.
    auto seen = std::async(std::launch::async, [] { return testing_support::dismissBox(GetCurrentProcessId()); });
    kit::MSGBOX("See the document c:\\temp\\demo.htm");
    auto box = seen.get();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "");
    EXPECT_EQ(box->text, "See the document c:\\temp\\demo.htm");
    // main was active when MSGBOX was called, and the box is expected to be owned by it.
    EXPECT_EQ(box->owner, main);
    EXPECT_TRUE(box->topmost);
    EXPECT_FALSE(box->icon);
    EXPECT_EQ(box->buttons, 1);
}

}  // namespace
