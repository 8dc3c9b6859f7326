/*
 * Unit tests for the sheet model, run without the server process. They cover A1 addresses, number
 * parsing and format-code translation in English and Spanish, the one-function formulas the model
 * evaluates, how numbers and text are shown through format codes, and the splitting of
 * tab-separated paste text. The Sheet tests then build on these pieces: pasting, entering
 * formulas, formatting cells, rows, columns and the whole sheet, and sizing rows and columns. They
 * check which cells stay in the store, which requests are refused whole, and the order in which
 * cells are streamed out.
 */
#include "model/Address.h"
#include "model/Display.h"
#include "model/Formula.h"
#include "model/Locale.h"
#include "model/PasteText.h"
#include "model/Sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace sheet;

namespace {

// As the parse tests below bear out, each Locale gives the decimal mark, then the grouping mark,
// then the language of function names.
const Locale kEnglish{'.', ',', Language::English};
const Locale kSpanish{',', '.', Language::Spanish};

TEST(Address, ColumnLettersAtTheEdges) {
    // Column numbers use base 26 with no zero digit. 27 is AA, 52 is AZ, 702 = 26·26 + 26 is ZZ,
    // and 703 starts three letters. 16384 (XFD) is the last column, and both 0 and 16385 give an
    // empty string.
    const std::pair<int, const char*> cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"},
        {16384, "XFD"}, {0, ""}, {16385, ""}};
    for (auto [col, letters] : cases) {
        EXPECT_EQ(columnLetters(col), letters) << col;
        // Only letters that a column produced can be checked on the way back; an empty string has
        // no column to return.
        if (*letters) {
            EXPECT_EQ(columnNumber(letters), col) << letters;
        }
    }
    // Lower case is accepted; a column beyond XFD, or letters followed by digits, give 0.
    EXPECT_EQ(columnNumber("xfd"), 16384);
    EXPECT_EQ(columnNumber("XFE"), 0);
    EXPECT_EQ(columnNumber("A1"), 0);
}

TEST(Address, ParsesTheFormsTheApplicationTakes) {
    struct Case {
        const char* text;
        Area area;
    };
    // Area is {top row, left column, bottom row, right column}, so "a1:b501" becomes {1, 1, 501,
    // 2}. A whole column runs from row 1 to kMaxRow, and a whole row from column 1 to kMaxColumn.
    const Case cases[] = {
        {"A1", {1, 1, 1, 1}},
        {"a1:b501", {1, 1, 501, 2}},
        {"$A$1:$B$2", {1, 1, 2, 2}},
        {"AA3:BA4", {3, 27, 4, 53}},
        {"B5:A1", {1, 1, 5, 2}},  // corners put in order
        {"XFD1048576", {1048576, 16384, 1048576, 16384}},
        {"C:C", {1, 3, kMaxRow, 3}},
        {"$A:$B", {1, 1, kMaxRow, 2}},
        {"1:1", {1, 1, 1, kMaxColumn}},
        {"$2:$3", {2, 1, 3, kMaxColumn}},
    };
    for (const auto& c : cases) {
        auto area = parseAddress(c.text);
        ASSERT_TRUE(area) << c.text;
        EXPECT_EQ(*area, c.area) << c.text;
    }
}

