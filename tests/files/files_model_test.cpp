// The writers against the server's cell model: the export's sheet made through the model, the
// way the export's calls reach it, is saved exactly as the in-test sheet of the same content.

#include "files/Biff.h"
#include "files/Html.h"
#include "model/Sheet.h"

#include "TestSheet.h"

#include <gtest/gtest.h>

namespace {

using sheet::Area;
using sheet::Format;

sheet::Sheet exportThroughModel(int n) {
    const sheet::Locale spanish{',', '.', sheet::Language::Spanish};
    sheet::Sheet s("Sheet1");
    s.setName("New");
    s.setRowHeight(Area{1, 1, 1, sheet::kMaxColumn}, 42);
    for (int col : {1, 2})
        s.changeFormat(Area{1, col, sheet::kMaxRow, col}, [](Format& f) { f.numberFormat = "#######0"; });
    s.changeFormat(Area{1, 1, 1, 2}, [](Format& f) {
        f.horizontal = f.vertical = sheet::xl::Center;
        f.wrap = false;
    });
    s.paste(1, 1, "Code\tNumber\t", spanish);
    std::string data;
    char field[16];
    for (int i = 1; i <= n; ++i) {
        for (int k : {2, 3, 4}) {
            std::snprintf(field, sizeof field, "%10d\t", i * k);
            data += field;
        }
        data += "\r\n";
    }
    s.paste(2, 1, data, spanish);
    s.changeFormat(Area{1, 1, 1, 1}, [](Format& f) {
        f.fillColorIndex = 15;
        f.pattern = sheet::xl::Solid;
    });
    s.changeFormat(Area{1, 1, 1, 2}, [](Format& f) { f.font = {"ARIAL", 10, false}; });
    s.changeFormat(Area{1, 1, n + 1, 2}, [](Format& f) {
        for (sheet::Border& b : f.borders) b = testsheet::thinLine();
    });
    for (int col : {1, 2}) {
        Area cell{n + 5, col, n + 5, col};
        s.changeFormat(cell, [](Format& f) { f.numberFormat = "General"; });
        std::string letter(1, char('A' + col - 1));
        s.enter(cell, "=SUMA(" + letter + "2:" + letter + std::to_string(n + 2) + ")", spanish);
        s.changeFormat(cell, [](Format& f) {
            f.fillColorIndex = 15;
            f.pattern = sheet::xl::Solid;
        });
    }
    s.setColumnWidth(Area{1, 2, sheet::kMaxRow, 2}, 7.14);
    s.setColumnWidth(Area{1, 3, sheet::kMaxRow, 3}, 4.57);
    return s;
}

TEST(WritersOnTheModel, ExportSheetSavesAsTheTestSheetDoes) {
    sheet::Sheet model = exportThroughModel(500);
    testsheet::TestSheet expected = testsheet::exportSheet(500);
    files::StringSink fromModel, fromTest;
    files::html::writeDocument(model, fromModel, 1252);
    files::html::writeDocument(expected, fromTest, 1252);
    EXPECT_EQ(fromModel.out, fromTest.out);
    EXPECT_TRUE(files::biff::workbookStream(model) == files::biff::workbookStream(expected));
}

}  // namespace
