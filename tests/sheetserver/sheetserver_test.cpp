// The real sheetserver.exe driven through COM: the calls the export makes through the program's
// automation client, the locale of each call, every refusal, lifetime and registration. Every
// test ends the servers it starts, by Quit or by releasing all it holds.

#include "Process.h"
#include "ServerProcess.h"

#include "automation/Automation.h"
#include "automation/Handles.h"
#include "base/Value.h"
#include "ThrowingHandler.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using automation::AutomationObject;
using automation::Handle;
using base::Value;
using namespace server_test;

namespace {

// An application started by the client in a new server, quit at the end of the test.
struct ClientApp {
    // Requires that no server be running, so the client's create starts a new one. A workbook is
    // added before ActiveSheet is read, because ActiveSheet is refused until one exists.
    ClientApp() {
        EXPECT_TRUE(waitForNoServer());
        app = AutomationObject::create("Excel.Application");
        app->object("WORKBOOKS")->call("ADD");
        sheet = app->object("ACTIVESHEET");
    }
    // The sheet is released before the Quit. A failed Quit is recorded as a test failure, yet the
    // application handle is still released and the wait still runs, so no test leaves a server
    // behind.
    ~ClientApp() {
        sheet.reset();
        try {
            if (app) app->call("QUIT");
        } catch (const testing_support::RaisedError& e) {
            ADD_FAILURE() << "Quit failed: " << e.error.description;
        }
        app.reset();
        EXPECT_TRUE(waitForNoServer());
    }
    Handle cell(int row, int col) { return sheet->object("CELLS", {row, col}); }
    Handle range(const char* address) { return sheet->object("RANGE", {address}); }
    // Pastes the way the export does: select the target cell, put the text on the clipboard, then
    // paste at the selection. The ASSERT returns only from this method, so the calling test goes
    // on.
    void paste(int row, int col, const std::string& text) {
        cell(row, col)->call("SELECT");
        ASSERT_TRUE(setClipboardText(text));
        sheet->call("PASTE");
    }

    // Declared before the handles, so the OLE scope is set up before the constructor's COM calls
    // and is torn down after the handles are released.
    automation::OleScope ole;
    testing_support::ThrowingHandler handler;
    Handle app;
    Handle sheet;
};

// The same rows as the benchmark: row i holds 2i, 3i and 4i. With 500 rows pasted at A2, the data
// ends in row 501, and C501 holds 4 × 500 = 2000.
std::string rowsText(int n) {
    std::string text;
    char line[64];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%10d\t%10d\t%10d\t\r\n", i * 2, i * 3, i * 4);
        text += line;
    }
    return text;
}

// The language this test program, and so a server it starts, runs in.
bool systemIsSpanish() { return PRIMARYLANGID(LANGIDFROMLCID(GetSystemDefaultLCID())) == LANG_SPANISH; }

