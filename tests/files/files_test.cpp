// The file writers: documents and records against fixtures written from the formats'
// documentation, number-format texts, the limits of the workbook format, the compound file,
// and the save itself (folder, temporary file, replacement).

#include "files/Biff.h"
#include "files/Cfb.h"
#include "files/FormatTable.h"
#include "files/Html.h"
#include "files/NumberFormat.h"
#include "files/Save.h"

#include "Files.h"
#include "TestSheet.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

using sheet::Format;
using testsheet::TestSheet;
namespace xl = sheet::xl;
using testing_support::readFile;

namespace {

// Reads a fixture from FIXTURE_DIR. An empty file is reported as missing, the same as an absent
// one.
std::string fixture(const std::string& name) {
    std::string text = readFile(std::string(FIXTURE_DIR) + "/" + name);
    EXPECT_FALSE(text.empty()) << "fixture " << name << " is missing";
    return text;
}

// Splits a fixture at each "----\n" and drops the separators. For example, "a\n----\nb" gives
// {"a\n", "b"}. An empty section after a final separator matches any document.
std::vector<std::string> sections(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = text.find("----\n", at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return out;
        // Skips the five characters of the separator.
        at = end + 5;
    }
}

// A fixture of records: one record per line as hex bytes, indented lines continuing it, '#'
// starting a comment.
std::vector<std::string> hexRecords(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Everything from '#' on is dropped before the line is read.
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // Only a line starting with a space continues the record before it. A tab-indented line
        // starts a new record.
        if (line[0] != ' ' || out.empty()) out.emplace_back();
        std::istringstream bytes(line);
        std::string hex;
        while (bytes >> hex) out.back().push_back(char(std::stoi(hex, nullptr, 16)));
    }
    return out;
}

// Little-endian: bytes 3C 00 read as 0x003C.
std::uint16_t u16(const std::string& s, std::size_t at) {
    return std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}
std::uint32_t u32(const std::string& s, std::size_t at) { return u16(s, at) | std::uint32_t(u16(s, at + 2)) << 16; }

// The records of a stream, each with its header, up to the zero padding at its end.
std::vector<std::string> records(const std::string& stream) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        if (stream.find_first_not_of('\0', at) == std::string::npos) break;
        std::size_t len = u16(stream, at + 2);
        out.push_back(stream.substr(at, 4 + len));
        at += 4 + len;
    }
    return out;
}

// "%02X " takes three characters, so buf[4] holds it with its terminator.
std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

std::string html(const TestSheet& s) {
    files::StringSink out;
    files::html::writeDocument(s, out, 1252);
    return out.out;
}

// The same border on all four sides.
Format borders(sheet::Border b) {
    Format f;
    for (sheet::Border& side : f.borders) side = b;
    return f;
}

Format numberFormat(const char* text) {
    Format f;
    f.numberFormat = text;
    return f;
}

Format solidFill(int color) {
    Format f;
    f.fillColorIndex = color;
    f.pattern = xl::Solid;
    return f;
}

// One small sheet per feature; each has a fixture for each writer.
struct Feature {
    // Also names the fixtures, <name>.html for the HTML writer and <name>.hex for the BIFF writer.
    const char* name;
    std::function<TestSheet()> sheet;
};

// Each lambda builds a temporary through chained calls and returns it by moving it.
const Feature kFeatures[] = {
    {"border", [] { return std::move(TestSheet().empty(1, 1, borders(testsheet::thinLine()))); }},
    {"fill", [] { return std::move(TestSheet().empty(1, 1, solidFill(15))); }},
    {"numberformat",
     [] {
         return std::move(TestSheet()
                              .number(1, 1, 1234.5, numberFormat("#,##0.00"))
                              .number(2, 1, 7, numberFormat("#######0"))
                              .number(3, 1, 45000, numberFormat("dd/mm/yy;@")));
     }},
    {"formula",
     [] {
         return std::move(TestSheet()
                              .number(1, 1, 1)
                              .number(2, 1, 2)
                              .formula(3, 1, "SUM", 1, 1, 2, 1, 3)
                              .formula(4, 1, "SUMA", 1, 1, 2, 1, 0, "#NAME?")
                              .formula(5, 1, "COUNTA", 1, 1, 2, 1, 2));
     }},
    {"widecolumn", [] { return std::move(TestSheet().text(1, 1, "wide").width(1, 30)); }},
    {"tallrow", [] { return std::move(TestSheet().number(1, 1, 1).height(1, 42)); }},
    {"escapedtext", [] { return std::move(TestSheet().text(1, 1, "<script>alert(\"x\")</script> & co")); }},
};

