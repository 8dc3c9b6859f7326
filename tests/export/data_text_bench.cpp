// Prints the time per row of building the data text that GENERA pastes, for 1,000, 10,000 and
// 100,000 rows of three Number texts (the rows that the export action reads back), with and
// without the message pump after each cell. A per-row time that stays flat as the rows grow
// shows the text is built in linear time.
//
// Not run by tools/test. After a build, with a Wine session up:
//   WINEPREFIX=$PWD/build/x86_64/wineprefix WINEDEBUG=-all DISPLAY=<an X display>
//   /usr/lib/wine/wine64 build/x86_64/tests/export/export_data_text_bench.exe

#include "app/Main.h"
#include "export/SheetTexts.h"
#include "kit/Pump.h"

#include <chrono>
#include <cstdio>

namespace {

// The best of several runs (at least three, and at least half a second of them), in
// nanoseconds per row.
double perRow(const base::List& rows, bool pump, std::size_t& bytes) {
    double best = 1e300, total = 0;
    for (int run = 0; run < 3 || total < 5e8; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::string text = pump ? texcel::detail::dataText(rows, [] { kit::PROCESSMESSAGES(); })
                                : texcel::detail::dataText(rows);
        auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start);
        bytes = text.size();
        total += ns.count();
        best = std::min(best, ns.count() / double(rows.size()));
    }
    return best;
}

}  // namespace

int main() {
    std::printf("%10s %12s %16s %16s\n", "rows", "text bytes", "ns/row, no pump", "ns/row, pumped");
    double first[2] = {0, 0}, middle[2] = {0, 0}, last[2] = {0, 0};
    for (int n : {1000, 10000, 100000}) {
        const base::List rows = *app::generateRows(n).list();
        std::size_t bytes = 0;
        double plain = perRow(rows, false, bytes);
        double pumped = perRow(rows, true, bytes);
        std::printf("%10d %12zu %16.1f %16.1f\n", n, bytes, plain, pumped);
        if (n == 1000) first[0] = plain, first[1] = pumped;
        if (n == 10000) middle[0] = plain, middle[1] = pumped;
        last[0] = plain, last[1] = pumped;
    }
    // 1,000 rows' text stays in the processor's cache, the larger ones do not: compare the
    // larger two for the growth of the algorithm itself.
    std::printf("per-row time, 100,000 rows over 10,000: %.2f without pump, %.2f pumped; over "
                "1,000: %.2f and %.2f (1 is linear)\n",
                last[0] / middle[0], last[1] / middle[1], last[0] / first[0], last[1] / first[1]);
    return 0;
}