TEST(Address, RefusesWithAReason) {
    struct Case {
        const char* text;
        const char* reason;  // a piece of the explanation
    };
    // Each text must be refused, and the explanation must contain the given fragment. A lone "A"
    // or "1" needs its ":" partner, and "A1:B" mixes a cell with a column.
    const Case cases[] = {
        {"A0", "Row 0"},         {"A0:B2", "Row 0"},      {"XFE1", "beyond the last column"},
        {"A1048577", "beyond the last row"}, {"", "not a cell"}, {"A", "single cell"},
        {"1", "single cell"},    {"A1:", "not a cell"},   {"A1:B", "alike"},
        {"A1B", "not a cell"},   {"1A", "not a cell"},    {"A-1", "not a cell"},
        {"A1:B2:C3", "not a cell"}, {"$$A1", "not a cell"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(parseAddress(c.text, &problem)) << c.text;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.text << ": " << problem;
    }
}

// Output is always absolute, and areas spanning full columns or rows come back as "$C:$C" or
// "$2:$2" rather than with row 1048576.
TEST(Address, AbsoluteText) {
    EXPECT_EQ(addressText({1, 1, 1, 1}), "$A$1");
    EXPECT_EQ(addressText({1, 1, 501, 2}), "$A$1:$B$501");
    EXPECT_EQ(addressText({1, 3, kMaxRow, 3}), "$C:$C");
    EXPECT_EQ(addressText({2, 1, 2, kMaxColumn}), "$2:$2");
}

TEST(Locale, NumbersAsTypedInEachLanguage) {
    struct Case {
        const char* text;
        std::optional<double> english, spanish;
    };
    const std::optional<double> no;
    // An empty optional means the text stays text. "1.234" is 1.234 in English but 1234 in
    // Spanish, where '.' groups three digits; that is also why "0.5" is not a Spanish number.
    // Outer spaces are allowed but inner ones are not, and "50%" is divided by 100.
    const Case cases[] = {
        {"         2", 2, 2},
        {"2  ", 2, 2},
        {"-5", -5, -5},
        {"+7", 7, 7},
        {"0,5", no, 0.5},
        {"0.5", 0.5, no},        // "0.5" is no grouping in Spanish: a text
        {"1234.50", 1234.5, no},
        {"1234,50", no, 1234.5},
        {"1,234.5", 1234.5, no},
        {"1.234,5", no, 1234.5},
        {"1.234", 1.234, 1234},
        {"12,34", no, 12.34},
        {"1,2345", no, 1.2345},
        {".5", 0.5, no},
        {"1e3", 1000, 1000},
        {"50%", 0.5, 0.5},
        {"", no, no},
        {"   ", no, no},
        {"abc", no, no},
        {"2a", no, no},
        {"1e", no, no},
        {"-", no, no},
        {"1 2", no, no},
        {"12/31/05", no, no},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseNumber(c.text, kEnglish), c.english) << "en: \"" << c.text << "\"";
        EXPECT_EQ(parseNumber(c.text, kSpanish), c.spanish) << "es: \"" << c.text << "\"";
    }
}

TEST(Locale, NumberFormatsBetweenLocalAndCanonical) {
    struct Case {
        const char* spanish;
        const char* canonical;
    };
    // Each pair must map both ways under the Spanish locale, which swaps '.' and ',' outside
    // quotes, escapes and brackets. English leaves a canonical format unchanged.
    const Case cases[] = {
        {"###.##0,00", "###,##0.00"},
        {"#######0", "#######0"},
        {"dd/mm/yy;@", "dd/mm/yy;@"},
        {"General", "General"},
        {"0,0\" u.\"", "0.0\" u.\""},       // quoted literal kept
        {"0,00\\.", "0.00\\."},             // escaped character kept
        {"[$-409]0,0", "[$-409]0.0"},       // bracketed part kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonicalNumberFormat(c.spanish, kSpanish), c.canonical) << c.spanish;
        EXPECT_EQ(localNumberFormat(c.canonical, kSpanish), c.spanish) << c.canonical;
        EXPECT_EQ(canonicalNumberFormat(c.canonical, kEnglish), c.canonical) << c.canonical;
    }
}

TEST(Formula, FunctionNamesInTheirLanguage) {
    struct Case {
        const char* text;
        Language language;
        FunctionKind kind;
        const char* function;
        // The default area {2, 1, 502, 1} is A2:A502, which most cases share.
        Area area = {2, 1, 502, 1};
    };
    // Function names are looked up in the given language only. A name from the other language, or
    // an unknown one, still parses, with kind Unknown and the name kept as written.
    const Case cases[] = {
        {"=SUMA(A2:A502)", Language::Spanish, FunctionKind::Sum, "SUM"},
        {"=suma(a2:a502)", Language::Spanish, FunctionKind::Sum, "SUM"},
        {"=CONTARA(B2:B503)", Language::Spanish, FunctionKind::CountA, "COUNTA", {2, 2, 503, 2}},
        {"=SUM(A2:A502)", Language::English, FunctionKind::Sum, "SUM"},
        {"=COUNTA(A2:A502)", Language::English, FunctionKind::CountA, "COUNTA"},
        {"=SUMA(A2:A502)", Language::English, FunctionKind::Unknown, "SUMA"},
        {"=SUM(A2:A502)", Language::Spanish, FunctionKind::Unknown, "SUM"},
        {"=NOSUCH(A1)", Language::English, FunctionKind::Unknown, "NOSUCH", {1, 1, 1, 1}},
        {" = SUM ( $A$2:A502 ) ", Language::English, FunctionKind::Sum, "SUM"},
    };
    for (const auto& c : cases) {
        auto parsed = parseFormula(c.text, c.language);
        ASSERT_TRUE(std::holds_alternative<Formula>(parsed)) << c.text;
        const Formula& f = std::get<Formula>(parsed);
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_EQ(f.function, c.function) << c.text;
        EXPECT_EQ(f.area, c.area) << c.text;
    }
}

