// Benchmarks of the whole program, printed as figures; tools/test does not run them (see
// tests/e2e/run_bench.sh). Every figure is measured in this run, on this machine:
//  1. start to shown window: exceldemo.exe next to the smallest windowed program;
//  2. press to message box for the 500 rows against its floor: the export's automation round
//     trips (counted through a counting wrapper around the real server) times one round trip's
//     cost, plus the 100 ms of idle steps, with the server already running; before it, what
//     the put of Visible to true costs inside the press, next to a put that shows nothing;
//  3. the export sequence driven from here on 1,000, 10,000 and 100,000 generated rows: time
//     per row.

#include "Program.h"
#include "app/Main.h"
#include "automation/Automation.h"
#include "base/RuntimeError.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Min, median and max of a set of times.
struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// Forwards every call to the real server's object and counts the ones that cross to it;
// objects that come back are wrapped in turn.
class CountingDispatch final : public IDispatch {
public:
    CountingDispatch(IDispatch* inner, long& count) : inner_(inner), count_(count) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0) {
            inner_->Release();
            delete this;
        }
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return inner_->GetTypeInfoCount(n); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return inner_->GetTypeInfo(i, l, t); }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* names, UINT n, LCID l, DISPID* ids) override {
        ++count_;
        return inner_->GetIDsOfNames(r, names, n, l, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID r, LCID l, WORD flags, DISPPARAMS* p, VARIANT* result,
                                     EXCEPINFO* e, UINT* a) override {
        ++count_;
        HRESULT hr = inner_->Invoke(id, r, l, flags, p, result, e, a);
        if (SUCCEEDED(hr) && result && result->vt == VT_DISPATCH && result->pdispVal)
            result->pdispVal = new CountingDispatch(result->pdispVal, count_);
        return hr;
    }

private:
    IDispatch* inner_;
    long& count_;
    ULONG refs_ = 1;
};

long createReal(const std::string& progId, IDispatch** result) {
    std::wstring wide(progId.begin(), progId.end());
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(wide.c_str(), &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(result));
}

// Runs the program's export sequence on `rows` here, against the real server; gives its time.
double exportHere(const base::Value& rows) {
    auto start = Clock::now();
    {
        texcel::TEXCEL excel;
        app::exportSequence(excel, rows);
    }
    double ms = msSince(start);
    // Closed as the user would; the server may stay, held by another application.
    for (HWND h : e2e::visibleSheetWindows()) PostMessageA(h, WM_CLOSE, 0, 0);
    for (auto until = Clock::now() + 60s; !e2e::visibleSheetWindows().empty() && Clock::now() < until;) Sleep(20);
    return ms;
}

void startUp() {
    // One start: from CreateProcess to the first moment the window is visible; then closed.
    auto timeToWindow = [](const std::string& exe, const char* cls, const char* title) {
        std::string command = "\"" + exe + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        auto start = Clock::now();
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return -1.0;
        HWND window = nullptr;
        while (!window && msSince(start) < 30000) {
            for (HWND h = nullptr; (h = FindWindowExA(nullptr, h, cls, title));) {
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                if (pid == pi.dwProcessId && IsWindowVisible(h)) window = h;
            }
            if (!window) Sleep(1);
        }
        double ms = msSince(start);
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return ms;
    };
    // The two programs take turns, so that a change in the machine's load falls on both.
    const int runs = 21;
    std::vector<double> demo, empty;
    const std::string demoExe = e2e::windowsPath(EXCELDEMO_DIR "/exceldemo.exe");
    const std::string emptyExe = e2e::windowsPath(EMPTY_WINDOW_EXE);
    for (int i = 0; i < runs; ++i) {
        demo.push_back(timeToWindow(demoExe, "main", "Excel Demo"));
        empty.push_back(timeToWindow(emptyExe, "empty", "Empty"));
    }
    Spread d = spread(demo), e = spread(empty);
    std::printf("start to shown window, %d runs each (min / median / max): exceldemo %.0f / %.0f / %.0f ms, "
                "empty window %.0f / %.0f / %.0f ms; ratio of the medians %.2f\n",
                runs, d.min, d.median, d.max, e.min, e.median, e.max, d.median / e.median);
}

// A named put on `target` with one logical value; its time in ms, or -1 when it fails.
double timedPut(IDispatch* target, const wchar_t* member, bool value) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    if (FAILED(target->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id))) return -1;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BOOL;
    arg.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    auto start = Clock::now();
    HRESULT hr = target->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                                nullptr, nullptr);
    return SUCCEEDED(hr) ? msSince(start) : -1;
}

// A call without arguments by name; gives the object it returns, if any (the caller's).
IDispatch* callByName(IDispatch* target, const wchar_t* member, WORD flags) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    if (FAILED(target->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id))) return nullptr;
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    target->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &none, &result, nullptr, nullptr);
    if (result.vt == VT_DISPATCH) return result.pdispVal;
    VariantClear(&result);
    return nullptr;
}

