// Figures for the server, printed, not asserted: the cost of one member access through the
// automation client next to a bare Invoke in the same run, and a paste of 100,000 rows of three
// cells (time, and the server's memory next to the size of the pasted text), with smaller pastes
// beside it to show how the cost grows, and pastes of formulas on empty sheets and over formulas
// already there.
//
// Run: tools/test -C bench -R sheetserver_bench   (the figures are in build/ctest.log)

#include "ServerProcess.h"

#include "automation/Automation.h"
#include "automation/Handles.h"
#include "ThrowingHandler.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <string>

using automation::AutomationObject;
using automation::Handle;
using namespace server_test;

namespace {

// Milliseconds on the steady clock, as a double. Only differences between two calls are used, so
// where the epoch lies does not matter.
double now() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Scans a snapshot of all processes for sheetserver.exe, compared without regard to case. If
// several are listed, the last one wins. Returns 0 when none is found, and serverMemory then fails
// to open it.
DWORD serverPid() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD pid = 0;
    for (BOOL ok = Process32First(snap, &entry); ok; ok = Process32Next(snap, &entry))
        if (_stricmp(entry.szExeFile, "sheetserver.exe") == 0) pid = entry.th32ProcessID;
    CloseHandle(snap);
    return pid;
}

// The server's committed memory (what it has allocated) and working set, in bytes.
std::pair<double, double> serverMemory(DWORD pid) {
    // Returns {-1, -1} when the process cannot be opened or queried. A failed read then shows as
    // an odd difference in the printout instead of stopping the run.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    std::pair<double, double> out{-1, -1};
    if (process && GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        out = {double(counters.PagefileUsage), double(counters.WorkingSetSize)};
    if (process) CloseHandle(process);
    return out;
}

// Each row is three numbers right-aligned in ten characters, each followed by a tab, then CRLF: 3
// × 11 + 2 = 35 bytes, so reserving 36 per row avoids regrowth. Row 1 reads "         2\t
// 3\t         4\t\r\n", and 4 × 100000 still fits in ten places.
std::string rowsText(int n) {
    std::string text;
    text.reserve(std::size_t(n) * 36);
    char line[64];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%10d\t%10d\t%10d\t\r\n", i * 2, i * 3, i * 4);
        text += line;
    }
    return text;
}

