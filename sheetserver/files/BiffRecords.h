#pragma once
// The records of the BIFF8 workbook stream (file format -4143): one function per record, each
// returning the record's bytes with its 4-byte header.

#include "files/Bytes.h"
#include "files/Sink.h"
#include "model/SheetView.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace files::biff {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr std::size_t kMaxRecordData = 8224;  // longer data goes on in CONTINUE records
constexpr int kFirstCellXf = 15;             // XFs 0-14 are style XFs
constexpr int kMaxXfs = 4050;
constexpr std::size_t kMinStreamSize = 4096;  // a shorter stream would need a mini stream

// A record; data over kMaxRecordData bytes is split into CONTINUE records.
std::string record(std::uint16_t id, std::string_view data);

// An ANSI text as UTF-16, and the two string forms: with a one-byte (Short) or two-byte count.
// Characters below U+0100 are stored one byte each, others two bytes each.
std::u16string toUtf16(const std::string& ansi);
std::string shortString(const std::u16string& text);
std::string longString(const std::u16string& text);

std::string bof(std::uint16_t type);  // 0x0005 workbook globals, 0x0010 worksheet
std::string eof();
std::string codepage();
std::string window1();
std::string font(const sheet::Font& font);
std::string format(std::uint16_t index, const std::string& text);
std::string styleXf();
std::string cellXf(const sheet::Format& format, std::uint16_t fontIndex, std::uint16_t formatIndex);
std::string style();
std::string boundsheet(std::uint32_t sheetOffset, const std::string& name);
std::string functionName(const std::string& name);  // NAME: a function that the file does not know
std::string defaultRowHeight();
std::string colinfo(int col, double widthChars, bool widthSet, std::uint16_t xf);
// First and last used row and column, 1-based; a first of 0 means the sheet has no cells.
std::string dimensions(int firstRow, int lastRow, int firstCol, int lastCol);
std::string row(int row, int firstCol, int lastCol, double heightPoints, bool heightSet);
std::string blank(int row, int col, std::uint16_t xf);  // a cell with a format and no value
std::string labelsst(int row, int col, std::uint16_t xf, std::uint32_t sst);
std::string number(int row, int col, std::uint16_t xf, double value);
// The cell's formula as tokens: PtgArea then PtgFuncVar for a function that the file format
// numbers; for any other, PtgName of the NAME record `nameIndex` (1-based) first, called as a
// user-defined function.
std::string formulaTokens(const sheet::CellOut& cell, std::uint16_t nameIndex);
std::string formula(const sheet::CellOut& cell, std::uint16_t xf, std::uint16_t nameIndex);
std::string window2();

// The number that the file format gives a function (SUM 4, COUNTA 169), or -1.
int functionNumber(const std::string& name);
// The built-in number-format index of a format text, or -1 for a format of the file's own.
int builtinFormat(const std::string& format);

// The shared string table: each distinct text once, in order of first use.
class SharedStrings {
public:
    std::uint32_t add(const std::string& text);
    // SST (with CONTINUE records where a string does not fit) and EXTSST; `streamOffset` is
    // where the SST record will stand in the stream, which EXTSST points into.
    std::string records(std::uint32_t streamOffset) const;
    std::uint32_t total() const { return total_; }
    std::size_t unique() const { return order_.size(); }

private:
    std::unordered_map<std::string, std::uint32_t> index_;
    std::vector<std::u16string> order_;
    std::uint32_t total_ = 0;
};

}  // namespace files::biff