TEST(Formula, RefusesWhatItDoesNotEvaluate) {
    // Only one function applied to a single valid range is taken. Anything else, including a bad
    // row in the range, yields the explanation string in place of a Formula.
    const char* cases[] = {"=AVERAGE(A1:A2)", "=A1", "=1+2", "=SUM(A1,B1)", "=SUM(A1:A2)+1",
                           "=SUM()", "=SUM(A0:A2)", "=SUM(1)", "=", "=(A1)"};
    for (const char* text : cases) {
        auto parsed = parseFormula(text, Language::English);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_NE(std::get<std::string>(parsed).find("not one this server evaluates"),
                  std::string::npos) << text;
    }
    // A function of the application in the other language is known there only.
    EXPECT_TRUE(std::holds_alternative<std::string>(parseFormula("=PROMEDIO(A1:A2)", Language::Spanish)));
    EXPECT_TRUE(std::holds_alternative<Formula>(parseFormula("=PROMEDIO(A1:A2)", Language::English)));
}

// The one table of shown texts: the window, AutoFit and the files all render through it.
TEST(Display, NumbersThroughTheirFormats) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    // General uses at most 11 characters. 1234.5678901234 becomes 1234.567890 and drops its
    // trailing zero, giving "1234.56789"; 123456789012 has no room and switches to "1.23457E+11".
    // The "#,##0," code divides by 1000, so 1234567 shows as 1,235. Fractions take the closest
    // denominator that fits: 0.3 gives 2/7. Serial 38717 is 31/12/2005, and 60 is the 1900
    // system's 29 February.
    const Case cases[] = {
        {2, "General", "2"},
        {-5, "General", "-5"},
        {-4, "General", "-4"},
        {1234.5, "General", "1234.5"},
        {0.1 + 0.2, "General", "0.3"},
        {1.0 / 3, "General", "0.333333333"},
        {-1.0 / 3, "General", "-0.33333333"},  // the sign counts in the 11 characters
        {1234.5678901234, "General", "1234.56789"},
        {250500, "General", "250500"},
        {123456789012.0, "General", "1.23457E+11"},
        {1e-10, "General", "1E-10"},
        {5, "@", "5"},
        {2, "#######0", "2"},
        {250500, "#######0", "250500"},
        {2.6, "#######0", "3"},
        {2.5, "#######0", "3"},  // halves away from zero
        {-2.5, "#######0", "-3"},
        {0, "#######0", "0"},
        {123456789012.0, "#######0", "123456789012"},
        {1234.5, "###,##0.00", "1,234.50"},
        {1234.5, "#,##0.00", "1,234.50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {-1234567.891, "#,##0.00", "-1,234,567.89"},
        {999.995, "#,##0.00", "1,000.00"},  // the carry runs into a new group
        {1.005, "0.00", "1.01"},            // 15 significant digits first, as the application rounds
        {-0.001, "0.00", "0.00"},           // no minus sign on a shown zero
        {1234567, "#,##0,", "1,235"},
        {0.5, "0%", "50%"},
        {0.1234, "0.0%", "12.3%"},
        {0.5, "#.##", ".5"},
        {0.4, "#", ""},
        {0.5, "#", "1"},
        {3.5, "0.0#", "3.5"},
        {3.14159, "0.0#", "3.14"},
        {12, "0.0;(0.0)", "12.0"},
        {-12, "0.0;(0.0)", "(12.0)"},
        {-5, "0;(0)", "(5)"},
        {0, "0;-0;\"zero\"", "zero"},
        {1234, "0.00E+00", "1.23E+03"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.00012345, "0.00E+00", "1.23E-04"},
        {5, "\"n=\"0", "n=5"},
        {0.5, "0 ?/?", "0 1/2"},  // the nearest fraction with a one-digit denominator
        {1.75, "# ?/?", "1 3/4"},
        {0.3, "# ?/?", " 2/7"},
        {3, "# ?/?", "3    "},     // a whole number keeps the fraction's places blank
        {-1.5, "?/?", "-3/2"},     // no whole part: all of it in the fraction
        {0.34, "# ?\?/?\?", " 17/50"},
        {2.3, "# ?/4", "2 1/4"},   // a fixed denominator
        {38717, "dd/mm/yy;@", "31/12/05"},
        {38717, "mm/dd/yyyy", "12/31/2005"},
        {45000, "dd/mm/yy;@", "15/03/23"},
        {45000.75, "yyyy-mm-dd hh:mm", "2023-03-15 18:00"},
        {60, "dd/mm/yyyy", "29/02/1900"},  // the day that the 1900 system counts
        {61, "dd/mm/yyyy", "01/03/1900"},
        {60, "d mmm yyyy", "29 Feb 1900"},
        {61, "d mmm yyyy", "1 Mar 1900"},
        {1, "d/m/yy", "1/1/00"},
        {1, "dddd", "Sunday"},  // serial 1 of the 1900 system
        {0.75, "hh:mm", "18:00"},
        {-1, "dd/mm/yyyy", "###########"},  // no date before the first day
    };
    // Every case uses the English locale; the two Spanish checks after it only swap the decimal
    // and grouping marks.
    for (const auto& c : cases)
        EXPECT_EQ(displayNumber(c.value, c.format, kEnglish), c.text) << c.value << " as " << c.format;
    EXPECT_EQ(displayNumber(1234.5, "#,##0.00", kSpanish), "1.234,50");
    EXPECT_EQ(displayNumber(1.0 / 3, "General", kSpanish), "0,333333333");
    EXPECT_EQ(displayText("abc", "General"), "abc");
    EXPECT_EQ(displayText("abc", "@"), "abc");
    // Text takes the fourth section of a format, and '@' stands for the text itself.
    EXPECT_EQ(displayText("abc", "0;0;0;\"<\"@\">\""), "<abc>");
}