// What END's put of Visible to true costs the press, next to a put that shows nothing: each on
// a new application with a workbook, which then quits.
void visiblePut() {
    std::vector<double> visible, alerts;
    for (int i = 0; i < 5; ++i) {
        IDispatch* app = nullptr;
        if (FAILED(createReal("Excel.Application", &app))) {
            std::printf("visible put: no Excel.Application\n");
            return;
        }
        if (IDispatch* books = callByName(app, L"WORKBOOKS", DISPATCH_PROPERTYGET)) {
            if (IDispatch* book = callByName(books, L"ADD", DISPATCH_METHOD)) book->Release();
            books->Release();
        }
        alerts.push_back(timedPut(app, L"DISPLAYALERTS", true));
        visible.push_back(timedPut(app, L"VISIBLE", true));
        callByName(app, L"QUIT", DISPATCH_METHOD);
        app->Release();
    }
    Spread v = spread(visible), a = spread(alerts);
    std::printf("put of Visible to true, %zu applications (min / median / max): %.1f / %.1f / %.1f ms; "
                "put of DisplayAlerts: %.1f / %.1f / %.1f ms\n",
                visible.size(), v.min, v.median, v.max, a.min, a.median, a.max);
}

void pressToBox() {
    // The server runs before the presses: this benchmark's own application holds it.
    IDispatch* held = nullptr;
    if (FAILED(createReal("Excel.Application", &held))) {
        std::printf("press to box: no Excel.Application\n");
        return;
    }
    // One round trip's cost: a name lookup and a property get, each a call across processes.
    DISPID visible = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"VISIBLE");
    const int calls = 500;
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        held->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &visible);
        DISPPARAMS none{};
        VARIANT result;
        VariantInit(&result);
        held->Invoke(visible, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        VariantClear(&result);
    }
    double roundTrip = msSince(start) / (2 * calls);

    // The export's round trips, counted on a whole export of the 500 rows.
    long count = 0;
    auto previous = automation::setCreator([&count](const std::string& progId, IDispatch** result) {
        IDispatch* real = nullptr;
        long hr = createReal(progId, &real);
        if (SUCCEEDED(hr)) *result = new CountingDispatch(real, count);
        return hr;
    });
    base::Value rows = app::generateRows(500);
    double here = exportHere(rows);
    automation::setCreator(previous);

    std::vector<double> presses;
    {
        e2e::Program program;
        if (!program.waitForWindow()) {
            std::printf("press to box: the program's window did not open\n");
            held->Release();
            return;
        }
        for (int i = 0; i < 5; ++i) {
            auto start = Clock::now();
            program.postClick();
            HWND box = program.waitForBox();
            if (!box) break;
            presses.push_back(msSince(start) - 100);  // waitForBox waits 100 ms once it is seen
            e2e::dismiss(box);
        }
        program.postClose();
        program.waitForExit();
    }
    held->Release();
    e2e::closeSheetWindows(60s);
    if (presses.empty()) return;
    double floor = count * roundTrip + 100;
    Spread press = spread(presses);
    std::printf("round trip %.3f ms; the export makes %ld round trips (export driven from here: %.0f ms)\n",
                roundTrip, count, here);
    std::printf("press to box, 500 rows, %zu presses (min / median / max): %.0f / %.0f / %.0f ms; "
                "floor %ld x %.3f ms + 100 ms = %.0f ms; ratio of the median %.2f\n",
                presses.size(), press.min, press.median, press.max, count, roundTrip, floor, press.median / floor);
}

void scaling() {
    // The server runs before the first export, so that its start is not taken for the rows'.
    IDispatch* held = nullptr;
    createReal("Excel.Application", &held);
    std::vector<std::pair<int, double>> runs;
    for (int n : {1000, 10000, 100000}) {
        double ms = exportHere(app::generateRows(n));
        runs.push_back({n, ms});
        double perRow = ms * 1000 / n, first = runs[0].second * 1000 / runs[0].first;
        std::printf("export sequence, %6d rows: %8.0f ms, %7.1f us per row (%.2f x the 1,000 rows' figure)\n", n,
                    ms, perRow, perRow / first);
    }
    // What each further row costs, with the export's fixed part (round trips, idle steps) taken out.
    for (std::size_t i = 1; i < runs.size(); ++i)
        std::printf("each row from %d to %d rows: %.1f us\n", runs[i - 1].first, runs[i].first,
                    (runs[i].second - runs[i - 1].second) * 1000 / (runs[i].first - runs[i - 1].first));
    if (held) held->Release();
}

}  // namespace

int main(int argc, char** argv) {
    base::setErrorHandler([](const base::RuntimeError& e) -> std::optional<base::Value> {
        std::printf("runtime error: %s %s %s\n", e.subsystem.c_str(), e.description.c_str(), e.operation.c_str());
        std::fflush(stdout);
        ExitProcess(1);
    });
    OleInitialize(nullptr);
    CreateDirectoryA("c:\\temp", nullptr);
    std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "start") startUp();
    if (only.empty() || only == "press") {
        visiblePut();
        pressToBox();
    }
    if (only.empty() || only == "rows") scaling();
    std::fflush(stdout);
    OleUninitialize();
    return 0;
}
