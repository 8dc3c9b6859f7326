#include "base/NumberText.h"
#include "base/RuntimeError.h"
#include "base/Value.h"

#include "ThrowingHandler.h"

#include <gtest/gtest.h>

using base::Number;
using base::Value;

namespace {

struct NumberCase {
    Number n;
    const char* text;
};

Number integer(double v) { return {v, 0, true}; }
Number fraction(double v, int d) { return {v, d, false}; }

TEST(NumberText, FieldsSignsAndDecimals) {
    const NumberCase cases[] = {
        {integer(2), "         2"},
        {integer(-5), "        -5"},
        {integer(0), "         0"},
        {fraction(1234.5, 2), "      1234.50"},
        {fraction(0.5, 1), "         0.5"},
        {fraction(-0.5, 1), "        -0.5"},
        {fraction(2.5, 1), "         2.5"},
        {integer(-999999999), "-999999999"},
        {integer(-1000000000), "         -1000000000"},
        {integer(9999999999), "9999999999"},
        {integer(10000000000), "         10000000000"},
        {fraction(9999999999.5, 1), "9999999999.5"},
        {fraction(10000000000, 1), "         10000000000.0"},
        {fraction(-999999998.5, 1), "-999999998.5"},
        {fraction(-999999999, 1), "          -999999999.0"},
        // Rounding to the field's decimals, halves away from zero.
        {fraction(2.345, 2), "         2.35"},
        {fraction(-2.345, 2), "        -2.35"},
        {fraction(2.344, 2), "         2.34"},
        {fraction(9.995, 2), "        10.00"},
        {fraction(0.004, 2), "         0.00"},
        {fraction(-0.004, 2), "         0.00"},
        {fraction(0.005, 2), "         0.01"},
        {fraction(123.456, 0), "       123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::numberText(c.n), c.text) << c.n.value << " with " << c.n.decimals;
}

// Binary doubles cannot hold these decimals exactly (1.005 is 1.00499999999999989...); the
// rounding works on the 16 significant digits that the double carries, so the decimal that was
// written is the one rounded.
TEST(NumberText, RoundsTheDecimalThatWasWrittenNotItsBinaryNeighbour) {
    EXPECT_EQ(base::numberText(fraction(1.005, 2)), "         1.01");
    EXPECT_EQ(base::numberText(fraction(1.015, 2)), "         1.02");
    EXPECT_EQ(base::numberText(fraction(0.285, 2)), "         0.29");
    EXPECT_EQ(base::numberText(fraction(-1.005, 2)), "        -1.01");
    // Beyond 16 significant digits nothing is invented.
    EXPECT_EQ(base::numberText(fraction(0.1 + 0.2, 17)), "         0.30000000000000000");
}

TEST(NumberText, OverflowFillsTheFieldWithStars) {
    EXPECT_EQ(base::numberText(integer(1e20)), std::string(20, '*'));
    EXPECT_EQ(base::numberText(integer(-1e19)), std::string(20, '*'));
    EXPECT_EQ(base::numberText(integer(12345678901234567890.0)), "12345678901234570000");
    // 9999999999.995 stays in the 10-position field, and its rounding needs 11 digits.
    EXPECT_EQ(base::numberText(fraction(9999999999.995, 2)), std::string(13, '*'));
}

TEST(NumberText, ValuesMadeWithoutACountCarryTwoDecimals) {
    EXPECT_EQ(base::numberText(Value(2.5)), "         2.50");
    EXPECT_EQ(base::numberText(Value::decimal(2.5, 1)), "         2.5");
    EXPECT_EQ(base::numberText(Value(7)), "         7");
}

TEST(NumberText, Trimmed) {
    EXPECT_EQ(base::trimmedNumberText(integer(502)), "502");
    EXPECT_EQ(base::trimmedNumberText(integer(-1000000000)), "-1000000000");
    EXPECT_EQ(base::trimmedNumberText(fraction(0.5, 1)), "0.5");
}

// The generated rows hold the texts of i*2, i*3 and i*4: each gains a digit where its product
// reaches 10, 100 and 1000, and every text stays ten characters long.
TEST(NumberText, GeneratedRowsGrowADigitAtTheirPowersOfTen) {
    struct Growth {
        int factor;
        int rows[3];
    };
    for (Growth g : {Growth{2, {5, 50, 500}}, Growth{3, {4, 34, 334}}, Growth{4, {3, 25, 250}}}) {
        for (int k = 0; k < 3; ++k) {
            int row = g.rows[k];
            std::string before = base::numberText(integer(double((row - 1) * g.factor)));
            std::string at = base::numberText(integer(double(row * g.factor)));
            ASSERT_EQ(at.size(), 10u);
            EXPECT_EQ(base::trim(before).size() + 1, base::trim(at).size())
                << "factor " << g.factor << " row " << row;
        }
    }
    EXPECT_EQ(base::numberText(integer(1000)), "      1000");
}

TEST(NumberText, NonNumberIsTheConversionsArgumentError) {
    testing_support::ThrowingHandler h;
    auto e = testing_support::raisedBy([] { base::numberText(Value("12")); });
    EXPECT_EQ(e.subsystem, "BASE");
    EXPECT_EQ(e.description, "Argument error");
    EXPECT_EQ(e.subCode, 1099);
}

TEST(Date, TextForms) {
    EXPECT_EQ(base::dateText({2005, 12, 31}), "12/31/05");
    EXPECT_EQ(base::dateText({2010, 1, 2}), "01/02/10");
    EXPECT_EQ(base::dateText({1999, 7, 4}), "07/04/99");
    EXPECT_EQ(base::dateText({}), "  /  /  ");
}

TEST(Value, ListsAreSharedByReference) {
    Value a = Value::makeList({1, "x"});
    Value b = a;
    b.list()->push_back(true);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_TRUE(a == b);
    // A new list is a list of its own, even with equal elements.
    Value c = Value::makeList({1, "x", true});
    EXPECT_FALSE(a == c);
    Value empty1 = Value::makeList(), empty2 = Value::makeList();
    empty1.list()->push_back(1);
    EXPECT_EQ(empty2.size(), 0u);
}

TEST(Value, KindsAndAccessors) {
    EXPECT_TRUE(Value().isNil());
    EXPECT_TRUE(Value(3).number().integer);
    EXPECT_FALSE(Value(3.0).number().integer);
    EXPECT_EQ(Value(3.0).number().decimals, 2);
    EXPECT_TRUE(Value("a").isText());
    EXPECT_TRUE(Value(false).isLogical());
    EXPECT_TRUE(Value(base::Date{2020, 1, 1}).isDate());
    EXPECT_TRUE(Value(base::ListRef()).isNil());
    struct Thing : base::Object {};
    auto thing = std::make_shared<Thing>();
    Value o(thing);
    EXPECT_TRUE(o.isObject());
    EXPECT_EQ(o.objectAs<Thing>(), thing);

    testing_support::ThrowingHandler h;
    auto e = testing_support::raisedBy([] { (void)Value(1).text(); });
    EXPECT_EQ(e.subsystem, "BASE");
    EXPECT_EQ(e.description, "Argument error");
}

TEST(RuntimeError, ReachesTheHandlerWithEveryField) {
    base::RuntimeError seen;
    auto previous = base::setErrorHandler([&](const base::RuntimeError& e) -> std::optional<Value> {
        seen = e;
        throw testing_support::RaisedError(e);
    });
    base::RuntimeError e;
    e.severity = base::Severity::Warning;
    e.subsystem = "Excel.Application";
    e.genCode = 1001;
    e.subCode = -1;
    e.description = "CO_E_CLASSSTRING";
    e.fileName = "c:\\temp\\demo.htm";
    e.operation = "_NAME";
    e.osCode = 3;
    EXPECT_THROW(base::raise(e), testing_support::RaisedError);
    base::setErrorHandler(std::move(previous));
    EXPECT_EQ(seen.severity, base::Severity::Warning);
    EXPECT_EQ(seen.subsystem, "Excel.Application");
    EXPECT_EQ(seen.genCode, 1001);
    EXPECT_EQ(seen.subCode, -1);
    EXPECT_EQ(seen.description, "CO_E_CLASSSTRING");
    EXPECT_EQ(seen.fileName, "c:\\temp\\demo.htm");
    EXPECT_EQ(seen.operation, "_NAME");
    EXPECT_EQ(seen.osCode, 3u);
}

TEST(RuntimeError, ZeroDivisorTakesTheHandlersValue) {
    auto previous = base::setErrorHandler([](const base::RuntimeError& e) -> std::optional<Value> {
        if (e.genCode == base::ErrorCodes::ZeroDiv) return Value(0);
        return std::nullopt;
    });
    EXPECT_EQ(base::divide(6, 3).asDouble(), 2.0);
    EXPECT_EQ(base::divide(6, 0).asDouble(), 0.0);
    base::setErrorHandler(std::move(previous));
}

void inner(std::vector<base::FrameInfo>& out, int& line) {
    base::CallFrame f("INNER");
    line = __LINE__ + 1;
    f.at();
    out = base::callStack();
}

TEST(CallFrame, ListsTheRoutinesInnermostFirstWithTheirLines) {
    std::vector<base::FrameInfo> frames;
    int innerLine = 0;
    {
        base::CallFrame outer("OUTER");
        inner(frames, innerLine);
    }
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].routine, "INNER");
    EXPECT_EQ(frames[0].line, innerLine);
    EXPECT_EQ(frames[1].routine, "OUTER");
    EXPECT_TRUE(base::callStack().empty());
}

}  // namespace