// Replays the export's calls and reads every property back. It is skipped in a Spanish server,
// because the texts and formula names here are English ones. The sums in row 505 cover A2:A502:
// column A gives 2 × (1 + … + 500) = 250500, and column B gives 3 × 125250 = 375750.
TEST(SheetServer, TheExportsConversationBuildsTheSheet) {
    if (systemIsSpanish()) GTEST_SKIP() << "runs in an English server";
    ClientApp x;
    x.sheet->put("NAME", "New");
    x.sheet->object("ROWS", {1})->put("ROWHEIGHT", 42);
    // NUMBERFORMAT with an argument is the client's set by name. As the argument test further down
    // shows, it lands as a put.
    for (int c : {1, 2}) x.sheet->object("COLUMNS", {c})->call("NUMBERFORMAT", {"#######0"});
    for (int c : {1, 2}) {
        x.range(c == 1 ? "A1" : "B1")->call("HORIZONTALALIGNMENT", {-4108});
        x.cell(1, c)->put("VERTICALALIGNMENT", -4108);
        x.cell(1, c)->put("WRAPTEXT", false);
    }
    x.paste(1, 1, "Code\tNumber\t");
    x.paste(2, 1, rowsText(500));
    Handle interior = x.range("A1:A1")->object("INTERIOR");
    interior->put("COLORINDEX", 15);
    interior->put("PATTERN", 1);
    Handle font = x.range("A1:B1")->object("FONT");
    font->put("NAME", "ARIAL");
    font->put("SIZE", 10);
    font->put("BOLD", false);
    Handle box = x.range("A1:B501");
    for (int b : {7, 8, 9, 10, 11, 12}) {
        Handle border = box->object("BORDERS", {b});
        border->put("LINESTYLE", 1);
        border->put("WEIGHT", 2);
        border->put("COLORINDEX", -4105);
    }
    for (int c : {1, 2}) {
        // Row 505 gets the General format while the rest of columns A and B keep "#######0". That
        // mix is why column A's format reads back as Null below.
        x.cell(505, c)->call("NUMBERFORMAT", {"General"});
        x.cell(505, c)->put("VALUE", c == 1 ? "=SUM(A2:A502)" : "=SUM(B2:B502)");
        x.cell(505, c)->object("INTERIOR")->put("COLORINDEX", 15);
    }
    for (int c : {2, 3}) x.sheet->object("COLUMNS", {c})->call("AUTOFIT");
    x.cell(1, 1)->call("SELECT");
    x.app->put("VISIBLE", false);
    x.app->call("DISPLAYALERTS", {false});

    // Read back through gets.
    EXPECT_EQ(x.app->object("ACTIVESHEET")->call("NAME").text(), "New");
    EXPECT_EQ(x.sheet->object("ROWS", {1})->call("ROWHEIGHT").asDouble(), 42);
    // Only row 1 was given a height, so row 2 reads the height every untouched row has.
    EXPECT_EQ(x.sheet->object("ROWS", {2})->call("ROWHEIGHT").asDouble(), 12.75);
    EXPECT_EQ(x.cell(501, 1)->call("NUMBERFORMAT").text(), "#######0");
    EXPECT_EQ(x.range("A1:B501")->call("NUMBERFORMAT").text(), "#######0");
    // Column A holds "General" in A505 as well: a mixed column reads as no value (Null).
    EXPECT_TRUE(x.sheet->object("COLUMNS", {1})->call("NUMBERFORMAT").isNil());
    EXPECT_EQ(x.sheet->object("COLUMNS", {3})->call("NUMBERFORMAT").text(), "General");
    EXPECT_EQ(x.cell(1, 1)->call("VALUE").text(), "Code");
    EXPECT_EQ(x.cell(1, 2)->call("HORIZONTALALIGNMENT").asDouble(), -4108);
    EXPECT_EQ(x.cell(1, 2)->call("VERTICALALIGNMENT").asDouble(), -4108);
    EXPECT_EQ(x.cell(1, 3)->call("HORIZONTALALIGNMENT").asDouble(), 1);
    EXPECT_FALSE(x.cell(1, 1)->call("WRAPTEXT").logical());
    EXPECT_TRUE(x.cell(1, 3)->call("VALUE").isNil());
    Value two = x.cell(2, 1)->call("VALUE");
    ASSERT_TRUE(two.isNumber());  // "         2" pasted is the number 2
    EXPECT_EQ(two.asDouble(), 2);
    EXPECT_EQ(x.cell(501, 3)->call("VALUE").asDouble(), 2000);
    EXPECT_EQ(x.range("A1")->object("INTERIOR")->call("COLORINDEX").asDouble(), 15);
    EXPECT_EQ(x.range("A1")->object("INTERIOR")->call("PATTERN").asDouble(), 1);
    EXPECT_EQ(x.range("B1")->object("INTERIOR")->call("COLORINDEX").asDouble(), -4142);
    EXPECT_EQ(x.range("A1:B1")->object("FONT")->call("NAME").text(), "ARIAL");
    for (int b : {7, 8, 9, 10, 11, 12}) {
        Handle border = box->object("BORDERS", {b});
        EXPECT_EQ(border->call("LINESTYLE").asDouble(), 1) << b;
        EXPECT_EQ(border->call("WEIGHT").asDouble(), 2) << b;
        EXPECT_EQ(border->call("COLORINDEX").asDouble(), -4105) << b;
    }
    // Column C lies outside the box: its left side is B's right edge, not a border of its own.
    EXPECT_EQ(x.range("C1:C501")->object("BORDERS", {10})->call("LINESTYLE").asDouble(), -4142);
    EXPECT_EQ(x.cell(505, 1)->call("VALUE").asDouble(), 250500);  // 2 + 4 + ... + 1000
    EXPECT_EQ(x.cell(505, 2)->call("VALUE").asDouble(), 375750);
    EXPECT_EQ(x.cell(505, 1)->call("NUMBERFORMAT").text(), "General");
    // A colour on an unfilled cell fills it solid.
    EXPECT_EQ(x.cell(505, 1)->object("INTERIOR")->call("PATTERN").asDouble(), 1);
    // Column A was never autofit (only B and C were), so it keeps the width an empty column has,
    // the same 8.43 the AutoFit test expects of an untouched column.
    EXPECT_EQ(x.sheet->object("COLUMNS", {1})->call("COLUMNWIDTH").asDouble(), 8.43);
    // Column B was fitted to "Number" and ten-character numbers, so only bounds are checked, not
    // an exact width.
    double b = x.sheet->object("COLUMNS", {2})->call("COLUMNWIDTH").asDouble();
    EXPECT_NE(b, 8.43);
    EXPECT_GT(b, 3);
    EXPECT_LT(b, 12);
    EXPECT_EQ(x.range("A1:B2")->call("ADDRESS").text(), "$A$1:$B$2");
    EXPECT_FALSE(x.app->call("VISIBLE").logical());
    EXPECT_FALSE(x.app->call("DISPLAYALERTS").logical());
    EXPECT_EQ(x.app->object("WORKBOOKS")->call("COUNT").asDouble(), 1);
    // The sums follow the cells they cover.
    x.cell(2, 1)->put("VALUE", 1000);
    // Changing A2 from 2 to 1000 takes the sum to 250500 − 2 + 1000 = 251498, so the formula is
    // recomputed from the cells and not kept as a value.
    EXPECT_EQ(x.cell(505, 1)->call("VALUE").asDouble(), 250500 - 2 + 1000);
}

TEST(SheetServer, PasteLandsAtTheSelectionWithQuotedFields) {
    ClientApp x;
    // A quoted field may hold a tab, a line break and doubled quotes. A lone \r and a lone \n each
    // end a row. "  7  " pads a number. With C3 selected, the fields land in C3, D3 and E3, then
    // C4, then C5.
    x.paste(3, 3, "\"a\tb\"\t\"two\r\nlines\"\t\"say \"\"hi\"\"\"\rnext\n  7  ");
    EXPECT_EQ(x.cell(3, 3)->call("VALUE").text(), "a\tb");
    EXPECT_EQ(x.cell(3, 4)->call("VALUE").text(), "two\r\nlines");
    EXPECT_EQ(x.cell(3, 5)->call("VALUE").text(), "say \"hi\"");
    EXPECT_EQ(x.cell(4, 3)->call("VALUE").text(), "next");
    EXPECT_EQ(x.cell(5, 3)->call("VALUE").asDouble(), 7);
    EXPECT_TRUE(x.cell(1, 1)->call("VALUE").isNil());
}