// Flattens each callback into "row,col=field" with row and column counted from zero, so tests can
// compare whole splits as lists.
std::vector<std::string> fieldsOf(std::string_view text) {
    std::vector<std::string> out;
    splitPasteText(text, [&](int r, int c, std::string_view f) {
        out.push_back(std::to_string(r) + "," + std::to_string(c) + "=" + std::string(f));
    });
    return out;
}

TEST(PasteText, RowsFieldsAndQuotes) {
    using V = std::vector<std::string>;
    // A trailing tab adds an empty field, but a trailing line break adds no row. A CR or LF on its
    // own also ends a row, and a blank line still uses up a row number.
    EXPECT_EQ(fieldsOf(""), V{});
    EXPECT_EQ(fieldsOf("Code\tNumber\t"), (V{"0,0=Code", "0,1=Number", "0,2="}));
    EXPECT_EQ(fieldsOf("a\tb\r\nc\td\r\n"), (V{"0,0=a", "0,1=b", "1,0=c", "1,1=d"}));
    EXPECT_EQ(fieldsOf("a\rb\nc"), (V{"0,0=a", "1,0=b", "2,0=c"}));
    EXPECT_EQ(fieldsOf("a\r\n\r\nb"), (V{"0,0=a", "2,0=b"}));
    EXPECT_EQ(fieldsOf("\tb"), (V{"0,0=", "0,1=b"}));
    EXPECT_EQ(fieldsOf("\"a\tb\"\tc"), (V{"0,0=a\tb", "0,1=c"}));
    EXPECT_EQ(fieldsOf("\"line\r\nend\"\r\nx"), (V{"0,0=line\r\nend", "1,0=x"}));
    EXPECT_EQ(fieldsOf("\"say \"\"hi\"\"\""), (V{"0,0=say \"hi\""}));
    // A quote only opens a quoted field at the very start of a field. Text after a closing quote
    // joins the field, and "" inside quotes stands for one quote.
    EXPECT_EQ(fieldsOf("\"ab\"c\td"), (V{"0,0=abc", "0,1=d"}));
    // An unclosed quote is an ordinary character.
    EXPECT_EQ(fieldsOf("\"ab\tc"), (V{"0,0=\"ab", "0,1=c"}));
    EXPECT_EQ(fieldsOf("x\"y\"\tz"), (V{"0,0=x\"y\"", "0,1=z"}));
}

