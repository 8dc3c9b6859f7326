// Times one save of a generated sheet and reports the writer's peak memory.
//   files_bench <file> <44|-4143> <rows>
// Prints: format rows seconds peak-before-bytes peak-after-bytes file-bytes

#include "files/Save.h"

#include "TestSheet.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The export's layout at any size, made on the fly so that the sheet itself holds no memory:
// headers, then rows of i*2, i*3, i*4; A and B bordered in "#######0", C plain.
class GeneratedSheet : public sheet::SheetView {
public:
    // Builds the shared formats in order: grid copies column's "#######0" and adds thin borders on
    // every side, then header copies grid and centres it, so each step depends on the one before.
    explicit GeneratedSheet(int rows) : rows_(rows) {
        column_.numberFormat = "#######0";
        grid_ = column_;
        for (sheet::Border& b : grid_.borders) b = testsheet::thinLine();
        header_ = grid_;
        header_.horizontal = header_.vertical = sheet::xl::Center;
    }
    std::string name() const override { return "New"; }
    // Reuses one CellOut for every visit, so the header texts are produced on the fly rather than
    // stored; the cell's format points into this object, which must outlive the call.
    void forEachCell(const std::function<void(const sheet::CellOut&)>& visit) const override {
        sheet::CellOut c;
        c.kind = sheet::CellOut::Kind::Text;
        c.row = 1;
        c.format = &header_;
        for (const char* h : {"Code", "Number"}) {
            ++c.col;
            c.text = h;
            visit(c);
        }
        c.kind = sheet::CellOut::Kind::Number;
        // Clears the header text so that number cells do not carry "Number" along.
        c.text.clear();
        // Data runs from row 2 to row rows_, matching lastRow. For example, rows = 3 gives rows 2
        // and 3 holding 2,3,4 and 4,6,8.
        for (int i = 1; i < rows_; ++i) {
            c.row = i + 1;
            for (int col = 1; col <= 3; ++col) {
                c.col = col;
                c.number = double(i) * (col + 1);
                // Columns A and B take the bordered grid format; C takes the plain default.
                c.format = col < 3 ? &grid_ : &plain_;
                visit(c);
            }
        }
    }
    int lastRow() const override { return rows_; }
    int lastColumn() const override { return 3; }
    double columnWidth(int) const override { return 8.43; }
    bool columnWidthSet(int) const override { return false; }
    const sheet::Format* columnFormat(int col) const override { return col < 3 ? &column_ : nullptr; }
    double rowHeight(int row) const override { return row == 1 ? 42 : 12.75; }
    bool rowHeightSet(int row) const override { return row == 1; }
    const sheet::Format& defaultFormat() const override { return plain_; }

private:
    int rows_;
    sheet::Format plain_, column_, grid_, header_;
};

// Reports the process's peak working set, a high-water mark, so the value taken after the save is
// never below the one taken before it.
SIZE_T peakMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: files_bench <file> <44|-4143> <rows>\n");
        return 2;
    }
    const int format = std::atoi(argv[2]), rows = std::atoi(argv[3]);
    GeneratedSheet sheet(rows);
    // Taken after the sheet is built, so the rise to the later peak reflects the save itself.
    SIZE_T before = peakMemory();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    try {
        files::saveWorkbook(sheet, argv[1], format);
    } catch (const files::SaveError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QueryPerformanceCounter(&end);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(argv[1], GetFileExInfoStandard, &data);
    // Seconds are performance-counter ticks divided by their frequency; the file size joins the
    // high and low 32-bit halves.
    std::printf("%d %d %.6f %llu %llu %llu\n", format, rows, double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                (unsigned long long)before, (unsigned long long)peakMemory(),
                (unsigned long long)data.nFileSizeLow | (unsigned long long)data.nFileSizeHigh << 32);
    return 0;
}