// Each section of the fixture must appear somewhere in the document. The sections' order is not
// checked.
TEST(HtmlWriter, FeaturesMatchTheirFixtures) {
    for (const Feature& f : kFeatures) {
        std::string doc = html(f.sheet());
        for (const std::string& part : sections(fixture(std::string(f.name) + ".html")))
            EXPECT_NE(doc.find(part), std::string::npos) << f.name << ": the document lacks\n" << part << "\nit is:\n" << doc;
    }
}

// Each fixture record must equal some written record byte for byte. On failure every written
// record of the same type is listed for comparison.
TEST(BiffWriter, FeaturesMatchTheirFixtures) {
    for (const Feature& f : kFeatures) {
        std::vector<std::string> written = records(files::biff::workbookStream(f.sheet()));
        for (const std::string& expected : hexRecords(fixture(std::string(f.name) + ".hex"))) {
            bool found = std::find(written.begin(), written.end(), expected) != written.end();
            std::string all;
            for (const std::string& r : written)
                if (u16(r, 0) == u16(expected, 0)) all += "  " + hex(r) + "\n";
            EXPECT_TRUE(found) << f.name << ": no record\n  " << hex(expected) << "\namong those of its kind:\n" << all;
        }
    }
}

// The sheet name's '&' must appear escaped, and rows 2 and 3 must be written although empty. One
// table, two col elements (columns A and B) and four rows (1 to 4) are expected.
TEST(HtmlWriter, DocumentFrame) {
    TestSheet s("A&B");
    s.text(1, 1, "x").number(4, 2, 5, numberFormat("0.00")).columnFormat(2, numberFormat("0.00"));
    std::string doc = html(s);
    for (const char* part : {"<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
                             "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
                             "xmlns=\"http://www.w3.org/TR/REC-html40\">",
                             "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\">",
                             "<meta name=ProgId content=Excel.Sheet>", "<x:Name>A&amp;B</x:Name>",
                             "<col class=xl24 width=64 style='width:48pt'>",
                             // rows 2 and 3 hold nothing and are written all the same; column B's
                             // empty cells carry its format
                             " <tr height=17 style='height:12.75pt'>\n  <td>&nbsp;</td>\n  <td class=xl24>&nbsp;</td>\n </tr>\n"
                             " <tr height=17 style='height:12.75pt'>\n  <td>&nbsp;</td>\n  <td class=xl24>&nbsp;</td>\n </tr>\n"
                             " <tr height=17 style='height:12.75pt'>\n  <td>&nbsp;</td>\n  <td class=xl24 align=right x:num=\"5\">5.00</td>\n"})
        EXPECT_NE(doc.find(part), std::string::npos) << part << "\nnot in:\n" << doc;
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<table"), 1u);
    EXPECT_EQ(count(" <col "), 2u);
    EXPECT_EQ(count(" <tr "), 4u);
}

// exportSheet(20) holds six distinct formats. The page is expected to have one .xl class for each
// except the base. The stream is expected to have 15 XF records (type 0x00E0) plus one per
// distinct format.
TEST(Writers, EqualFormatsShareOneClassAndOneXf) {
    const int n = 20;
    TestSheet s = testsheet::exportSheet(n);
    // base, column, grid, header, shaded header, sum
    const std::size_t distinct = 6;
    std::string doc = html(s);
    std::size_t classes = 0;
    // Counts class rules that start a line.
    for (std::size_t at = doc.find("\n.xl"); at != std::string::npos; at = doc.find("\n.xl", at + 1)) ++classes;
    EXPECT_EQ(classes, distinct - 1);
    std::size_t xfs = 0;
    for (const std::string& r : records(files::biff::workbookStream(s))) xfs += u16(r, 0) == 0x00E0;
    EXPECT_EQ(xfs, 15 + distinct);
}

TEST(HtmlWriter, Charsets) {
    EXPECT_EQ(files::html::charsetName(1252), "windows-1252");
    EXPECT_EQ(files::html::charsetName(1251), "windows-1251");
    EXPECT_EQ(files::html::charsetName(932), "shift_jis");
}