TEST(SheetName, RefusedAsTheApplicationRefusesThem) {
    const char* refused[] = {"", "a:b", "a\\b", "a/b", "a?b", "a*b", "a[b", "a]b",
                             "'quoted", "end'", "12345678901234567890123456789012"};
    for (const char* name : refused) EXPECT_FALSE(Sheet::nameProblem(name).empty()) << name;
    const char* taken[] = {"New", "Sheet 1", "1234567890123456789012345678901", "a'b", "5"};
    for (const char* name : taken) EXPECT_EQ(Sheet::nameProblem(name), "") << name;
    Sheet s("Sheet1");
    // A refused rename throws Refused and leaves the old name in place.
    EXPECT_THROW(s.setName("a:b"), Refused);
    EXPECT_EQ(s.name(), "Sheet1");
    s.setName("New");
    EXPECT_EQ(s.name(), "New");
}

// paste takes a one-based top-left row and column and reads each field as typed input in the given
// locale.
TEST(Sheet, PasteReadsEachFieldAsTypedInput) {
    Sheet s("S");
    s.paste(1, 1, "Code\tNumber\t", kSpanish);
    s.paste(2, 1, "         2\t         3\t0,5\t\r\n  x  \t'7\t1.5\r\n", kSpanish);
    EXPECT_EQ(s.value(1, 1).text, "Code");
    EXPECT_EQ(s.value(1, 2).text, "Number");
    EXPECT_EQ(s.value(1, 3).kind, CellValue::Kind::Empty);
    EXPECT_EQ(s.value(2, 1).kind, CellValue::Kind::Number);
    EXPECT_EQ(s.value(2, 1).number, 2);
    EXPECT_EQ(s.value(2, 3).number, 0.5);
    EXPECT_EQ(s.value(3, 1).kind, CellValue::Kind::Text);
    EXPECT_EQ(s.value(3, 1).text, "  x  ");
    EXPECT_EQ(s.value(3, 2).text, "7");    // the apostrophe keeps a number as text
    EXPECT_EQ(s.value(3, 3).text, "1.5");  // not a number in Spanish
    // Eight cells: Code and Number in row 1; 2, 3 and 0,5 in row 2; x, '7 and 1.5 in row 3. The
    // three empty trailing fields add nothing.
    EXPECT_EQ(s.storedCells(), 8u);        // empty fields add no cell
}

// Pasting replaces values but keeps formats: C2 stays bold after two pastes, and the empty field
// in the last paste empties C3.
TEST(Sheet, PasteLandsAtTheGivenCellAndReplacesValuesNotFormats) {
    Sheet s("S");
    s.changeFormat({3, 2, 3, 2}, [](Format& f) { f.font.bold = true; });
    s.paste(1, 1, "old\told", kEnglish);
    s.paste(3, 2, "1\t2\r\n3\t4", kEnglish);
    s.paste(3, 2, "9\t", kEnglish);  // the empty field clears C3
    EXPECT_EQ(s.value(3, 2).number, 9);
    EXPECT_TRUE(s.formatAt(3, 2).font.bold);
    EXPECT_EQ(s.value(3, 3).kind, CellValue::Kind::Empty);
    EXPECT_EQ(s.value(4, 3).number, 4);
    EXPECT_EQ(s.value(1, 1).text, "old");
}

// Column B has the text format "@", so the field "2" stays text while "1" in column A becomes a
// number.
TEST(Sheet, PasteIntoTextFormattedColumnKeepsText) {
    Sheet s("S");
    s.changeFormat(*parseAddress("B:B"), [](Format& f) { f.numberFormat = "@"; });
    s.paste(1, 1, "1\t2\t=SUM(A1:A1)", kEnglish);
    EXPECT_EQ(s.value(1, 1).kind, CellValue::Kind::Number);
    EXPECT_EQ(s.value(1, 2).kind, CellValue::Kind::Text);
    EXPECT_EQ(s.value(1, 2).text, "2");
}

