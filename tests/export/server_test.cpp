// The export class driving the real stand-in server through the export action's sequence, the
// sheet read back through automation. Run twice by ctest: with the system locale Spanish, where
// the server reads "=SUMA(" and the sums have values, and English, where it knows no SUMA and
// the formula cells hold #NAME?. EXPORT_TEST_LOCALE names the locale a run expects.

#include "app/Main.h"
#include "automation/Automation.h"
#include "automation/Conversion.h"
#include "automation/Handles.h"
#include "base/NumberText.h"
#include "export/TEXCEL.h"

#include "ExportTestSupport.h"
#include "ThrowingHandler.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using automation::AutomationObject;
using base::Value;
using texcel::TEXCEL;

namespace {

class OleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ole_ = std::make_unique<automation::OleScope>(); }
    void TearDown() override { ole_.reset(); }

private:
    std::unique_ptr<automation::OleScope> ole_;
};
const auto* const kOle = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

bool spanishRun() {
    const char* locale = std::getenv("EXPORT_TEST_LOCALE");
    return locale && std::string(locale) == "es";
}

AutomationObject& object(const Value& v) {
    auto o = v.objectAs<AutomationObject>();
    if (!o) throw std::logic_error("not an automation object");
    return *o;
}

Value get(const Value& target, const char* member, const std::vector<Value>& args = {}) {
    return object(target).call(member, args);
}

std::string text(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Nil: return "";
        case Value::Kind::Number: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.10g", v.asDouble());
            return buf;
        }
        case Value::Kind::Text: return v.text();
        case Value::Kind::Logical: return v.logical() ? "true" : "false";
        case Value::Kind::List: {
            std::string s = "{";
            for (const Value& e : *v.list()) s += text(e) + ";";
            return s + "}";
        }
        default: return "?";
    }
}

// A cell's value as the server hands it over, with an error value named: the automation
// client turns an error value into no value.
std::string rawValue(const Value& cell) {
    IDispatch* d = object(cell).dispatch();
    DISPID id = 0;
    wchar_t name[] = L"VALUE";
    LPOLESTR names[] = {name};
    if (FAILED(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_NEUTRAL, &id))) return "<no VALUE>";
    DISPPARAMS none{};
    automation::Variant result;
    if (FAILED(d->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none,
                         result.put(), nullptr, nullptr)))
        return "<failed>";
    if (result.get().vt == VT_ERROR) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "error 0x%08lX", static_cast<unsigned long>(result.get().scode));
        return buf;
    }
    return text(automation::toValue(result, ""));
}

// What a person would check in the sheet, read back through automation: "what" -> value.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const Value& sheet) {
    Snapshot s;
    s["name"] = text(get(sheet, "Name"));
    for (int r : {1, 2}) s["row " + std::to_string(r) + " height"] = text(get(get(sheet, "Rows", {r}), "RowHeight"));
    for (int c : {1, 2, 3, 4})
        s["column " + std::to_string(c) + " width"] = text(get(get(sheet, "Columns", {c}), "ColumnWidth"));

    Value values = get(get(sheet, "Range", {"A1:D506"}), "Value");
    for (std::size_t r = 0; r < values.size(); ++r) {
        const Value& row = (*values.list())[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string v = text((*row.list())[c]);
            if (!v.empty()) s[std::string(1, char('A' + c)) + std::to_string(r + 1)] = v;
        }
    }
    for (const char* cell : {"A505", "B505", "C505"})
        s[std::string(cell) + " raw"] = rawValue(get(sheet, "Range", {cell}));

    for (const char* range : {"A1", "B1", "C1", "A2", "B501", "C2", "A1:B501", "C1:C505", "A502:B504",
                              "A505", "B505", "C505"}) {
        Value r = get(sheet, "Range", {range});
        std::string at = std::string(range) + " ";
        s[at + "format"] = text(get(r, "NumberFormat"));
        s[at + "horizontal"] = text(get(r, "HorizontalAlignment"));
        s[at + "vertical"] = text(get(r, "VerticalAlignment"));
        s[at + "wrap"] = text(get(r, "WrapText"));
        Value font = get(r, "Font");
        s[at + "font"] = text(get(font, "Name")) + " " + text(get(font, "Size")) + " " + text(get(font, "Bold"));
        Value interior = get(r, "Interior");
        s[at + "fill"] = text(get(interior, "ColorIndex")) + " " + text(get(interior, "Pattern"));
        for (int b = 7; b <= 12; ++b) {
            Value border = get(r, "Borders", {b});
            s[at + "border " + std::to_string(b)] = text(get(border, "LineStyle")) + " " +
                                                    text(get(border, "Weight")) + " " +
                                                    text(get(border, "ColorIndex"));
        }
    }
    return s;
}

