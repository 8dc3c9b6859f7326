// The same cells as the viewer window shows them, as AutoFit measures them and as both saved
// files hold them: one table, four readings, which must all agree.

#include "files/Biff.h"
#include "files/Html.h"
#include "model/Display.h"
#include "model/Sheet.h"
#include "server/Measure.h"
#include "server/Objects.h"
#include "server/Window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Row {
    double value;
    const char* format;
    const char* text;  // what the application shows
};

const Row kRows[] = {
    {2.5, "#######0", "3"},
    {1.005, "0.00", "1.01"},
    {1, "dddd", "Sunday"},
    {0.5, "0 ?/?", "0 1/2"},
    {1234.5, "#,##0.00", "1,234.50"},
    {1.0 / 3, "General", "0.333333333"},
    {60, "d mmm yyyy", "29 Feb 1900"},
};

// One cell per row of the table, down column A.
std::shared_ptr<server::WorkbookState> bookOfTheTable() {
    auto book = std::make_shared<server::WorkbookState>();
    book->name = "Book1";
    book->sheet = std::make_shared<sheet::Sheet>("Sheet1");
    int r = 1;
    for (const Row& row : kRows) {
        sheet::Area cell{r, 1, r, 1};
        book->sheet->setNumber(cell, row.value);
        book->sheet->changeFormat(cell, [&](sheet::Format& f) { f.numberFormat = row.format; });
        ++r;
    }
    return book;
}

BOOL CALLBACK findFrame(HWND hwnd, LPARAM found) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (std::strcmp(name, "SheetServerWindow") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

std::vector<std::string> windowTexts(server::SheetWindow& window, std::shared_ptr<server::WorkbookState> book) {
    window.show(std::move(book));
    HWND frame = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findFrame, reinterpret_cast<LPARAM>(&frame));
    HWND grid = frame ? FindWindowExA(frame, nullptr, WC_LISTVIEWA, nullptr) : nullptr;
    EXPECT_NE(grid, nullptr);
    std::vector<std::string> out;
    for (int i = 0; grid && i < int(std::size(kRows)); ++i) {
        char text[256] = {};
        LVITEMA item{};
        item.iSubItem = 1;  // column A; the first column holds the row numbers
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(grid, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        out.push_back(item.pszText ? item.pszText : "");
    }
    return out;
}

std::vector<std::string> autoFitTexts(const sheet::Sheet& sheet) {
    server::TextMeasure measure;
    std::vector<std::string> out;
    sheet.forEachCell([&](const sheet::CellOut& cell) { out.push_back(measure.shownText(cell)); });
    return out;
}

// The content of every number cell of the web page, in order.
std::vector<std::string> htmlTexts(const sheet::Sheet& sheet) {
    files::StringSink sink;
    files::html::writeDocument(sheet, sink, 1252);
    std::vector<std::string> out;
    for (std::size_t at = sink.out.find("<td"); at != std::string::npos; at = sink.out.find("<td", at + 1)) {
        std::size_t open = sink.out.find('>', at), close = sink.out.find("</td>", at);
        if (sink.out.substr(at, open - at).find(" x:num") == std::string::npos) continue;
        out.push_back(sink.out.substr(open + 1, close - open - 1));
    }
    return out;
}

// What a reader of the workbook shows: each NUMBER record's value through the format that its
// XF names, as the FORMAT records of the file spell it.
std::vector<std::string> xlsTexts(const sheet::Sheet& sheet) {
    std::string s = files::biff::workbookStream(sheet);
    auto u16 = [&](std::size_t at) { return unsigned(std::uint8_t(s[at])) | unsigned(std::uint8_t(s[at + 1])) << 8; };
    // The built-in formats that a reader knows by their index; the file spells only its own.
    std::map<unsigned, std::string> formats{{0, "General"}, {1, "0"},     {2, "0.00"},     {3, "#,##0"},
                                            {4, "#,##0.00"}, {9, "0%"},   {10, "0.00%"},   {11, "0.00E+00"},
                                            {12, "# ?/?"},   {13, "# ?\?/?\?"}, {49, "@"}};
    std::vector<unsigned> xfFormats;
    std::vector<std::string> out;
    for (std::size_t at = 0; at + 4 <= s.size();) {
        unsigned id = u16(at), length = u16(at + 2);
        std::size_t data = at + 4;
        if (id == 0x041E) {  // FORMAT: index, then a string of 8-bit or 16-bit characters
            unsigned count = u16(data + 2);
            bool wide = s[data + 4] & 1;
            std::string text;
            for (unsigned i = 0; i < count; ++i) text += s[data + 5 + i * (wide ? 2 : 1)];
            formats[u16(data)] = text;
        } else if (id == 0x00E0) {
            xfFormats.push_back(u16(data + 2));
        } else if (id == 0x0203) {
            double value;
            std::memcpy(&value, s.data() + data + 6, sizeof value);
            out.push_back(sheet::displayNumber(value, formats.at(xfFormats.at(u16(data + 4))), sheet::Locale{}));
        } else if (id == 0 && length == 0) {
            break;  // the padding after the last record
        }
        at = data + length;
    }
    return out;
}

TEST(ShownText, WindowAutoFitAndBothFilesAgree) {
    auto book = bookOfTheTable();
    server::SheetWindow window([] {});
    std::vector<std::string> expected;
    for (const Row& row : kRows) expected.push_back(row.text);
    EXPECT_EQ(windowTexts(window, book), expected) << "the viewer window";
    EXPECT_EQ(autoFitTexts(*book->sheet), expected) << "AutoFit";
    EXPECT_EQ(htmlTexts(*book->sheet), expected) << "the web page";
    EXPECT_EQ(xlsTexts(*book->sheet), expected) << "the workbook";
}

}  // namespace