TEST(Sheet, PasteRefusedWholeBeyondTheSheetOrWithAFormulaItCannotTake) {
    Sheet s("S");
    // Each paste is checked as a whole before anything is written: a second row past kMaxRow, a
    // second column past kMaxColumn, or an unsupported formula refuses all of it.
    EXPECT_THROW(s.paste(kMaxRow, 1, "1\r\n2", kEnglish), Refused);
    EXPECT_THROW(s.paste(1, kMaxColumn, "1\t2", kEnglish), Refused);
    EXPECT_THROW(s.paste(1, 1, "1\t=A1+1", kEnglish), Refused);
    // More cells than one change may make: 2000 rows of 2001 fields.
    std::string line;
    // 2000 rows of 2001 fields make 4002000 cells, just over the 4000000 limit the message names.
    for (int i = 0; i < 2000; ++i) line += "1\t";
    line += "1\r\n";
    std::string many;
    for (int i = 0; i < 2000; ++i) many += line;
    try {
        s.paste(1, 1, many, kEnglish);
        ADD_FAILURE() << "a paste of 4002000 cells was taken";
    } catch (const Refused& e) {
        EXPECT_NE(std::string(e.what()).find("The pasted text holds 4002000 cells; this server changes at most 4000000"),
                  std::string::npos) << e.what();
    }
    // No cell is left by any of the refused pastes.
    EXPECT_EQ(s.storedCells(), 0u);
    s.paste(kMaxRow, kMaxColumn, "1\t", kEnglish);  // a trailing empty field reaches nowhere
    EXPECT_EQ(s.value(kMaxRow, kMaxColumn).number, 1);
}

TEST(Sheet, FormulasFollowTheCellsTheyCover) {
    // A2..A5 hold 1, 2, x, 4. SUMA gives 1+2+4 = 7, and CONTARA counts the four non-empty cells.
    // An English name under Spanish shows #NAME?.
    Sheet s("S");
    s.paste(2, 1, "1\r\n2\r\nx\r\n4", kEnglish);
    s.enter({7, 1, 7, 1}, "=SUMA(A2:A6)", kSpanish);
    s.enter({8, 1, 8, 1}, "=CONTARA(A2:A6)", kSpanish);
    s.enter({9, 1, 9, 1}, "=SUM(A2:A6)", kSpanish);
    EXPECT_EQ(s.value(7, 1).number, 7);
    EXPECT_EQ(s.value(8, 1).number, 4);
    EXPECT_EQ(s.value(9, 1).kind, CellValue::Kind::Error);
    EXPECT_EQ(s.value(9, 1).text, "#NAME?");
    // After A6 = 10 and A2 is cleared, the sum is 2+4+10 = 16 and the count is still 4 (A3..A6);
    // formulas update as the cells they cover change.
    s.setNumber({6, 1, 6, 1}, 10);
    s.clearValues({2, 1, 2, 1});
    EXPECT_EQ(s.value(7, 1).number, 16);
    EXPECT_EQ(s.value(8, 1).number, 4);
    Formula f;
    ASSERT_TRUE(s.formulaAt(7, 1, &f));
    EXPECT_EQ(f.function, "SUM");
    // A value over a formula replaces it.
    s.enter({7, 1, 7, 1}, "3", kSpanish);
    EXPECT_FALSE(s.formulaAt(7, 1));
}

// A10 holds SUM(A1:A5). The cases that follow refuse a formula inside another formula's range, a
// range that holds a formula, a range that holds its own cell, an area of more than one cell, and
// an unsupported function.
TEST(Sheet, RefusesFormulasItWouldGetWrong) {
    Sheet s("S");
    s.enter({10, 1, 10, 1}, "=SUM(A1:A5)", kEnglish);
    const std::pair<Area, const char*> refused[] = {
        {{3, 1, 3, 1}, "=SUM(A1:A2)"},    // inside the range of A10's formula
        {{11, 1, 11, 1}, "=SUM(A1:A10)"}, // its range holds A10's formula
        {{4, 2, 4, 2}, "=SUM(B1:B9)"},    // its own cell
        {{1, 3, 2, 3}, "=SUM(A1:A2)"},    // into two cells at once
        {{1, 4, 1, 4}, "=AVERAGE(A1:A2)"},
    };
    for (const auto& [area, text] : refused) EXPECT_THROW(s.enter(area, text, kEnglish), Refused) << text;
    EXPECT_EQ(s.value(3, 1).kind, CellValue::Kind::Empty);
    EXPECT_FALSE(s.formulaAt(11, 1));
    // Replacing A10's own formula is fine.
    s.enter({10, 1, 10, 1}, "=COUNTA(A1:A9)", kEnglish);
    EXPECT_EQ(s.value(10, 1).number, 0);
}