// The sheet of the export action's table, for the 500 generated rows.
void expectTheSheetThatResults(const Snapshot& s, bool spanish) {
    auto at = [&](const std::string& key) {
        auto it = s.find(key);
        return it == s.end() ? std::string("<absent>") : it->second;
    };
    EXPECT_EQ(at("name"), "New");
    EXPECT_EQ(at("row 1 height"), "42");
    EXPECT_EQ(at("row 2 height"), "12.75");
    // A keeps the default width; B and C are fitted (C holds four digits at most).
    EXPECT_EQ(at("column 1 width"), "8.43");
    EXPECT_NE(at("column 2 width"), "8.43");
    EXPECT_LT(std::stod(at("column 3 width")), 8.43);
    EXPECT_EQ(at("column 4 width"), "8.43");

    EXPECT_EQ(at("A1"), "Code");
    EXPECT_EQ(at("B1"), "Number");
    EXPECT_EQ(at("C1"), "<absent>");
    for (int i = 1; i <= 500; ++i) {
        const std::string row = std::to_string(i + 1);
        ASSERT_EQ(at("A" + row), std::to_string(i * 2)) << row;
        ASSERT_EQ(at("B" + row), std::to_string(i * 3)) << row;
        ASSERT_EQ(at("C" + row), std::to_string(i * 4)) << row;
    }
    for (const char* c : {"A", "B", "C", "D"})
        for (int r : {502, 503, 504, 506}) EXPECT_EQ(at(c + std::to_string(r)), "<absent>") << c << r;
    if (spanish) {
        EXPECT_EQ(at("A505 raw"), "250500");  // 2 * (1 + ... + 500)
        EXPECT_EQ(at("B505 raw"), "375750");
    } else {
        EXPECT_EQ(at("A505 raw"), "error 0x800A07ED");  // #NAME?
        EXPECT_EQ(at("B505 raw"), "error 0x800A07ED");
    }
    EXPECT_EQ(at("C505 raw"), "");

    const std::string headers[] = {"A1 ", "B1 "};
    for (const std::string& h : headers) {
        EXPECT_EQ(at(h + "format"), "#######0");
        EXPECT_EQ(at(h + "horizontal"), "-4108");
        EXPECT_EQ(at(h + "vertical"), "-4108");
        EXPECT_EQ(at(h + "wrap"), "false");
        EXPECT_EQ(at(h + "font"), "ARIAL 10 false");
    }
    EXPECT_EQ(at("A1 fill"), "15 1");
    EXPECT_EQ(at("B1 fill"), "-4142 -4142");
    EXPECT_EQ(at("A2 horizontal"), "1");  // data cells keep the general alignment
    EXPECT_EQ(at("A1:B501 format"), "#######0");
    for (int b = 7; b <= 12; ++b)
        EXPECT_EQ(at("A1:B501 border " + std::to_string(b)), "1 2 -4105") << b;
    // Column C: its texts only, no format, border or formula of the export.
    EXPECT_EQ(at("C1:C505 format"), "General");
    EXPECT_EQ(at("C1:C505 font"), "Arial 10 false");
    EXPECT_EQ(at("C1:C505 fill"), "-4142 -4142");
    for (int b = 7; b <= 10; ++b) EXPECT_EQ(at("C1:C505 border " + std::to_string(b)).substr(0, 6), "-4142 ") << b;
    // Rows 502 to 504: nothing.
    EXPECT_EQ(at("A502:B504 border 12").substr(0, 6), "-4142 ");
    EXPECT_EQ(at("A502:B504 fill"), "-4142 -4142");
    for (const char* f : {"A505 ", "B505 "}) {
        EXPECT_EQ(at(std::string(f) + "format"), "General");
        EXPECT_EQ(at(std::string(f) + "fill"), "15 1");
    }
    EXPECT_EQ(at("C505 fill"), "-4142 -4142");
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the sheet of an export object, then makes its application quit: a visible
// application would otherwise stay open after the test.
Snapshot readAndQuit(TEXCEL& o) {
    Snapshot s = snapshot(o.oHoja);
    s["visible"] = text(get(o.oExcel, "Visible"));
    get(o.oExcel, "Quit");
    return s;
}

class RealServer : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryA("c:\\temp", nullptr);
        DeleteFileA(kFile);
        LCID system = GetSystemDefaultLCID();
        ASSERT_EQ(PRIMARYLANGID(LANGIDFROMLCID(system)) == LANG_SPANISH, spanishRun())
            << "system locale 0x" << std::hex << system;
    }
    static constexpr const char* kFile = "c:\\temp\\demo.htm";
    testing_support::ThrowingHandler handler;
};