// General and 0 pass through as they are. Every other text is quoted with a backslash before each
// character that is not a letter or digit. For example, 0.00% becomes "0\.00\%".
TEST(HtmlWriter, NumberFormatsAsCss) {
    const std::pair<const char*, const char*> cases[] = {
        {"General", "General"}, {"0", "0"}, {"@", "\"\\@\""}, {"0.00%", "\"0\\.00\\%\""}, {"\"kg\" 0", "\"\\\"kg\\\"\\ 0\""}};
    for (auto [format, css] : cases) EXPECT_EQ(files::html::numberFormatCss(format), css) << format;
}

// A one-word name stays bare and any other is quoted. Quote, backslash, angle brackets and newline
// become CSS hex escapes followed by a space, such as \22 and \3C; the semicolon and brace stay
// inside the quotes.
TEST(HtmlWriter, FontNamesAsCss) {
    const std::pair<const char*, const char*> cases[] = {
        {"Arial", "Arial"},
        {"Times New Roman", "\"Times New Roman\""},
        {"a\"b\\c", "\"a\\22 b\\5C c\""},
        {"x;}</style>", "\"x;}\\3C /style\\3E \""},
        {"two\nlines", "\"two\\A lines\""}};
    for (auto [name, css] : cases) EXPECT_EQ(files::html::fontFamilyCss(name), css) << name;
}

TEST(HtmlWriter, TextEscapes) {
    // "\r\n" and a lone "\n" each become one <br>.
    EXPECT_EQ(files::html::escapeText("a<b>&\"c\"\r\nd\ne"), "a&lt;b&gt;&amp;&quot;c&quot;<br>d<br>e");
    EXPECT_EQ(files::html::escapeText("A\xF1o \x80"), "A\xF1o \x80");  // ANSI bytes stay as they are
}

// A medium weight is written as 1.0pt and a hairline as .5pt hairline. Colour index 3 becomes red
// and Automatic becomes windowtext. A None line style gives none whatever its weight.
TEST(HtmlWriter, BordersAndColours) {
    EXPECT_EQ(files::html::borderCss({xl::Continuous, xl::Medium, xl::Automatic}), "1.0pt solid windowtext");
    EXPECT_EQ(files::html::borderCss({xl::Continuous, xl::Hairline, 3}), ".5pt hairline red");
    EXPECT_EQ(files::html::borderCss({xl::None, xl::Thin, xl::Automatic}), "none");
    EXPECT_EQ(files::html::paletteColor(15), "silver");
    EXPECT_EQ(files::html::paletteColor(36), "#FFFF99");
    // sides that differ are written one by one
    Format f;
    f.borders[sheet::Top] = testsheet::thinLine();
    // Compared with a base that has no borders, the class lists all four sides separately,
    // including the three that are none.
    std::string cls = files::html::styleClass("xl30", f, Format{});
    EXPECT_EQ(cls, ".xl30\n\t{mso-style-parent:style0;\n\tborder-top:.5pt solid windowtext;\n\tborder-right:none;\n"
                   "\tborder-bottom:none;\n\tborder-left:none;}\n");
}

// The shortest text that gives the value back, with an exponent written as E+.
TEST(NumberFormat, ExactValueTexts) {
    EXPECT_EQ(files::exactText(1234.5), "1234.5");
    EXPECT_EQ(files::exactText(0.1), "0.1");
    EXPECT_EQ(files::exactText(1e300), "1E+300");
}

// Column letters are the model's (sheetmodel_test's table).
TEST(FormatTable, Sizes) {
    EXPECT_EQ(files::columnPixels(8.43), 64);
    EXPECT_EQ(files::columnWidthUnits(8.43), 2340);
    EXPECT_EQ(files::columnPixels(0), 0);
    // Row heights in points convert at 4/3 pixels per point: 12.75 * 4 / 3 = 17 and 42 * 4 / 3 =
    // 56.
    EXPECT_EQ(files::rowPixels(12.75), 17);
    EXPECT_EQ(files::rowPixels(42), 56);
}

// 20000 bytes of data become a record of 8224 bytes and two CONTINUE records (0x003C). The last
// one holds 20000 - 2 * 8224 = 3552 bytes.
TEST(BiffRecords, LongDataContinues) {
    std::string data(20000, 'x');
    std::vector<std::string> parts = records(files::biff::record(0x1234, data));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(u16(parts[0], 0), 0x1234);
    EXPECT_EQ(u16(parts[1], 0), 0x003C);
    EXPECT_EQ(u16(parts[2], 0), 0x003C);
    EXPECT_EQ(parts[0].size() - 4, 8224u);
    EXPECT_EQ(parts[2].size() - 4, 20000u - 2 * 8224);
}