// Times three kinds of call, 500 of each, on cell A1 and prints the average of each in ms. A
// client read goes by name, so it pays a lookup and an Invoke. A bare Invoke uses a DISPID looked
// up once beforehand. A client put goes by name as PROPERTYPUT. The printed ratio of the first two
// is what the client adds on top of Invoke.
void memberAccess(AutomationObject& app) {
    Handle cell = app.object("ACTIVESHEET")->object("CELLS", {1, 1});
    // Gives A1 a value before timing, so every read returns a number rather than an empty cell.
    cell->put("VALUE", 1);
    IDispatch* raw = cell->dispatch();
    LPOLESTR name = const_cast<LPOLESTR>(L"VALUE");
    DISPID id = 0;
    // The lookup happens once, outside the clock, with the same locale 0x0800 the client's calls
    // carry. The bare loop therefore times Invoke alone.
    raw->GetIDsOfNames(IID_NULL, &name, 1, 0x0800, &id);
    const int n = 500;
    double t0 = now();
    for (int i = 0; i < n; ++i) cell->call("VALUE");
    double client = (now() - t0) / n;
    t0 = now();
    for (int i = 0; i < n; ++i) {
        // A fresh argument block and an initialised VARIANT on each pass. VariantClear frees
        // whatever the get returned, so nothing builds up over the 500 calls.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT v;
        VariantInit(&v);
        raw->Invoke(id, IID_NULL, 0x0800, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
        VariantClear(&v);
    }
    double bare = (now() - t0) / n;
    t0 = now();
    for (int i = 0; i < n; ++i) cell->put("VALUE", i);
    double put = (now() - t0) / n;
    std::printf("member access through the client (read: lookup + Invoke): %.3f ms\n", client);
    std::printf("bare Invoke with a known DISPID:                          %.3f ms\n", bare);
    std::printf("client read / bare Invoke:                                %.2f\n", client / bare);
    std::printf("put through the client (lookup + PROPERTYPUT):            %.3f ms\n", put);
}

// Adds a workbook and pastes `rows` rows at A2 of its active sheet. The text is built and put on
// the clipboard before the clock starts, so only the PASTE call is timed. The server's memory is
// read right before and right after it, and the growth in committed memory is also printed as a
// multiple of the text size.
void paste(AutomationObject& app, int rows) {
    app.object("WORKBOOKS")->call("ADD");
    Handle sheet = app.object("ACTIVESHEET");
    std::string text = rowsText(rows);
    sheet->object("CELLS", {2, 1})->call("SELECT");
    setClipboardText(text);
    DWORD pid = serverPid();
    auto before = serverMemory(pid);
    double t0 = now();
    sheet->call("PASTE");
    double ms = now() - t0;
    auto after = serverMemory(pid);
    double grown = after.first - before.first;
    std::printf("paste %6d rows x 3 cells (%8.0f bytes of text): %8.1f ms, %.2f us/row; server "
                "committed memory +%.0f (%.2f x the text), working set +%.0f\n",
                rows, double(text.size()), ms, ms * 1000 / rows, grown, grown / double(text.size()),
                after.second - before.second);
    // Only the 100000-row paste gets these extra timings. The data sits in A2:A100001, and the SUM
    // goes to A100004, two empty rows below it. Its value is 2 × (1 + … + 100000) = 10000100000.
    if (rows >= 100000) {
        t0 = now();
        sheet->object("CELLS", {rows + 4, 1})->put("VALUE", "=SUM(A2:A" + std::to_string(rows + 1) + ")");
        double sum = sheet->object("CELLS", {rows + 4, 1})->call("VALUE").asDouble();
        std::printf("  a SUM over the column, put and read: %.1f ms (value %.0f)\n", now() - t0, sum);
        t0 = now();
        sheet->object("COLUMNS", {2})->call("AUTOFIT");
        std::printf("  AutoFit of column B: %.1f ms\n", now() - t0);
        t0 = now();
        sheet->object("COLUMNS", {1})->call("NUMBERFORMAT", {"#######0"});
        std::printf("  Columns(1).NumberFormat over the filled column: %.1f ms\n", now() - t0);
    }
}

// `n` formulas pasted in one go into column `col`, each summing its own row of the column to
// the left: what a paste of formulas costs on an empty sheet and over formulas already there.
double pasteFormulas(AutomationObject& sheet, int n, int col) {
    std::string text;
    // The column to the left of `col`, as one letter: col 2 gives 'A' and col 4 gives 'C'. Only
    // columns 2 to 27 can be named this way. For n = 2 and col = 2 the text is
    // "=SUM(A1:A1)\r\n=SUM(A2:A2)\r\n".
    std::string left(1, char('A' + col - 2));
    for (int i = 1; i <= n; ++i) text += "=SUM(" + left + std::to_string(i) + ":" + left + std::to_string(i) + ")\r\n";
    sheet.object("CELLS", {1, col})->call("SELECT");
    setClipboardText(text);
    double t0 = now();
    sheet.call("PASTE");
    return now() - t0;
}

// The first two pastes go onto fresh workbooks, 25000 and then 50000 formulas. The per-formula
// ratio between them shows whether the cost grows with the size of the paste. The third paste of
// 50000 goes onto a sheet that already holds 25000 formulas. Its ratio to the second shows what
// formulas already present add.
void formulaPastes(AutomationObject& app) {
    double perFormula[3];
    int i = 0;
    for (int n : {25000, 50000}) {
        app.object("WORKBOOKS")->call("ADD");
        double ms = pasteFormulas(*app.object("ACTIVESHEET"), n, 2);
        perFormula[i++] = ms * 1000 / n;
        std::printf("paste %d formulas on an empty sheet: %8.1f ms, %.2f us/formula\n", n, ms, ms * 1000 / n);
    }
    app.object("WORKBOOKS")->call("ADD");
    Handle sheet = app.object("ACTIVESHEET");
    // Not timed. It only leaves 25000 formulas in column D, each summing a cell of the empty
    // column C, so that the timed paste into column B meets a sheet that already holds formulas.
    pasteFormulas(*sheet, 25000, 4);
    double ms = pasteFormulas(*sheet, 50000, 2);
    perFormula[2] = ms * 1000 / 50000;
    std::printf("paste 50000 formulas over 25000 formulas: %8.1f ms, %.2f us/formula\n", ms, perFormula[2]);
    std::printf("  cost per formula, 50000 / 25000 on empty sheets: %.2f; over 25000 / on an empty sheet: %.2f\n",
                perFormula[1] / perFormula[0], perFormula[2] / perFormula[1]);
}

}  // namespace

int main() {
    automation::OleScope ole;
    testing_support::ThrowingHandler handler;
    // No server may be running yet, so the first create below starts one and the printed time is a
    // cold start.
    waitForNoServer();
    try {
        double t0 = now();
        Handle app = AutomationObject::create("Excel.Application");
        std::printf("first start of the server: %.0f ms\n", now() - t0);
        t0 = now();
        // This create reaches the server already running, so the printed time is the cost of a
        // second application in that process.
        Handle second = AutomationObject::create("Excel.Application");
        std::printf("a second application in the running server: %.0f ms\n", now() - t0);
        // Quits the second application and drops its handle, so only the first one remains for the
        // measurements.
        second->call("QUIT");
        second.reset();
        // memberAccess reads ACTIVESHEET, which needs a workbook, so one is added first.
        app->object("WORKBOOKS")->call("ADD");
        memberAccess(*app);
        for (int rows : {25000, 50000, 100000}) paste(*app, rows);
        formulaPastes(*app);
        app->call("QUIT");
    } catch (const testing_support::RaisedError& e) {
        std::printf("failed: %s (%s)\n", e.error.description.c_str(), e.error.operation.c_str());
        return 1;
    }
    // Success is reported only after the server has exited following the Quit.
    waitForNoServer();
    std::printf("1 passed, 0 failed\n");
    return 0;
}
