// The writers against the server's cell model: the export's sheet made through the model, the
// way the export's calls reach it, is saved exactly as the in-test sheet of the same content.

#include "files/Biff.h"
#include "files/Html.h"
#include "model/Sheet.h"

#include "TestSheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using sheet::Area;
using sheet::Format;

// Locale for the baseline sheet and the cleared-cell cases. It differs from the Spanish locale
// that exportThroughModel reads its pastes and formulas with.
const sheet::Locale kEnglish{'.', ',', sheet::Language::English};

// Builds, through the model's own calls, the sheet that testsheet::exportSheet(n) builds. Row 1
// holds the header, rows 2 to n+1 hold the pasted data, and row n+5 holds a sum under columns A
// and B.
sheet::Sheet exportThroughModel(int n) {
    // The header, the data and the sum formulas are all read with this locale rather than
    // kEnglish.
    const sheet::Locale spanish{',', '.', sheet::Language::Spanish};
    sheet::Sheet s("Sheet1");
    s.setName("New");
    // Height 42 for the whole of row 1, across every column.
    s.setRowHeight(Area{1, 1, 1, sheet::kMaxColumn}, 42);
    // Columns A and B get their number format over every row before any value is pasted into them.
    for (int col : {1, 2})
        s.changeFormat(Area{1, col, sheet::kMaxRow, col}, [](Format& f) { f.numberFormat = "#######0"; });
    s.changeFormat(Area{1, 1, 1, 2}, [](Format& f) {
        f.horizontal = f.vertical = sheet::xl::Center;
        f.wrap = false;
    });
    s.paste(1, 1, "Code\tNumber\t", spanish);
    std::string data;
    // Each field is "%10d\t", at least eleven characters plus the terminator. For n = 500 the
    // largest value is 500 * 4 = 2000, so "      2000\t" fits the 16 bytes.
    char field[16];
    for (int i = 1; i <= n; ++i) {
        // Each line holds three tab-ended fields, i*2, i*3 and i*4, each padded to ten characters,
        // and ends with "\r\n".
        for (int k : {2, 3, 4}) {
            std::snprintf(field, sizeof field, "%10d\t", i * k);
            data += field;
        }
        data += "\r\n";
    }
    // Pasting at row 2 puts line i of the data on row i+1, so the data ends on row n+1.
    s.paste(2, 1, data, spanish);
    s.changeFormat(Area{1, 1, 1, 1}, [](Format& f) {
        f.fillColorIndex = 15;
        f.pattern = sheet::xl::Solid;
    });
    s.changeFormat(Area{1, 1, 1, 2}, [](Format& f) { f.font = {"ARIAL", 10, false}; });
    // Thin lines on every side of each cell from the header down to the last data row, in columns
    // A and B.
    s.changeFormat(Area{1, 1, n + 1, 2}, [](Format& f) {
        for (sheet::Border& b : f.borders) b = testsheet::thinLine();
    });
    // Row n+5 leaves rows n+2 to n+4 empty. For n = 500 column A's cell gets "=SUMA(A2:A502)", a
    // range reaching into the empty rows.
    for (int col : {1, 2}) {
        Area cell{n + 5, col, n + 5, col};
        // General overrides, for this one cell, the column's "#######0" format set earlier.
        s.changeFormat(cell, [](Format& f) { f.numberFormat = "General"; });
        std::string letter(1, char('A' + col - 1));
        s.enter(cell, "=SUMA(" + letter + "2:" + letter + std::to_string(n + 2) + ")", spanish);
        s.changeFormat(cell, [](Format& f) {
            f.fillColorIndex = 15;
            f.pattern = sheet::xl::Solid;
        });
    }
    // Widths for columns B and C, each set over its whole column.
    s.setColumnWidth(Area{1, 2, sheet::kMaxRow, 2}, 7.14);
    s.setColumnWidth(Area{1, 3, sheet::kMaxRow, 3}, 4.57);
    return s;
}

// Both sheets must give byte-equal HTML at code page 1252 and byte-equal workbook streams. The
// streams are compared inside EXPECT_TRUE, so a failure does not print the binary.
TEST(WritersOnTheModel, ExportSheetSavesAsTheTestSheetDoes) {
    sheet::Sheet model = exportThroughModel(500);
    testsheet::TestSheet expected = testsheet::exportSheet(500);
    files::StringSink fromModel, fromTest;
    files::html::writeDocument(model, fromModel, 1252);
    files::html::writeDocument(expected, fromTest, 1252);
    EXPECT_EQ(fromModel.out, fromTest.out);
    EXPECT_TRUE(files::biff::workbookStream(model) == files::biff::workbookStream(expected));
}

// Counts what a writer writes and stops it past a bound, so that a runaway document fails the
// test at once instead of filling the memory.
class BoundedSink : public files::Sink {
public:
    explicit BoundedSink(std::size_t bound) : bound_(bound) {}
    // The running total grows before the check, so size counts the write that went over. A total
    // exactly equal to the bound is allowed.
    void write(std::string_view bytes) override {
        size += bytes.size();
        if (size > bound_) throw std::length_error("the document grew past " + std::to_string(bound_) + " bytes");
    }
    // Read by the tests after a write, to compare with the plain document's size or to report how
    // far a document got.
    std::size_t size = 0;

private:
    std::size_t bound_;
};