TEST_F(RealServer, TheExportActionGivesTheSheetOfItsTable) {
    Value rows = app::generateRows(500);
    TEXCEL o;
    app::exportSequence(o, rows);
    Snapshot s = readAndQuit(o);
    expectTheSheetThatResults(s, spanishRun());
    EXPECT_EQ(s["visible"], "true");

    std::string html = fileText(kFile);
    EXPECT_NE(html.find("Code"), std::string::npos);
    if (spanishRun()) {
        EXPECT_NE(html.find("=SUM(A2:A502)"), std::string::npos);
    }

    // The data text stays on the clipboard.
    std::string data;
    for (const Value& row : *rows.list()) {
        for (const Value& cell : *row.list()) data += cell.text() + "\t";
        data += "\r\n";
    }
    EXPECT_EQ(export_tests::clipboardText(), data + '\0');
}

// A name that holds no value is left out: the sheet keeps the application's name for it, and
// the two switches are taken, so END shows the application and makes it quit.
TEST_F(RealServer, NewWithANoValueNameKeepsTheSheetsNameAndTakesTheSwitches) {
    TEXCEL o;
    o.NEW(Value(), true, true);
    EXPECT_EQ(text(get(o.oHoja, "Name")), "Sheet1");
    EXPECT_TRUE(o.lCierra);
    EXPECT_TRUE(o.lVisible);
    o.END();
    // The application has quit: it takes no further call.
    EXPECT_THROW(get(o.oExcel, "Visible"), testing_support::RaisedError);
}

// A press taken at a pump point inside GENERA runs a whole second export there; both sheets
// come out complete and equal.
TEST_F(RealServer, AnExportNestedInGeneraLeavesBothSheetsComplete) {
    Snapshot inner;
    bool nestedFailed = false;
    int presses = 0;
    export_tests::PumpProbe probe([&] {
        if (presses++) return;
        try {
            TEXCEL second;
            app::exportSequence(second, app::generateRows(500));
            inner = readAndQuit(second);
        } catch (...) {
            nestedFailed = true;  // nothing may cross the window procedure
        }
    });
    TEXCEL first;
    probe.post();
    app::exportSequence(first, app::generateRows(500));
    Snapshot outer = readAndQuit(first);
    ASSERT_EQ(presses, 1);
    ASSERT_FALSE(nestedFailed);
    expectTheSheetThatResults(outer, spanishRun());
    expectTheSheetThatResults(inner, spanishRun());
    EXPECT_EQ(outer, inner);
}

}  // namespace
