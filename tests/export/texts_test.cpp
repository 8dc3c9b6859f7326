// The texts that the export computes on its own: column letters, range addresses, number and
// file formats, and the two clipboard texts byte for byte.

#include "export/SheetTexts.h"

#include "ExportTestSupport.h"
#include "ThrowingHandler.h"

#include <gtest/gtest.h>

#include <string>

using base::Date;
using base::Value;
using testing_support::raisedBy;
using namespace texcel::detail;
using namespace std::string_literals;

namespace {

using namespace export_tests;

TEST(ColumnLetters, NumbersAndTexts) {
    const struct {
        Value column;
        const char* letters;
    } cases[] = {
        {1, "A"},       {26, "Z"},   {27, "AA"},  {28, "AB"},  {52, "AZ"},  {53, "BA"},
        {78, "BZ"},     {702, "ZZ"}, {"3", "C"},  {"27", "AA"}, {" 27", "AA"},
        {"\t\n27x", "AA"}, {"+2", "B"}, {"3.9", "C"}, {Value(27.5), "AA"}, {Value(26.99), "Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(CALCULA_COLUMNA(c.column), c.letters);
}

// The letters depend on the number alone: nothing of an earlier conversion carries over.
TEST(ColumnLetters, KeepNothingBetweenCalls) {
    EXPECT_EQ(CALCULA_COLUMNA(27), "AA");
    EXPECT_EQ(CALCULA_COLUMNA(27), "AA");
    EXPECT_EQ(CALCULA_COLUMNA(28), "AB");
    EXPECT_EQ(CALCULA_COLUMNA(702), "ZZ");
    EXPECT_EQ(CALCULA_COLUMNA(1), "A");
}

TEST(ColumnLetters, FailuresOfNumberAndKind) {
    testing_support::ThrowingHandler h;
    const struct {
        Value column;
        Failure failure;
    } cases[] = {
        {0, kBound},          {703, kBound},         {-1, kBound},
        {Value(0.5), kBound}, {"AA", kBound},        {"703", kBound},
        {"", kBound},         {"-", kBound},         {Value(), kColumnKind},
        {true, kColumnKind},  {Value::makeList({1}), kColumnKind},
        {Value(Date{2020, 1, 1}), kColumnKind},
    };
    for (const auto& c : cases) {
        auto e = raisedBy([&] { CALCULA_COLUMNA(c.column); });
        expectFailure(e, c.failure, std::string("column of kind ") + base::kindName(c.column.kind()));
    }
}

TEST(RangeAddress, TwoCornersInTheOrderGiven) {
    const struct {
        Value range;
        const char* address;
    } cases[] = {
        {Value::makeList({1, 1, 501, 2}), "A1:B501"},
        {Value::makeList({1, 1, 1, 1}), "A1:A1"},
        {Value::makeList({3, 27, 4, 53}), "AA3:BA4"},
        {Value::makeList({1, 27, 2, 28}), "AA1:AB2"},
        {Value::makeList({5, 2, 1, 1}), "B5:A1"},            // never swapped
        {Value::makeList({1, 1, 1, 2, "ignored"}), "A1:B1"},  // further elements ignored
        {Value::makeList({0, 1, -3, 1}), "A0:A-3"},           // rows are not tested
        {Value::makeList({Value::decimal(2.5, 1), "2", 3, 3}), "B2.5:C3"},
    };
    for (const auto& c : cases) EXPECT_EQ(rangeAddress(c.range).text, c.address);
}

// The elements are read left column, top row, right column, bottom row; the first bad one
// decides the error.
TEST(RangeAddress, FirstBadElementDecidesTheError) {
    testing_support::ThrowingHandler h;
    const struct {
        Value range;
        Failure failure;
        const char* why;
    } cases[] = {
        {Value(), kRangeKind, "missing"},
        {Value(3), kRangeKind, "a number"},
        {Value(true), kRangeKind, "a logical value"},
        {Value(Date{2020, 1, 1}), kRangeKind, "a date"},
        {Value::makeList({1}), kBound, "one element: the left column is missing"},
        {Value::makeList({1, 1, 1}), kBound, "three elements: the right column is missing"},
        {Value::makeList({"x", Value(), 1}), kColumnKind, "a bad column before a bad row"},
        {Value::makeList({"x", 1, 1}), kNumberText, "a bad top row before the missing column"},
        {Value::makeList({1, 1, Value(), false}), kColumnKind, "a bad right column before a bad bottom row"},
        {Value::makeList({1, 1, "501", 2}), kNumberText, "a text as the bottom row"},
        {Value::makeList({1, 0, 1, 1}), kBound, "column 0"},
        {Value::makeList({1, 1, 1, 703}), kBound, "column 703"},
    };
    for (const auto& c : cases) {
        auto e = raisedBy([&] { rangeAddress(c.range); });
        expectFailure(e, c.failure, c.why);
    }
}

TEST(NumberFormats, CodesComparedExactly) {
    const struct {
        Value code;
        const char* format;
    } cases[] = {
        {"N", "#######0"}, {"ND", "###.##0,00"}, {"D", "dd/mm/yy;@"}, {"C", "@"},
        {"n", "General"},  {"N ", "General"},    {"NUM", "General"},  {"", "General"},
        {"nd", "General"}, {Value(1), "General"}, {Value(), "General"},
    };
    for (const auto& c : cases) EXPECT_STREQ(numberFormatFor(c.code), c.format);
}

TEST(FileFormats, ByTheEndingOfTheName) {
    const struct {
        const char* name;
        int format;
    } cases[] = {
        {"c:\\temp\\demo.htm", 44}, {"a.HTML", 44},  {"a.html", 44}, {"a.Htm", 44},
        {"a.XLS", -4143},           {"a.xls", -4143}, {"a.Xls", -4143}, {"bookxls", -4143},
        {"a.txt", 0},               {"a.xlsx", 0},   {"ml", 0},      {"", 0},
        {"htm", 44},                {"a.htm ", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(fileFormatFor(c.name), c.format) << c.name;
}

TEST(FileFormats, BlankNames) {
    EXPECT_TRUE(isBlankName(""));
    EXPECT_TRUE(isBlankName(" \t\r\n"));
    EXPECT_FALSE(isBlankName(" a "));
}

std::string cellText(const Value& v) {
    std::string out;
    appendCell(out, v);
    return out;
}

TEST(DataText, EachKindOfCell) {
    const struct {
        Value cell;
        std::string text;
    } cases[] = {
        {1234, "      1234\t"},
        {-5, "        -5\t"},
        {Value::decimal(0.5, 1), "         0,5\t"},
        {Value::decimal(1234.5, 2), "      1234,50\t"},
        {Value(-1000000000), "         -1000000000\t"},
        {"abc", "abc\t"},
        {"", "\t"},
        {true, "T\t"},
        {false, "F\t"},
        {Value(Date{2005, 12, 31}), "12/31/05\t"},
        {Value(Date{}), "  /  /  \t"},
        // Another kind keeps its column with an empty field.
        {Value(), "\t"},
        {Value::makeList({1}), "\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(cellText(c.cell), c.text) << base::kindName(c.cell.kind());
}

// Texts that the paste would split, or whose quote it would take as the start of a quoted
// field, are quoted; NUL bytes are left out, and everything after them still arrives.
TEST(DataText, FieldsStayOneCell) {
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"a\tb", "\"a\tb\"\t"},
        {"a\r\nb", "\"a\r\nb\"\t"},
        {"a\nb", "\"a\nb\"\t"},
        {"a\rb", "\"a\rb\"\t"},
        {"\"quoted\"", "\"\"\"quoted\"\"\"\t"},
        {"say \"hi\"", "say \"hi\"\t"},  // a quote inside a plain field stays as it is
        {"a\tb \"c\"", "\"a\tb \"\"c\"\"\"\t"},
        {"a\0b"s, "ab\t"},
        {"\0\0"s, "\t"},
        {"a\0\tb"s, "\"a\tb\"\t"},
        {"         2", "         2\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(cellText(Value(c.text)), c.field);
}

TEST(DataText, RowsAndTheirLineEnds) {
    Value nothing;
    base::List rows = {
        Value::makeList({1234, "abc", true, Value(Date{2005, 12, 31}), nothing,
                         Value::decimal(2.5, 1)}),
        Value::makeList({1, nothing, 3}),
        Value::makeList(),
        Value::makeList({nothing, Value::makeList()}),
        Value::makeList({"         2", "         3", "         4"}),
    };
    EXPECT_EQ(dataText(rows),
              "      1234\tabc\tT\t12/31/05\t\t         2,5\t\r\n"
              "         1\t\t         3\t\r\n"
              "\r\n"
              "\t\t\r\n"
              "         2\t         3\t         4\t\r\n");
    EXPECT_EQ(dataText({}), "");
}

TEST(DataText, ARowThatIsNotAListIsARowOfOneCell) {
    EXPECT_EQ(dataText({Value("x"), Value(7)}), "x\t\r\n         7\t\r\n");
}

// The export pumps messages after every cell, whatever its kind, and only there.
TEST(DataText, RunsTheStepAfterEachCell) {
    base::List rows = {Value::makeList({1, Value(), "a"}), Value::makeList(), Value::makeList({2})};
    int steps = 0;
    std::string text = dataText(rows, [&] { ++steps; });
    EXPECT_EQ(steps, 4);
}

// A step that changes the row list (as a handler at a pump point could) must not leave the
// loop reading a row that the change freed.
TEST(DataText, SurvivesAChangeToTheListFromTheStep) {
    base::List rows = {Value::makeList({1, 2}), Value::makeList({3})};
    bool grown = false;
    std::string text = dataText(rows, [&] {
        if (!grown) {
            grown = true;
            for (int i = 0; i < 100; ++i) rows.push_back(Value::makeList());
            rows[0].list()->clear();
        }
    });
    // The first row was read through a reference of its own; its second cell was gone.
    EXPECT_EQ(text.substr(0, 13), "         1\t\r\n");
    EXPECT_EQ(text.size(), 13u + 13u + 100u * 2u);
}

TEST(HeaderLine, EveryHeaderThenATab) {
    EXPECT_EQ(headerLine({"Code", "Number"}), "Code\tNumber\t");
    EXPECT_EQ(headerLine({}), "");
    EXPECT_EQ(headerLine({"a\0b"s, "two\nlines"}), "ab\t\"two\nlines\"\t");
}

TEST(HeaderLine, AHeaderThatIsNotATextFailsBeforeItsCellsAreTouched) {
    testing_support::ThrowingHandler h;
    std::vector<std::size_t> formatted;
    auto e = raisedBy([&] {
        headerLine({"Code", 2, "Number"}, [&](std::size_t c) { formatted.push_back(c); });
    });
    expectFailure(e, kPlus, "a number as header 2");
    EXPECT_EQ(formatted, std::vector<std::size_t>{1});
}

}  // namespace