// The sheet's HTML at code page 1252, gathered into one string.
std::string html(const sheet::Sheet& s) {
    files::StringSink out;
    files::html::writeDocument(s, out, 1252);
    return out.out;
}

// Baseline for the cleared-cell cases: one stored cell, A1 holding "a".
sheet::Sheet sheetWithA1() {
    sheet::Sheet s("Sheet1");
    s.enter(Area{1, 1, 1, 1}, "a", kEnglish);
    return s;
}

// The last cell of row 1, and a cell far below A1 in column A.
constexpr Area kXfd1{1, sheet::kMaxColumn, 1, sheet::kMaxColumn};
constexpr Area kA5000{5000, 1, 5000, 1};

// A cell that held a value once and was cleared leaves nothing behind: the files are those of
// the sheet that never had it.
TEST(WritersOnTheModel, ACellSetAndClearedLeavesTheFilesAsThoughItNeverWas) {
    struct Case {
        const char* what;
        std::function<void(sheet::Sheet&)> change;
    };
    const Case cases[] = {
        {"XFD1 set and cleared",
         [](sheet::Sheet& s) {
             s.setNumber(kXfd1, 1);
             s.clearValues(kXfd1);
         }},
        {"XFD1 and A5000 set and cleared",
         [](sheet::Sheet& s) {
             s.setNumber(kXfd1, 1);
             s.clearValues(kXfd1);
             // Entering an empty text is expected to clear the cell just as clearValues does.
             s.enter(kA5000, "1", kEnglish);
             s.enter(kA5000, "", kEnglish);
         }},
        {"A70000 set and cleared",
         [](sheet::Sheet& s) {
             s.setNumber({70000, 1, 70000, 1}, 1);
             s.clearValues({70000, 1, 70000, 1});
         }},
        {"XFD1 pasted, then an empty field pasted over it",
         [](sheet::Sheet& s) {
             s.paste(1, sheet::kMaxColumn, "1", kEnglish);
             s.paste(1, sheet::kMaxColumn, "\t", kEnglish);
         }},
        {"a formula at A5000 entered and cleared",
         [](sheet::Sheet& s) {
             s.enter(kA5000, "=SUM(A1:A2)", kEnglish);
             s.clearValues(kA5000);
         }},
    };
    // The files of the sheet that never had the extra cell, written once and compared with every
    // case.
    const sheet::Sheet plain = sheetWithA1();
    const std::string plainHtml = html(plain);
    const std::string plainXls = files::biff::workbookStream(plain);
    for (const Case& c : cases) {
        sheet::Sheet s = sheetWithA1();
        c.change(s);
        // Only A1 may remain stored after the change.
        EXPECT_EQ(s.storedCells(), 1u) << c.what;
        // The bound is the plain document's size, so any byte more throws inside the writer.
        BoundedSink bounded(plainHtml.size());
        EXPECT_NO_THROW(files::html::writeDocument(s, bounded, 1252)) << c.what;
        // The full comparison runs only when the size matched, so a grown document is reported
        // once, by the throw.
        if (bounded.size == plainHtml.size()) {
            EXPECT_EQ(html(s), plainHtml) << c.what;
        }
        std::string xls;
        // A throw leaves xls empty, and the comparison after it then fails as well.
        EXPECT_NO_THROW(xls = files::biff::workbookStream(s)) << c.what;
        EXPECT_TRUE(xls == plainXls) << c.what;
    }
}

// Whole-column and whole-row sizes and formats far out are kept once, never written as a cell
// per column or row out to them.
TEST(WritersOnTheModel, FarSizesAndColumnFormatsKeepTheFileSmall) {
    struct Case {
        const char* what;
        std::function<void(sheet::Sheet&)> change;
    };
    // Column XFD over every row, and row 1000 over every column.
    const Area columnXfd{1, sheet::kMaxColumn, sheet::kMaxRow, sheet::kMaxColumn};
    const Area row1000{1000, 1, 1000, sheet::kMaxColumn};
    const Case cases[] = {
        {"a width on column XFD and a height on row 1000",
         [&](sheet::Sheet& s) {
             s.setColumnWidth(columnXfd, 20);
             s.setRowHeight(row1000, 30);
         }},
        {"a number format on column XFD and a height on row 1000",
         [&](sheet::Sheet& s) {
             s.changeFormat(columnXfd, [](Format& f) { f.numberFormat = "0.00"; });
             s.setRowHeight(row1000, 30);
         }},
        {"a fill on row 1000 and a width on column XFD",
         [&](sheet::Sheet& s) {
             s.changeFormat(row1000, [](Format& f) { f.fillColorIndex = 6; });
             s.setColumnWidth(columnXfd, 20);
         }},
    };
    // Size of the one-cell baseline page; each case may add at most 1024 bytes to it.
    const std::size_t plain = html(sheetWithA1()).size();
    for (const Case& c : cases) {
        sheet::Sheet s = sheetWithA1();
        c.change(s);
        // Room for a style class and a few elements, not for a row or column of cells.
        BoundedSink bounded(plain + 1024);
        // On failure the message gives how many bytes had been written when the writer was
        // stopped.
        EXPECT_NO_THROW(files::html::writeDocument(s, bounded, 1252)) << c.what << ": " << bounded.size << " bytes";
    }
}

}  // namespace