TEST(SheetServer, AutoFitMeasuresEachCellInItsFont) {
    ClientApp x;
    // Four texts go into A1:D1, and column E stays empty. C1 repeats A1's text in a larger bold
    // font. D1 is long enough to reach the width cap.
    x.paste(1, 1, std::string(20, 'W') + "\t" + std::string(20, 'i') + "\t" +
                      std::string(20, 'W') + "\t" + std::string(300, 'W'));
    x.range("C1")->object("FONT")->put("BOLD", true);
    x.range("C1")->object("FONT")->put("SIZE", 20);
    for (int c = 1; c <= 5; ++c) x.sheet->object("COLUMNS", {c})->call("AUTOFIT");
    auto width = [&](int c) { return x.sheet->object("COLUMNS", {c})->call("COLUMNWIDTH").asDouble(); };
    EXPECT_GT(width(1), 2 * width(2));  // W is much wider than i
    EXPECT_GT(width(3), 1.5 * width(1));  // the same text, bigger and bold
    EXPECT_EQ(width(4), 255);             // capped
    EXPECT_EQ(width(5), 8.43);            // nothing to fit: unchanged
}

// Raw calls with an explicit locale: what the server reads does not depend on its own.
struct RawApp {
    // Works on bare IDispatch pointers, so each call can name its locale. The sheet gets a
    // reference of its own, released in the destructor before the Quit. If the start fails, app
    // stays null and the rest of the constructor is skipped.
    RawApp() {
        app = startApplication();
        EXPECT_NE(app, nullptr);
        if (!app) return;
        Outcome books = invoke(app, L"Workbooks", DISPATCH_PROPERTYGET, {});
        Outcome book = invoke(books.object(), L"Add", DISPATCH_METHOD, {});
        Outcome s = invoke(app, L"ActiveSheet", DISPATCH_PROPERTYGET, {});
        sheet = s.object();
        sheet->AddRef();
    }
    ~RawApp() {
        if (sheet) sheet->Release();
        if (app) {
            invoke(app, L"Quit", DISPATCH_METHOD, {});
            app->Release();
        }
        EXPECT_TRUE(waitForNoServer());
    }
    Outcome range(const char* address) {
        return invoke(sheet, L"Range", DISPATCH_PROPERTYGET, {vText(address)});
    }
    automation::OleScope ole;
    IDispatch* app = nullptr;
    IDispatch* sheet = nullptr;
};

