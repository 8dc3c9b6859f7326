// Writes the sample files that the Linux-side readers check: the export's sheet in both
// formats, a sheet with one of each feature, and a sheet of many strings.
//   files_samples <folder>

#include "files/Save.h"

#include "TestSheet.h"

#include <cstdio>
#include <string>

using sheet::Format;
using testsheet::TestSheet;
namespace xl = sheet::xl;

namespace {

TestSheet featureSheet() {
    TestSheet s("Features");
    Format money, date, text;
    money.numberFormat = "#,##0.00";
    date.numberFormat = "dd/mm/yy;@";
    text.numberFormat = "@";
    s.text(1, 1, "<script>alert(1)</script>");
    s.number(2, 1, 1234.5, money);
    s.number(3, 1, 45000, date);
    s.text(4, 1, "007", text);
    s.formula(5, 1, "SUMA", 2, 1, 3, 1, 0, "#NAME?");
    s.formula(6, 1, "COUNTA", 1, 1, 4, 1, 4);
    Format boxed;
    for (sheet::Border& b : boxed.borders) b = {xl::Continuous, xl::Medium, 3};
    s.empty(1, 2, boxed);
    Format yellow;
    yellow.fillColorIndex = 6;
    yellow.pattern = xl::Solid;
    s.number(1, 3, 1, yellow);
    s.width(4, 30).height(7, 30).text(7, 4, "tall");
    Format bold;
    bold.font = {"Verdana", 12, true};
    bold.horizontal = xl::Right;
    s.text(1, 5, "bold", bold);
    Format wrapped;
    wrapped.wrap = true;
    wrapped.vertical = xl::Top;
    s.text(2, 5, "two\nlines", wrapped);
    s.text(1, 6, "A\xF1o 2024 \x96 \x80" "5");  // windows-1252: an n with tilde, an en dash, the euro sign
    return s;
}

// Enough strings for the shared string table to run over many CONTINUE records, with a long
// one that spans several and some that need two bytes per character.
TestSheet stringSheet() {
    TestSheet s("Strings");
    char buf[64];
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(buf, sizeof buf, i % 7 == 0 ? "\x80 %05d wide" : "text %05d", i);
        s.text(i + 1, 1, buf);
        s.text(i + 1, 2, "repeated");
    }
    std::string longText;
    for (int i = 0; longText.size() < 20000; ++i) longText += std::to_string(i) + " ";
    s.text(1, 3, longText);
    return s;
}

// Texts that would be markup if the writer let them through: each in a cell, as a font name
// and as a number format, and markup in the sheet name. check_markup.py holds the same list and
// reads the page back.
TestSheet hostileSheet() {
    const char* const hostile[] = {
        "Arial;}</style><script>alert('font')</script><style>x{",
        "</style><script>alert(1)</script>",
        "\"><img src=x onerror=alert(2)>",
        "'><b x='",
        "--><!--",
        "\\\";}td{color:red}x{",
        "</td></tr></table><p>",
    };
    TestSheet s("<b>a'\"&--></b>");
    int row = 1;
    for (const char* text : hostile) {
        Format font, format;
        font.font.name = text;
        format.numberFormat = text;
        s.text(row, 1, text).text(row, 2, "font", font).text(row, 3, "format", format);
        ++row;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: files_samples <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    struct Sample {
        TestSheet sheet;
        const char* name;
    };
    Sample samples[] = {{testsheet::exportSheet(500), "export"},
                        {testsheet::exportSheet(500, "SUMA"), "export_unknown"},
                        {featureSheet(), "features"},
                        {stringSheet(), "strings"},
                        {hostileSheet(), "hostile"}};
    int failures = 0;
    for (const Sample& s : samples) {
        for (auto [ext, format] : {std::pair{".htm", sheet::xl::Html}, std::pair{".xls", sheet::xl::WorkbookNormal}}) {
            std::string path = folder + "\\" + s.name + ext;
            try {
                files::saveWorkbook(s.sheet, path, format);
                std::printf("%s: written\n", path.c_str());
            } catch (const files::SaveError& e) {
                std::printf("%s: %s\n", path.c_str(), e.what());
                ++failures;
            }
        }
    }
    return failures ? 1 : 0;
}