// A format set on a whole column is stored once for the column, not per cell, so no cell is
// stored; the two columns share one format.
TEST(Sheet, WholeColumnFormatsStayOnePerColumn) {
    Sheet s("S");
    s.changeFormat(*parseAddress("A:A"), [](Format& f) { f.numberFormat = "#######0"; });
    s.changeFormat(*parseAddress("B:B"), [](Format& f) { f.numberFormat = "#######0"; });
    EXPECT_EQ(s.storedCells(), 0u);
    EXPECT_EQ(s.distinctFormats(), 2u);  // the default and the one both columns share
    s.paste(2, 1, "1\t2\t3", kEnglish);
    EXPECT_EQ(s.formatAt(2, 1).numberFormat, "#######0");
    EXPECT_EQ(s.formatAt(2, 3).numberFormat, "General");
    EXPECT_EQ(s.formatAt(900000, 2).numberFormat, "#######0");
    ASSERT_NE(s.columnFormat(1), nullptr);
    EXPECT_EQ(s.columnFormat(3), nullptr);
    // Reading the whole column sees one format; a cell changed in it makes two.
    EXPECT_EQ(s.formatsIn(*parseAddress("A:A")).size(), 1u);
    s.changeFormat({5, 1, 5, 1}, [](Format& f) { f.font.bold = true; });
    EXPECT_EQ(s.formatsIn(*parseAddress("A:A")).size(), 2u);
    EXPECT_EQ(s.formatsIn({1, 1, 4, 1}).size(), 1u);
}

// Where a formatted row crosses a formatted column, the model stores a cell that combines both: B1
// is bold with 0.00, and B3 wraps with 0.00.
TEST(Sheet, RowAndColumnFormatsMeetInACellOfTheirOwn) {
    Sheet s("S");
    s.changeFormat(*parseAddress("1:1"), [](Format& f) { f.font.bold = true; });
    s.changeFormat(*parseAddress("B:B"), [](Format& f) { f.numberFormat = "0.00"; });
    EXPECT_TRUE(s.formatAt(1, 2).font.bold);
    EXPECT_EQ(s.formatAt(1, 2).numberFormat, "0.00");
    EXPECT_TRUE(s.formatAt(1, 7).font.bold);
    EXPECT_EQ(s.formatAt(1, 7).numberFormat, "General");
    EXPECT_FALSE(s.formatAt(2, 2).font.bold);
    EXPECT_EQ(s.formatAt(2, 2).numberFormat, "0.00");
    s.changeFormat(*parseAddress("3:3"), [](Format& f) { f.wrap = true; });
    EXPECT_TRUE(s.formatAt(3, 2).wrap);
    EXPECT_EQ(s.formatAt(3, 2).numberFormat, "0.00");
    EXPECT_EQ(s.storedCells(), 2u);  // B1 and B3
    // The whole sheet at once changes every kind of format.
    s.changeFormat({1, 1, kMaxRow, kMaxColumn}, [](Format& f) { f.font.size = 12; });
    for (auto [r, c] : {std::pair{1, 2}, {1, 7}, {2, 2}, {9, 9}}) EXPECT_EQ(s.formatAt(r, c).font.size, 12);
    EXPECT_EQ(s.defaultFormat().font.size, 12);
}

// The area A1:B3 covers the six pasted values and the empty cells A3 and B3, which must now be
// stored; C1 lies outside it.
TEST(Sheet, RangeFormattingMaterialisesOnlyItsCells) {
    Sheet s("S");
    s.paste(1, 1, "a\tb\tc\r\nd\te\tf", kEnglish);
    s.changeFormat({1, 1, 3, 2}, [](Format& f) { f.borders[Left].lineStyle = xl::Continuous; });
    EXPECT_EQ(s.storedCells(), 8u);  // six values and the two new cells A3, B3
    EXPECT_EQ(s.formatAt(3, 2).borders[Left].lineStyle, xl::Continuous);
    EXPECT_EQ(s.formatAt(1, 3).borders[Left].lineStyle, xl::None);
    EXPECT_EQ(s.value(2, 2).text, "e");
    // 500000 rows by 10 columns is 5000000 cells, and the change is refused.
    EXPECT_THROW(s.changeFormat({1, 1, 500000, 10}, [](Format&) {}), Refused);
}