// The first record has 8224 bytes: 8 of counts, then the first string's 2-byte length and flags
// byte. That leaves 8224 - 11 = 8213 'a's, and the next record starts with the remaining 87.
TEST(BiffRecords, SharedStringsSplitOnlyBetweenCharacters) {
    files::biff::SharedStrings sst;
    // 8 bytes of counts, then a one-byte string that runs past the record's end, then a
    // two-byte string ("\x80" is the euro sign, beyond one byte) that runs past the next one.
    sst.add(std::string(8300, 'a'));
    sst.add(std::string(8300, '\x80'));
    sst.add("a");
    sst.add("a");
    std::vector<std::string> parts = records(sst.records(1000));
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(u16(parts[0], 0), 0x00FC);
    // add was called four times with three different texts, so the repeated "a" counts once among
    // the distinct strings.
    EXPECT_EQ(u32(parts[0], 4), 4u);  // references
    EXPECT_EQ(u32(parts[0], 8), 3u);  // distinct strings
    EXPECT_EQ(parts[0].size(), 4u + 8224);
    // The first CONTINUE goes on with the rest of the 'a's: its flags byte says one byte each.
    EXPECT_EQ(u16(parts[1], 0), 0x003C);
    EXPECT_EQ(parts[1][4], '\0');
    // The first CONTINUE starts with a flags byte of 0 and then the 87 remaining 'a's, so the wide
    // string's header starts at 5 + 87 = 92.
    EXPECT_EQ(parts[1].substr(5, 8300 - (8224 - 11)), std::string(8300 - (8224 - 11), 'a'));
    // Every piece of the wide string holds whole characters, and a continuation of it starts
    // with the two-byte flag.
    std::size_t wideStart = 5 + (8300 - (8224 - 11));
    EXPECT_EQ(u16(parts[1], wideStart), 8300);
    EXPECT_EQ(parts[1][wideStart + 2], '\x01');
    EXPECT_EQ((parts[1].size() - wideStart - 3) % 2, 0u);
    EXPECT_EQ(parts[2][4], '\x01');
    // The two-byte form holds the euro sign as 0x20AC.
    EXPECT_EQ(u16(parts[2], 5), 0x20AC);
    EXPECT_EQ(u16(parts.back(), 0), 0x00FF);  // EXTSST
    // The EXTSST offset is the argument plus 12: the record's 4-byte header and its 8 bytes of
    // counts. The in-record offset is that same 12.
    EXPECT_EQ(u32(parts.back(), 6), 1000u + 12);  // the first string starts after the counts
    EXPECT_EQ(u16(parts.back(), 10), 12);
}