TEST(SheetServer, ReadsTextsInTheLocaleOfEachCall) {
    RawApp x;
    Outcome a1 = x.range("A1"), a2 = x.range("A2"), a3 = x.range("A3"), a4 = x.range("A4"),
            a5 = x.range("A5"), b1 = x.range("B1");
    // The same kind of value written in two locales: "1,5" in Spanish and "2.5" in English. Both
    // must read back as numbers, 1.5 and 2.5.
    EXPECT_EQ(invoke(a1.object(), L"Value", DISPATCH_PROPERTYPUT, {vText("1,5")}, kSpanish).hr, S_OK);
    EXPECT_EQ(invoke(a2.object(), L"Value", DISPATCH_PROPERTYPUT, {vText("2.5")}, kEnglish).hr, S_OK);
    EXPECT_EQ(invoke(a1.object(), L"Value", DISPATCH_PROPERTYGET, {}).number(), 1.5);
    EXPECT_EQ(invoke(a2.object(), L"Value", DISPATCH_PROPERTYGET, {}).number(), 2.5);
    // A3 and A5 hold Spanish formula names written in Spanish: SUMA gives 1.5 + 2.5 = 4, and
    // CONTARA counts the 2 filled cells. A4 holds the same SUMA written in English, where the name
    // is unknown.
    invoke(a3.object(), L"Value", DISPATCH_PROPERTYPUT, {vText("=SUMA(A1:A2)")}, kSpanish);
    invoke(a4.object(), L"Value", DISPATCH_PROPERTYPUT, {vText("=SUMA(A1:A2)")}, kEnglish);
    invoke(a5.object(), L"Value", DISPATCH_PROPERTYPUT, {vText("=CONTARA(A1:A2)")}, kSpanish);
    EXPECT_EQ(invoke(a3.object(), L"Value", DISPATCH_PROPERTYGET, {}).number(), 4);
    Outcome name = invoke(a4.object(), L"Value", DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(name.result.vt, VT_ERROR);
    EXPECT_EQ(name.result.scode, SCODE(0x800A07ED));  // #NAME?
    EXPECT_EQ(invoke(a5.object(), L"Value", DISPATCH_PROPERTYGET, {}).number(), 2);
    // Number formats: written in the locale, kept canonical, read back in the caller's.
    invoke(b1.object(), L"NumberFormat", DISPATCH_PROPERTYPUT, {vText("###.##0,00")}, kSpanish);
    EXPECT_EQ(invoke(b1.object(), L"NumberFormat", DISPATCH_PROPERTYGET, {}, kEnglish).text(), "###,##0.00");
    EXPECT_EQ(invoke(b1.object(), L"NumberFormat", DISPATCH_PROPERTYGET, {}, kSpanish).text(), "###.##0,00");
}

// Every call is made while the array is built, in order, against one sheet and cell A1. The loop
// then checks each HRESULT and looks for a piece of each description. SaveAs runs on new
// workbooks, so the sheet under test is untouched by it.
TEST(SheetServer, RefusesWhatTheApplicationRefuses) {
    RawApp x;
    struct Case {
        const char* what;
        Outcome outcome;
        HRESULT hr;
        const char* says;  // a piece of the description
    };
    Outcome a1 = x.range("A1");
    Outcome interior = invoke(a1.object(), L"Interior", DISPATCH_PROPERTYGET, {});
    // 32 characters, one more than the 31 that sheet and font names may hold.
    std::string longName(32, 'x');
    Case cases[] = {
        {"empty name", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText("")}), DISP_E_EXCEPTION, "empty"},
        {"long name", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText(longName)}), DISP_E_EXCEPTION, "at most 31"},
        {"colon", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText("a:b")}), DISP_E_EXCEPTION, "\":\""},
        {"backslash", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText("a\\b")}), DISP_E_EXCEPTION, "cannot hold"},
        {"slash", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText("a/b")}), DISP_E_EXCEPTION, "cannot hold"},
        {"question", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText("a?")}), DISP_E_EXCEPTION, "cannot hold"},
        {"star", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText("*")}), DISP_E_EXCEPTION, "cannot hold"},
        {"brackets", invoke(x.sheet, L"Name", DISPATCH_PROPERTYPUT, {vText("[a]")}), DISP_E_EXCEPTION, "cannot hold"},
        {"row 0", x.range("A0"), DISP_E_EXCEPTION, "Row 0"},
        {"beyond XFD", x.range("XFE1:XFE2"), DISP_E_EXCEPTION, "XFD"},
        {"malformed", x.range("A1:"), DISP_E_EXCEPTION, "not a cell"},
        {"cells row 0", invoke(x.sheet, L"Cells", DISPATCH_PROPERTYGET, {vInt(0), vInt(1)}), DISP_E_EXCEPTION, "row 0"},
        {"cells column 0", invoke(x.sheet, L"Cells", DISPATCH_PROPERTYGET, {vInt(1), vInt(0)}), DISP_E_EXCEPTION, "column 0"},
        {"unknown member", invoke(x.sheet, L"NoSuchMember", DISPATCH_METHOD, {}), DISP_E_UNKNOWNNAME, ""},
        {"formula not evaluated", invoke(a1.object(), L"Value", DISPATCH_PROPERTYPUT, {vText("=AVERAGE(B1:B2)")}), DISP_E_EXCEPTION, "not one this server evaluates"},
        {"font name of 32", invoke(invoke(a1.object(), L"Font", DISPATCH_PROPERTYGET, {}).object(), L"Name", DISPATCH_PROPERTYPUT, {vText(longName)}), DISP_E_EXCEPTION, "has 32 characters; a font name has at most 31"},
        {"font size 0", invoke(invoke(a1.object(), L"Font", DISPATCH_PROPERTYGET, {}).object(), L"Size", DISPATCH_PROPERTYPUT, {vNum(0)}), DISP_E_EXCEPTION, "1 to 409"},
        {"colour 99", invoke(interior.object(), L"ColorIndex", DISPATCH_PROPERTYPUT, {vInt(99)}), DISP_E_EXCEPTION, "1 to 56"},
        {"borders 99", invoke(a1.object(), L"Borders", DISPATCH_PROPERTYGET, {vInt(99)}), DISP_E_EXCEPTION, "7 to 12"},
        {"alignment 3", invoke(a1.object(), L"HorizontalAlignment", DISPATCH_PROPERTYPUT, {vInt(3)}), DISP_E_EXCEPTION, "HorizontalAlignment"},
        {"row height 500", invoke(a1.object(), L"RowHeight", DISPATCH_PROPERTYPUT, {vNum(500)}), DISP_E_EXCEPTION, "409"},
        {"autofit a cell", invoke(a1.object(), L"AutoFit", DISPATCH_METHOD, {}), DISP_E_EXCEPTION, "whole columns"},
        {"save format 51", invoke(invoke(invoke(x.app, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Add", DISPATCH_METHOD, {}).object(), L"SaveAs", DISPATCH_METHOD, {vText("c:\\nowhere\\x.xlsx"), vInt(51)}), DISP_E_EXCEPTION, "51"},
        {"save into no folder", invoke(invoke(invoke(x.app, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Add", DISPATCH_METHOD, {}).object(), L"SaveAs", DISPATCH_METHOD, {vText("c:\\nowhere\\x.htm"), vInt(44)}), DISP_E_EXCEPTION, "Cannot save \"c:\\nowhere\\x.htm\": the folder \"c:\\nowhere\" does not exist."},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.outcome.hr, c.hr) << c.what << ": " << c.outcome.description;
        EXPECT_NE(c.outcome.description.find(c.says), std::string::npos) << c.what << ": " << c.outcome.description;
    }
    Outcome name = invoke(x.sheet, L"Name", DISPATCH_PROPERTYGET, {});
    // Each refused Name put left the sheet's first name in place.
    EXPECT_EQ(name.text(), "Sheet1");  // every refused name left it alone
}

// The row or column is echoed exactly as the caller gave it: a fraction, a negative or a huge
// number is not rounded or clamped before the message is written. 1e300 appears as 1E+300. Only
// the start of each description is compared, so text after the quoted part may vary.
TEST(SheetServer, OutOfRangeNumbersAreReportedAsGiven) {
    RawApp x;
    struct Case {
        const wchar_t* member;
        std::vector<double> args;
        const char* says;
    };
    const Case cases[] = {
        {L"Cells", {1e300, 1}, "Cells: row 1E+300 does not exist; rows are numbered from 1 to 1048576."},
        {L"Cells", {-5, 1}, "Cells: row -5 does not exist"},
        {L"Cells", {0.5, 1}, "Cells: row 0.5 does not exist"},
        {L"Cells", {1048577, 1}, "Cells: row 1048577 does not exist"},
        {L"Cells", {-9.3e18, 1}, "Cells: row -9.3E+18 does not exist"},
        {L"Cells", {1, 1e10}, "Cells: column 10000000000 does not exist; columns are numbered from 1 to 16384"},
        {L"Cells", {1, -1e300}, "Cells: column -1E+300 does not exist"},
        {L"Rows", {2e6}, "Rows: row 2000000 does not exist"},
        {L"Columns", {16384.5}, "Columns: column 16384.5 does not exist"},
    };
    for (const Case& c : cases) {
        std::vector<VARIANT> args;
        // Every argument goes as a double, including whole ones such as 1, so the range check has
        // to handle doubles.
        for (double a : c.args) args.push_back(vNum(a));
        Outcome o = invoke(x.sheet, c.member, DISPATCH_PROPERTYGET, args);
        EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << c.says;
        EXPECT_EQ(o.description.substr(0, std::strlen(c.says)), c.says);
    }
}

TEST(SheetServer, BadArgumentsGiveTheirIndexAndBadCountsLetThePutLand) {
    RawApp x;
    Outcome a1 = x.range("A1");
    // Text that cannot become a height gives a type mismatch, with the index of the bad argument
    // in argErr.
    Outcome mismatch = invoke(a1.object(), L"RowHeight", DISPATCH_PROPERTYPUT, {vText("tall")});
    EXPECT_EQ(mismatch.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(mismatch.argErr, 0u);
    // Text as a Cells column, or as a Rows index, is refused with an exception rather than a type
    // mismatch.
    Outcome cells = invoke(x.sheet, L"Cells", DISPATCH_PROPERTYGET, {vInt(1), vText("?")});
    EXPECT_EQ(cells.hr, DISP_E_EXCEPTION);
    Outcome rows = invoke(x.sheet, L"Rows", DISPATCH_PROPERTYGET, {vText("x")});
    EXPECT_EQ(rows.hr, DISP_E_EXCEPTION);
    Outcome badRow = invoke(x.sheet, L"Cells", DISPATCH_PROPERTYGET, {vText("one"), vInt(1)});
    EXPECT_EQ(badRow.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(badRow.argErr, 1u);  // the first argument is the last in rgvarg
    // The client's set by name: a method call and a get with the value must both fail so
    // that its put lands.
    for (WORD flags : {WORD(DISPATCH_METHOD), WORD(DISPATCH_PROPERTYGET)})
        EXPECT_EQ(invoke(a1.object(), L"NumberFormat", flags, {vText("0.00")}).hr, DISP_E_BADPARAMCOUNT);
    // A property read with DISPATCH_METHOD is answered as a get.
    Outcome read = invoke(a1.object(), L"NumberFormat", DISPATCH_METHOD, {});
    EXPECT_EQ(read.hr, S_OK);
    EXPECT_EQ(read.text(), "General");
    // Names match without regard to case.
    EXPECT_EQ(invoke(a1.object(), L"nUmBeRfOrMaT", DISPATCH_PROPERTYGET, {}).hr, S_OK);
    // The range's default member is its value; Borders' default member is its item.
    invoke(a1.object(), L"Value", DISPATCH_PROPERTYPUT, {vInt(5)});
    // Invoke is called directly with DISPID_VALUE to reach the default member without a name. The
    // cell was put as an int but reads back as a double, VT_R8.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(a1.object()->Invoke(DISPID_VALUE, IID_NULL, kEnglish, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 5);
    Outcome borders = invoke(a1.object(), L"Borders", DISPATCH_PROPERTYGET, {});
    // Borders(9) is reached through Borders' default member. No border was ever set on A1, so its
    // LineStyle reads -4142, like the unset borders and interior checked earlier.
    VARIANT index = vInt(9);
    DISPPARAMS one{&index, nullptr, 1, 0};
    VARIANT border;
    VariantInit(&border);
    ASSERT_EQ(borders.object()->Invoke(DISPID_VALUE, IID_NULL, kEnglish, DISPATCH_PROPERTYGET, &one, &border, nullptr, nullptr), S_OK);
    ASSERT_EQ(border.vt, VT_DISPATCH);
    EXPECT_EQ(invoke(border.pdispVal, L"LineStyle", DISPATCH_PROPERTYGET, {}).number(), -4142);
    // Releases the border object that the get handed back in the VARIANT.
    VariantClear(&border);
}

TEST(SheetServer, NoActiveSheetBeforeAWorkbook) {
    automation::OleScope ole;
    IDispatch* app = startApplication();
    ASSERT_NE(app, nullptr);
    // Before Workbooks.Add there is no sheet. The refusal names the call that is missing.
    Outcome sheet = invoke(app, L"ActiveSheet", DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(sheet.hr, DISP_E_EXCEPTION);
    EXPECT_NE(sheet.description.find("Workbooks.Add"), std::string::npos);
    app->Release();  // invisible: the last release ends it
    EXPECT_TRUE(waitForNoServer());
}

// Four phases, each of which must end with no server: a release while invisible, two applications
// sharing one process, a visible application outliving its client, and a Quit while references are
// still held.
TEST(SheetServer, LifetimeFollowsReleaseVisibilityAndQuit) {
    automation::OleScope ole;
    // Released while invisible: the application and its process end.
    IDispatch* app = startApplication();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(serverProcesses(), 1);
    app->Release();
    EXPECT_TRUE(waitForNoServer());

    // Two starts share one process, each with its own workbooks.
    IDispatch* first = startApplication();
    IDispatch* second = nullptr;
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), S_OK);
    // The second application is created with a plain CoCreateInstance. It lands in the same
    // process yet has no workbooks, while the first has one.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(serverProcesses(), 1);
    invoke(invoke(first, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Add", DISPATCH_METHOD, {});
    EXPECT_EQ(invoke(invoke(first, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Count", DISPATCH_PROPERTYGET, {}).number(), 1);
    EXPECT_EQ(invoke(invoke(second, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Count", DISPATCH_PROPERTYGET, {}).number(), 0);
    first->Release();
    // Gives the server time to exit had the first release ended it. The count of 1 afterwards
    // shows the second application keeps the process alive.
    Sleep(300);
    EXPECT_EQ(serverProcesses(), 1);  // the second application still runs
    second->Release();
    EXPECT_TRUE(waitForNoServer());

    // Visible: it stays after the client lets go, until its window is closed.
    app = startApplication();
    ASSERT_NE(app, nullptr);
    invoke(invoke(app, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Add", DISPATCH_METHOD, {});
    EXPECT_EQ(invoke(app, L"Visible", DISPATCH_PROPERTYPUT, {vBool(true)}).hr, S_OK);
    app->Release();
    // After the client's last release, a visible application must still be running 1.5 s later.
    // Its window is found by class and by the title of its workbook, Book1, and only WM_CLOSE on
    // that window ends it.
    Sleep(1500);
    EXPECT_EQ(serverProcesses(), 1);
    HWND window = FindWindowA("SheetServerWindow", "Book1");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitForNoServer());

    // Quit ends it while the client still holds the application and a sheet.
    app = startApplication();
    invoke(invoke(app, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Add", DISPATCH_METHOD, {});
    invoke(app, L"Visible", DISPATCH_PROPERTYPUT, {vBool(true)});
    Outcome sheet = invoke(app, L"ActiveSheet", DISPATCH_PROPERTYGET, {});
    // Quit ends the process even though the client still holds the application and the sheet. A
    // later call through the sheet must then fail.
    EXPECT_EQ(invoke(app, L"Quit", DISPATCH_METHOD, {}).hr, S_OK);
    EXPECT_TRUE(waitForNoServer());
    EXPECT_TRUE(FAILED(invoke(sheet.object(), L"Name", DISPATCH_PROPERTYGET, {}).hr));
    app->Release();
}

// A server that is ending while a new application is on its way: the creation either reaches a
// server that stays for it or starts a new one, whatever the pause after the Quit. It takes more
// than a minute, so it has a ctest entry of its own.
TEST(Restart, ANewApplicationJustAfterAQuitWorks) {
    // Runs only when SHEETSERVER_RESTART_TEST is set in the environment, whatever its value. There
    // are 5 rounds of pauses from 0 to 400 ms in steps of 20, which makes 105 creates. Each create
    // runs Workbooks, Add and Quit and is followed by its pause, so the next create meets a server
    // at a different point in its ending.
    if (!GetEnvironmentVariableA("SHEETSERVER_RESTART_TEST", nullptr, 0)) GTEST_SKIP() << "runs in its own entry";
    automation::OleScope ole;
    ASSERT_TRUE(waitForNoServer());
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), S_OK);
    std::vector<std::string> failures;
    int creates = 0;
    for (int round = 0; round < 5; ++round) {
        for (DWORD pause = 0; pause <= 400; pause += 20) {
            ++creates;
            IDispatch* app = nullptr;
            HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app));
            // `step` names the last call attempted, so a failure is reported at the stage where hr
            // went bad.
            const char* step = "create";
            if (SUCCEEDED(hr)) {
                Outcome books = invoke(app, L"Workbooks", DISPATCH_PROPERTYGET, {});
                hr = books.hr;
                step = "Workbooks";
                if (SUCCEEDED(hr)) {
                    hr = invoke(books.object(), L"Add", DISPATCH_METHOD, {}).hr;
                    step = "Add";
                }
                if (SUCCEEDED(hr)) {
                    hr = invoke(app, L"Quit", DISPATCH_METHOD, {}).hr;
                    step = "Quit";
                }
                app->Release();
            }
            if (FAILED(hr)) {
                char line[96];
                std::snprintf(line, sizeof line, "after a pause of %lu ms: %s 0x%08lX", pause, step, (unsigned long)hr);
                failures.push_back(line);
            }
            Sleep(pause);
        }
    }
    EXPECT_GE(creates, 100);
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << creates << " failed, first "
                                  << failures.front();
    EXPECT_TRUE(waitForNoServer());
}

// Waits up to 10 s for `done`, looking every 10 ms.
template <class Done>
bool waitFor(Done done) {
    // The unsigned subtraction of tick counts stays right across a wrap of GetTickCount. Returns
    // false when `done` has not held within 10 s.
    for (DWORD start = GetTickCount(); !done();) {
        if (GetTickCount() - start > 10000) return false;
        Sleep(10);
    }
    return true;
}

// The application's window is made hidden with the application, so that a put of Visible only
// shows it; the show comes after the put's reply, which already reads the application visible.
TEST(SheetServer, TheWindowIsMadeHiddenWithTheApplicationAndShownAfterThePut) {
    automation::OleScope ole;
    IDispatch* app = startApplication();
    ASSERT_NE(app, nullptr);
    invoke(invoke(app, L"Workbooks", DISPATCH_PROPERTYGET, {}).object(), L"Add", DISPATCH_METHOD, {});
    HWND window = nullptr;
    // The window is looked up by class alone, right after Add, and must already exist while
    // hidden.
    EXPECT_TRUE(waitFor([&] { return (window = FindWindowA("SheetServerWindow", nullptr)) != nullptr; }));
    EXPECT_FALSE(IsWindowVisible(window));

    EXPECT_EQ(invoke(app, L"Visible", DISPATCH_PROPERTYPUT, {vBool(true)}).hr, S_OK);
    // The get right after the put already reads true, even though the window may not yet be shown.
    // The show itself is waited for below.
    Outcome visible = invoke(app, L"Visible", DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(visible.result.vt, VT_BOOL);
    EXPECT_EQ(visible.result.boolVal, VARIANT_TRUE);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(window); }));
    EXPECT_EQ(FindWindowA("SheetServerWindow", "Book1"), window);

    EXPECT_EQ(invoke(app, L"Quit", DISPATCH_METHOD, {}).hr, S_OK);
    app->Release();
    EXPECT_TRUE(waitForNoServer());
}

// Run by the ctest entry that starts this program with LANG=es_ES.UTF-8: the client's calls
// carry 0x0800, which the server reads in its own system locale.
TEST(Spanish, TheClientsTextsAreReadInTheServersLanguage) {
    if (!systemIsSpanish()) GTEST_SKIP() << "runs in a Spanish server";
    ClientApp x;
    // Row 2 holds 2, "0,5" and "1.5"; row 3 holds 4, "1.234,5" and an empty field. Spanish
    // separators make "0,5" the number 0.5 and "1.234,5" the number 1234.5, while "1.5" stays
    // text. SUMA(A2:A4) is 2 + 4 = 6. CONTARA(A2:C4) counts A2, B2, C2, A3 and B3, which makes 5.
    x.paste(2, 1, "         2\t0,5\t1.5\r\n         4\t1.234,5\t\r\n");
    EXPECT_EQ(x.cell(2, 2)->call("VALUE").asDouble(), 0.5);
    EXPECT_EQ(x.cell(3, 2)->call("VALUE").asDouble(), 1234.5);
    EXPECT_EQ(x.cell(2, 3)->call("VALUE").text(), "1.5");
    x.cell(6, 1)->put("VALUE", "=SUMA(A2:A4)");
    x.cell(7, 1)->put("VALUE", "=CONTARA(A2:C4)");
    x.cell(8, 1)->put("VALUE", "=SUM(A2:A4)");
    EXPECT_EQ(x.cell(6, 1)->call("VALUE").asDouble(), 6);
    EXPECT_EQ(x.cell(7, 1)->call("VALUE").asDouble(), 5);
    EXPECT_TRUE(x.cell(8, 1)->call("VALUE").isNil());  // #NAME?, which no Value stands for
    Handle column = x.sheet->object("COLUMNS", {2});
    column->call("NUMBERFORMAT", {"###.##0,00"});
    EXPECT_EQ(column->call("NUMBERFORMAT").text(), "###.##0,00");
    // The same format read with the English locale gives its canonical form, with the separators
    // swapped.
    Outcome canonical = invoke(x.cell(2, 2)->dispatch(), L"NumberFormat", DISPATCH_PROPERTYGET, {}, kEnglish);
    EXPECT_EQ(canonical.text(), "###,##0.00");
}

TEST(SheetServer, InEnglishTheSpanishNamesAreUnknown) {
    if (systemIsSpanish()) GTEST_SKIP() << "runs in an English server";
    ClientApp x;
    x.paste(1, 1, "1\r\n2\r\n");
    x.cell(3, 1)->put("VALUE", "=SUMA(A1:A2)");
    x.cell(4, 1)->put("VALUE", "=SUM(A1:A2)");
    EXPECT_TRUE(x.cell(3, 1)->call("VALUE").isNil());
    EXPECT_EQ(x.cell(4, 1)->call("VALUE").asDouble(), 3);
    // In English, "0,5" is not a number, so the cell keeps the text.
    x.paste(5, 1, "0,5");
    EXPECT_EQ(x.cell(5, 1)->call("VALUE").text(), "0,5");
}

// ---- Registration --------------------------------------------------------------------------

const char kProgIdKey[] = "Software\\Classes\\Excel.Application";

struct ServerRun {
    // Stays DWORD(-1) when the pipe or the process cannot be made, so a test comparing the code
    // fails.
    DWORD code = DWORD(-1);
    std::string errors;  // what it wrote to its standard error
};

// Runs sheetserver.exe with one switch, its standard error into a pipe, and waits for it.
ServerRun runServer(const char* option) {
    // Only the child inherits the pipe's write end. Once our copy is reset, ReadFile reports the
    // end of output when the server exits. Standard output and standard error share the pipe, so
    // `errors` holds both. The pipe is drained before the wait, so a server that writes a lot does
    // not block on a full pipe.
    ServerRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    testing_support::KernelHandle reader(readEnd), writer(writeEnd);
    SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = INVALID_HANDLE_VALUE;
    si.hStdOutput = writer.get();
    si.hStdError = writer.get();
    PROCESS_INFORMATION pi{};
    // The path is quoted in case it holds spaces. CreateProcessA may write into the command line,
    // so a writable buffer is passed.
    std::string command = "\"" + testing_support::windowsPath(SHEETSERVER_EXE) + "\" " + option;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return run;
    testing_support::KernelHandle process(pi.hProcess), thread(pi.hThread);
    writer.reset();  // the pipe ends when the server's copy of it closes
    char buf[512];
    DWORD got = 0;
    while (ReadFile(reader.get(), buf, sizeof buf, &got, nullptr) && got) run.errors.append(buf, got);
    // Waits at most 30 s. A server still running after that leaves `code` at STILL_ACTIVE.
    WaitForSingleObject(process.get(), 30000);
    GetExitCodeProcess(process.get(), &run.code);
    return run;
}

// A key and everything under it as text, one line per value (name, type, data) and per
// subkey; "" when the key does not exist.
std::string keyContents(const std::string& path) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return {};
    std::string out = "[" + path + "]\n";
    // Each value becomes a line "name (type) = data". The default value has an empty name, so its
    // line starts with " (". A value whose name or data overflows these buffers ends the listing.
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[1024];
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(raw, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        // Drops the terminating NUL of string data, so that data compares as text.
        if (dataSize && data[dataSize - 1] == '\0') --dataSize;
        out += std::string(name, nameSize) + " (" + std::to_string(type) + ") = " +
               std::string(reinterpret_cast<char*>(data), dataSize) + "\n";
    }
    // Subkey names are collected first and the key is closed before recursing, so only one handle
    // is open at a time.
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(raw, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name, nameSize);
    }
    RegCloseKey(raw);
    for (const auto& sub : subkeys) out += keyContents(path + "\\" + sub);
    return out;
}

bool makeKey(const std::string& path) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(raw);
    return true;
}

bool setValue(const std::string& path, const char* name, DWORD type, const std::string& data) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating NUL, as string types need.
    bool ok = RegSetValueExA(raw, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()), DWORD(data.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(raw);
    return ok;
}

// The default value of the ProgID's CLSID subkey, or "" when it cannot be read.
std::string ourClsid() {
    char buf[128] = "";
    LONG size = sizeof buf;
    if (RegQueryValueA(HKEY_LOCAL_MACHINE, (std::string(kProgIdKey) + "\\CLSID").c_str(), buf, &size) != ERROR_SUCCESS)
        return {};
    return buf;
}

// The prefix's registration as the test found it (the test run registers the server before the
// tests, and the other tests need it), put back and checked at the end.
class RegistrationScope {
public:
    // clsid_ is declared before classKey_, so it is set by the time classKeyPath() is called to
    // build classKey_. The destructor deletes the ProgID, registers again and expects both keys to
    // match this snapshot, even after a failed ASSERT has ended the test.
    RegistrationScope()
        : clsid_(ourClsid()), progId_(keyContents(kProgIdKey)), classKey_(keyContents(classKeyPath())) {}
    ~RegistrationScope() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kProgIdKey);
        EXPECT_EQ(runServer("/regserver").code, 0u);
        EXPECT_EQ(keyContents(kProgIdKey), progId_);
        EXPECT_EQ(keyContents(classKeyPath()), classKey_);
    }
    const std::string& clsid() const { return clsid_; }
    std::string classKeyPath() const { return "Software\\Classes\\CLSID\\" + clsid_; }
    const std::string& progId() const { return progId_; }
    const std::string& classKey() const { return classKey_; }

private:
    std::string clsid_, progId_, classKey_;
};

TEST(Registration, OverOurOwnRegistrationAndBack) {
    RegistrationScope scope;
    ASSERT_FALSE(scope.clsid().empty());
    EXPECT_EQ(scope.progId(), "[Software\\Classes\\Excel.Application]\n"
                              " (1) = Sheet Server, a stand-in spreadsheet application\n"
                              "[Software\\Classes\\Excel.Application\\CLSID]\n"
                              " (1) = " + scope.clsid() + "\n");
    // Again over our own registration: the same keys, a local server only.
    EXPECT_EQ(runServer("/regserver").code, 0u);
    EXPECT_EQ(keyContents(kProgIdKey), scope.progId());
    EXPECT_NE(scope.classKey().find("\\LocalServer32]"), std::string::npos);
    EXPECT_EQ(scope.classKey().find("InprocServer32"), std::string::npos);
    // Unregistering our own registration leaves nothing of it.
    EXPECT_EQ(runServer("/unregserver").code, 0u);
    EXPECT_EQ(keyContents(kProgIdKey), "");
    EXPECT_EQ(keyContents(scope.classKeyPath()), "");
    EXPECT_EQ(runServer("/nonsense").code, 2u);
}

// Any ProgID key that is not exactly the one the server writes belongs to someone else:
// registering refuses and changes nothing, unregistering leaves it whole.
TEST(Registration, NeverTakesOverOrDeletesAnotherServersProgId) {
    RegistrationScope scope;
    ASSERT_FALSE(scope.clsid().empty());
    const std::string progId = kProgIdKey, foreign = "{00024500-0000-0000-C000-000000000046}";
    const std::string description = "Sheet Server, a stand-in spreadsheet application";
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    // Each case makes a ProgID that differs from the server's own in one respect: a different
    // CLSID, a REG_EXPAND_SZ value type, an added CurVer subkey or value, another description, or
    // empty keys.
    const Case cases[] = {
        {"another server's CLSID", [&] { return setValue(progId + "\\CLSID", nullptr, REG_SZ, foreign); }},
        {"another server's CLSID as REG_EXPAND_SZ",
         [&] { return setValue(progId + "\\CLSID", nullptr, REG_EXPAND_SZ, foreign); }},
        {"our CLSID as REG_EXPAND_SZ",
         [&] {
             return setValue(progId, nullptr, REG_SZ, description) &&
                    setValue(progId + "\\CLSID", nullptr, REG_EXPAND_SZ, scope.clsid());
         }},
        {"only a CurVer",
         [&] {
             return setValue(progId, nullptr, REG_SZ, "Microsoft Excel Application") &&
                    setValue(progId + "\\CurVer", nullptr, REG_SZ, "Excel.Application.16");
         }},
        {"our registration and a CurVer",
         [&] {
             return setValue(progId, nullptr, REG_SZ, description) &&
                    setValue(progId + "\\CLSID", nullptr, REG_SZ, scope.clsid()) &&
                    setValue(progId + "\\CurVer", nullptr, REG_SZ, "Excel.Application.16");
         }},
        {"our registration and another value",
         [&] {
             return setValue(progId, nullptr, REG_SZ, description) &&
                    setValue(progId, "FriendlyTypeName", REG_SZ, "Spreadsheet") &&
                    setValue(progId + "\\CLSID", nullptr, REG_SZ, scope.clsid());
         }},
        {"another description", [&] {
             return setValue(progId, nullptr, REG_SZ, "Microsoft Excel Application") &&
                    setValue(progId + "\\CLSID", nullptr, REG_SZ, scope.clsid());
         }},
        {"an empty CLSID key", [&] { return makeKey(progId + "\\CLSID"); }},
        {"an empty key", [&] { return makeKey(progId); }},
    };
    // Each case starts from a deleted ProgID. /regserver must then exit with 3, name the ProgID on
    // standard error and leave the ProgID key and the class key as they were. /unregserver must
    // remove only the class key. A fresh registration is made before the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, kProgIdKey), ERROR_SUCCESS);
        ASSERT_TRUE(c.make());
        const std::string before = keyContents(kProgIdKey);
        ServerRun refused = runServer("/regserver");
        EXPECT_EQ(refused.code, 3u);
        EXPECT_NE(refused.errors.find("Excel.Application"), std::string::npos) << refused.errors;
        EXPECT_EQ(keyContents(kProgIdKey), before);
        EXPECT_EQ(keyContents(scope.classKeyPath()), scope.classKey());
        // Unregistering removes our class and leaves the other server's ProgID alone.
        EXPECT_EQ(runServer("/unregserver").code, 0u);
        EXPECT_EQ(keyContents(kProgIdKey), before);
        EXPECT_EQ(keyContents(scope.classKeyPath()), "");
        // Our class back for the next case: only the ProgID is under test.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kProgIdKey);
        ASSERT_EQ(runServer("/regserver").code, 0u);
    }
}

}  // namespace