TEST(Sheet, SheetViewStreamsCellsInOrderWithTheirResults) {
    Sheet s("New");
    s.paste(2, 2, "2\tx\r\n3", kEnglish);
    s.enter({1, 3, 1, 3}, "=SUM(B2:B3)", kEnglish);
    s.enter({1, 4, 1, 4}, "=SUMA(B2:B3)", kEnglish);
    s.changeFormat({5, 1, 5, 1}, [](Format& f) { f.fillColorIndex = 15; });
    std::vector<std::string> seen;
    // Cells are visited row by row, left to right within a row. A formula cell reports its
    // function, its normalised area and its result, or its error text. A5 is visited only because
    // it has a format of its own.
    s.forEachCell([&](const CellOut& c) {
        std::string t = columnLetters(c.col) + std::to_string(c.row) + ":";
        switch (c.kind) {
        case CellOut::Kind::Empty: t += "empty"; break;
        case CellOut::Kind::Number: t += std::to_string(int(c.number)); break;
        case CellOut::Kind::Text: t += c.text; break;
        case CellOut::Kind::Formula:
            t += c.function + "(" + addressText({c.top, c.left, c.bottom, c.right}) + ")=" +
                 (c.isError ? c.text : std::to_string(int(c.number)));
            break;
        }
        ASSERT_NE(c.format, nullptr);
        seen.push_back(t);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"C1:SUM($B$2:$B$3)=5", "D1:SUMA($B$2:$B$3)=#NAME?",
                                              "B2:2", "C2:x", "B3:3", "A5:empty"}));
    EXPECT_EQ(s.lastRow(), 5);
    EXPECT_EQ(s.lastColumn(), 4);
}

TEST(Sheet, ACellWithNeitherAValueNorAFormatOfItsOwnLeavesTheStore) {
    Sheet s("S");
    s.changeFormat(*parseAddress("B:B"), [](Format& f) { f.font.bold = true; });
    s.paste(1, 1, "1\t2\t3\r\n4", kEnglish);
    s.changeFormat({1, 3, 1, 3}, [](Format& f) { f.fillColorIndex = 6; });
    // Row 70000 and column 20 are set and then cleared, so they must not stay in lastRow or
    // lastColumn.
    s.setNumber({70000, 20, 70000, 20}, 1);
    s.clearValues({1, 1, 1, 3});
    s.clearValues({70000, 20, 70000, 20});
    // Clearing drops A1 and B1 (B1 only repeats its column's bold format) and the far cell. C1
    // keeps its fill, and A2 keeps its value.
    EXPECT_EQ(s.storedCells(), 2u);  // A2 with its value, C1 with its fill
    EXPECT_EQ(s.formatAt(1, 3).fillColorIndex, 6);
    EXPECT_TRUE(s.formatAt(1, 2).font.bold);  // B1 shows its column's format again
    EXPECT_EQ(s.lastRow(), 2);
    EXPECT_EQ(s.lastColumn(), 3);
    // A format given back to the one its place shows, and a format change that changes
    // nothing, leave no cell either.
    s.changeFormat({1, 3, 1, 3}, [](Format& f) { f.fillColorIndex = xl::None; });
    s.changeFormat({1, 1, 2000, 26}, [](Format& f) { f.font.name = "Arial"; });
    EXPECT_EQ(s.storedCells(), 1u);
    EXPECT_EQ(s.lastColumn(), 2);  // column B keeps its format
}

TEST(Sheet, RowHeightsAndColumnWidths) {
    Sheet s("S");
    EXPECT_EQ(s.rowHeight(1), kDefaultRowHeight);
    EXPECT_FALSE(s.rowHeightSet(1));
    // An area spanning whole rows sets the height of those rows; one spanning whole columns sets
    // column widths.
    s.setRowHeight({1, 1, 1, kMaxColumn}, 42);
    EXPECT_EQ(s.rowHeight(1), 42);
    EXPECT_TRUE(s.rowHeightSet(1));
    EXPECT_FALSE(s.rowHeightSet(2));
    s.setColumnWidth({1, 2, kMaxRow, 3}, 20.5);
    EXPECT_EQ(s.columnWidth(3), 20.5);
    EXPECT_EQ(s.columnWidth(4), kDefaultColumnWidth);
    // Rows and columns that have a size of their own count toward lastRow and lastColumn, even
    // with no cells.
    EXPECT_EQ(s.lastRow(), 1);
    EXPECT_EQ(s.lastColumn(), 3);
    // A height of 410 and a width of -1 are out of range and refused.
    EXPECT_THROW(s.setRowHeight({1, 1, 1, 1}, 410), Refused);
    EXPECT_THROW(s.setColumnWidth({1, 1, 1, 1}, -1), Refused);
    // Every row of the sheet at once sets the default, not a million rows.
    s.setRowHeight({1, 1, kMaxRow, 1}, 20);
    EXPECT_EQ(s.rowHeight(700000), 20);
}

}  // namespace