// 65536 rows by 256 columns is accepted. One row or one column more is refused, with the limit
// named in the message, while the HTML writer takes the same sheet.
TEST(BiffWriter, SheetLimits) {
    struct Case {
        int rows, cols;
        const char* refusal;  // null: accepted
    };
    const Case cases[] = {{65536, 256, nullptr}, {65537, 1, "65,536 rows"}, {1, 257, "256 columns"}};
    for (const Case& c : cases) {
        TestSheet s;
        s.number(1, 1, 1).extent(c.rows, c.cols);
        if (!c.refusal) {
            EXPECT_NO_THROW(files::biff::workbookStream(s)) << c.rows << "x" << c.cols;
            continue;
        }
        try {
            files::biff::workbookStream(s);
            ADD_FAILURE() << c.rows << "x" << c.cols << " was not refused";
        } catch (const files::SaveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        files::StringSink out;
        EXPECT_NO_THROW(files::html::writeDocument(s, out, 1252));  // a web page has no such limit
    }
    TestSheet beyond;
    // A formula referring to row 70000 is refused even though the sheet's own extent is small.
    beyond.formula(1, 1, "SUM", 2, 1, 70000, 1, 0);
    EXPECT_THROW(files::biff::workbookStream(beyond), files::SaveError);
}

TEST(BiffWriter, SizesWithoutCells) {
    TestSheet s;
    s.height(3, 30).width(2, 20);
    std::vector<std::string> written = records(files::biff::workbookStream(s));
    auto has = [&](const char* bytes, std::size_t n) {
        return std::find(written.begin(), written.end(), std::string(bytes, n)) != written.end();
    };
    // DIMENSIONS record: type 0x0200, 14 bytes of data, all zero.
    EXPECT_TRUE(has("\x00\x02\x0E\x00" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 18));  // DIMENSIONS of no cells
    // ROW 3 with no cells, 600 twips set by hand
    EXPECT_TRUE(has("\x08\x02\x10\x00" "\x02\x00\0\0\0\0\x58\x02\0\0\0\0\x40\x01\x0F\x00", 20));
}

// Reads a stream back from a compound file by its FAT, with the DIFAT where there is one.
std::string readCompoundStream(const std::string& file, std::string& name) {
    EXPECT_EQ(file.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(u16(file, 0x1A), 3);     // major version
    EXPECT_EQ(u16(file, 0x1E), 9);     // 512-byte sectors
    EXPECT_EQ(file.size() % 512, 0u);
    auto sector = [&](std::uint32_t s) { return 512 + std::size_t(s) * 512; };
    std::vector<std::uint32_t> fatSectors;
    for (int i = 0; i < 109 && fatSectors.size() < u32(file, 0x2C); ++i) fatSectors.push_back(u32(file, 0x4C + 4 * i));
    for (std::uint32_t d = u32(file, 0x44); d != 0xFFFFFFFE && fatSectors.size() < u32(file, 0x2C);) {
        for (int i = 0; i < 127 && fatSectors.size() < u32(file, 0x2C); ++i) fatSectors.push_back(u32(file, sector(d) + 4 * i));
        d = u32(file, sector(d) + 4 * 127);
    }
    EXPECT_EQ(fatSectors.size(), u32(file, 0x2C));
    // Each FAT sector holds 128 entries, so sector s's successor lives in FAT sector s / 128 at
    // slot s % 128.
    auto next = [&](std::uint32_t s) { return u32(file, sector(fatSectors[s / 128]) + 4 * (s % 128)); };
    for (std::uint32_t f : fatSectors) EXPECT_EQ(next(f), 0xFFFFFFFDu);  // marked as FAT sectors
    std::size_t dir = sector(u32(file, 0x30));
    EXPECT_EQ(file[dir + 0x42], 5);  // root entry
    std::size_t entry = dir + 128;
    EXPECT_EQ(file[entry + 0x42], 2);  // a stream
    name.clear();
    // The name length at 0x40 counts UTF-16 bytes including the terminator. The low byte of each
    // character is kept.
    for (int i = 0; i < u16(file, entry + 0x40) / 2 - 1; ++i) name += char(file[entry + 2 * i]);
    std::uint32_t size = u32(file, entry + 0x78);
    std::string stream;
    for (std::uint32_t s = u32(file, entry + 0x74); s != 0xFFFFFFFE; s = next(s)) stream += file.substr(sector(s), 512);
    EXPECT_GE(stream.size(), size);
    stream.resize(size);
    return stream;
}

TEST(CompoundFile, StreamsReadBackWholeAtEverySize) {
    // 8 MB needs more FAT sectors than the header lists: DIFAT sectors hold the rest.
    for (std::size_t size : {std::size_t(4096), std::size_t(4097), std::size_t(130 * 512), std::size_t(8) << 20}) {
        std::string stream(size, '\0');
        // A pattern that varies along the stream, so a sector read out of order changes the bytes.
        for (std::size_t i = 0; i < size; ++i) stream[i] = char((i * 7919) >> 3);
        files::StringSink out;
        files::cfb::write(stream, u"Workbook", out);
        std::string name;
        EXPECT_EQ(readCompoundStream(out.out, name) == stream, true) << size;
        EXPECT_EQ(name, "Workbook");
        // The header's DIFAT sector count at 0x48 must be nonzero for the 8 MB stream only.
        EXPECT_EQ(u32(out.out, 0x48) != 0, size > (std::size_t(8) << 19)) << "DIFAT sectors for " << size;
    }
}

// A folder of its own for each save test, removed with everything in it.
class SaveTest : public ::testing::Test {
protected:
    // The folder is named by process and test. CreateDirectoryA fails, and the test with it, if
    // the folder is already there.
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "files_test_" + std::to_string(GetCurrentProcessId()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }
    void TearDown() override {
        for (const std::string& f : entries()) {
            // The read-only attribute is cleared first, so the file the read-only test leaves can
            // be deleted.
            SetFileAttributesA((folder_ + "\\" + f).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA((folder_ + "\\" + f).c_str());
        }
        RemoveDirectoryA(folder_.c_str());
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((folder_ + "\\*").c_str(), &data);
        // A folder that cannot be listed gives no entries.
        if (h == INVALID_HANDLE_VALUE) return out;
        do {
            std::string n = data.cFileName;
            if (n != "." && n != "..") out.push_back(n);
        } while (FindNextFileA(h, &data));
        FindClose(h);
        return out;
    }
    std::string path(const char* name) const { return folder_ + "\\" + name; }
    std::string folder_;
};

// Why the save was refused, or "" when it was written.
std::string saveRefusal(const sheet::SheetView& sheet, const std::string& path, int format) {
    try {
        files::saveWorkbook(sheet, path, format);
        return {};
    } catch (const files::SaveError& e) {
        return e.what();
    }
}

// A 100000-byte file is already at the target. The page written over it must be shorter, start
// with "<html " and end with "</html>\n". The .xls must hold the workbook stream, and only the two
// saved files may remain.
TEST_F(SaveTest, WritesBothFormatsAndReplacesAnOldFile) {
    TestSheet s = testsheet::exportSheet(3);
    {
        std::ofstream old(path("demo.htm"), std::ios::binary);
        old << std::string(100000, 'z');
    }
    ASSERT_EQ(saveRefusal(s, path("demo.htm"), sheet::xl::Html), "");
    ASSERT_EQ(saveRefusal(s, path("demo.xls"), sheet::xl::WorkbookNormal), "");
    std::string doc = readFile(path("demo.htm"));
    EXPECT_EQ(doc.substr(0, 6), "<html ");
    EXPECT_LT(doc.size(), 100000u);  // nothing of the old file is left
    EXPECT_EQ(doc.substr(doc.size() - 8), "</html>\n");
    std::string name;
    std::string stream = readCompoundStream(readFile(path("demo.xls")), name);
    EXPECT_EQ(stream, files::biff::workbookStream(s));
    EXPECT_EQ(entries(), (std::vector<std::string>{"demo.htm", "demo.xls"}));  // no temporary file left
}

// A missing folder, an empty name, an unsupported format number, a sheet too tall for the workbook
// format and a folder as the target are each refused. Afterwards only the old kept.xls may remain,
// still holding "old".
TEST_F(SaveTest, RefusalsLeaveNoFileBehind) {
    TestSheet big;
    big.number(1, 1, 1).extent(70000, 1);
    {
        std::ofstream old(path("kept.xls"), std::ios::binary);
        old << "old";
    }
    struct Case {
        const TestSheet* sheet;
        std::string path;
        int format;
        const char* says;
    };
    TestSheet small = testsheet::exportSheet(2);
    const Case cases[] = {
        {&small, folder_ + "\\missing\\demo.htm", sheet::xl::Html, "does not exist"},
        {&small, folder_ + "\\missing\\demo.xls", sheet::xl::WorkbookNormal, "does not exist"},
        {&small, "", sheet::xl::Html, "No file name"},
        {&small, path("demo.txt"), 51, "cannot be saved here"},
        {&big, path("kept.xls"), sheet::xl::WorkbookNormal, "65,536"},  // refused while being written
        {&small, folder_, sheet::xl::Html, "a folder of that name"},
    };
    for (const Case& c : cases) {
        std::string why = saveRefusal(*c.sheet, c.path, c.format);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.path << ": " << why;
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"kept.xls"});
    EXPECT_EQ(readFile(path("kept.xls")), "old");
}

// The message must name the path and say the file is read-only. The old file must stay as it was,
// with nothing beside it.
TEST_F(SaveTest, AReadOnlyTargetIsRefusedAndKept) {
    {
        std::ofstream old(path("ro.htm"), std::ios::binary);
        old << "old";
    }
    SetFileAttributesA(path("ro.htm").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string why = saveRefusal(testsheet::exportSheet(2), path("ro.htm"), sheet::xl::Html);
    EXPECT_NE(why.find("Cannot save \"" + path("ro.htm") + "\": the file that is there is read-only."),
              std::string::npos) << why;
    EXPECT_EQ(entries(), std::vector<std::string>{"ro.htm"});
    EXPECT_EQ(readFile(path("ro.htm")), "old");
}

}  // namespace
