/*
 * Answers the automation members of a worksheet. A table maps each member's name and number to its
 * handlers, and each handler reads its arguments from a Call, checks them and gives text, a new
 * Range over an area, or pastes clipboard text. Rows, Columns, Cells and Range all end in
 * giveRange. Bad arguments end the call through refuse, or through a Refusal carrying
 * DISP_E_TYPEMISMATCH and the argument's position.
 */
#include "server/Objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace server {

std::span<const Member<Worksheet>> Worksheet::members() {
    // Static, so the span returned stays valid for the whole run.
    static const Member<Worksheet> table[] = {
        {L"Name", 1, &Worksheet::getName, &Worksheet::putName},
        {L"Rows", 2, &Worksheet::getRows, nullptr, 0, 1},
        {L"Columns", 3, &Worksheet::getColumns, nullptr, 0, 1},
        {L"Cells", 4, &Worksheet::getCells, nullptr, 0, 2},
        {L"Range", 5, &Worksheet::getRange, nullptr, 1, 2},
        {L"Paste", 6, &Worksheet::paste, nullptr, 0, 2},
    };
    return table;
}

void Worksheet::getName(Call& call) { call.resultText(book_->sheet->name()); }
void Worksheet::putName(Call& call) { book_->sheet->setName(call.valueText()); }

void Worksheet::giveRange(Call& call, const sheet::Area& area) {
    call.resultDispatch(new Range(app(), book_, area));
}

namespace {

constexpr sheet::Area kWholeSheet{1, 1, sheet::kMaxRow, sheet::kMaxColumn};

// A number as the caller gave it, for a refusal: whole numbers in full, others in at most 15
// digits ("0.5", "1E+300"), never squeezed into an integer first.
std::string givenNumber(double n) {
    char buf[40];
    // Whole numbers below 1e15 print without decimals, e.g. 3 as "3". Others use %.15G, e.g. 0.5
    // as "0.5" and 1e300 as "1E+300".
    if (n == std::trunc(n) && std::fabs(n) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", n);
    else std::snprintf(buf, sizeof buf, "%.15G", n);
    return buf;
}

int rowNumber(const Call& call, unsigned i, const char* member) {
    double n = call.number(i);
    // Written as a negation so that NaN, which fails every comparison, is refused too. int(n) then
    // truncates, so 2.7 becomes row 2.
    if (!(n >= 1 && n <= sheet::kMaxRow))
        refuse(std::string(member) + ": row " + givenNumber(n) +
               " does not exist; rows are numbered from 1 to 1048576.");
    return int(n);
}

int columnNumber(const Call& call, unsigned i, const char* member) {
    if (call.isText(i)) {
        std::string letters = call.text(i);
        // Text is read as column letters. A result of 0 means they name no column.
        int col = sheet::columnNumber(letters);
        if (!col) refuse(std::string(member) + ": \"" + letters + "\" is not a column (A to XFD).");
        return col;
    }
    double n = call.number(i);
    if (!(n >= 1 && n <= sheet::kMaxColumn))
        refuse(std::string(member) + ": column " + givenNumber(n) +
               " does not exist; columns are numbered from 1 to 16384 (A to XFD).");
    return int(n);
}

sheet::Area addressArg(const Call& call, unsigned i) {
    // Only a Range made by this server is accepted as an object. Any other object is a type
    // mismatch.
    if (call.has(i) && call.arg(i).vt == VT_DISPATCH) {
        if (auto* range = dynamic_cast<Range*>(ObjectBase::ours(call.arg(i).pdispVal)))
            return range->area();
        // Arguments arrive in reverse order, so argument i of count sits at position count-1-i.
        throw Refusal{DISP_E_TYPEMISMATCH, {}, UINT(call.count() - 1 - i)};
    }
    std::string text = call.text(i);
    std::string problem;
    auto area = sheet::parseAddress(text, &problem);
    if (!area) refuse(problem);
    return *area;
}

}  // namespace

void Worksheet::getRows(Call& call) {
    if (!call.has(0)) return giveRange(call, kWholeSheet);
    // A text such as "2:5" keeps its rows and spans every column.
    if (call.isText(0)) {
        sheet::Area a = addressArg(call, 0);
        return giveRange(call, {a.top, 1, a.bottom, sheet::kMaxColumn});
    }
    int row = rowNumber(call, 0, "Rows");
    giveRange(call, {row, 1, row, sheet::kMaxColumn});
}

void Worksheet::getColumns(Call& call) {
    if (!call.has(0)) return giveRange(call, kWholeSheet);
    // Without a colon, text such as "C" is read as column letters below.
    if (call.isText(0) && call.text(0).find(':') != std::string::npos) {
        sheet::Area a = addressArg(call, 0);
        return giveRange(call, {1, a.left, sheet::kMaxRow, a.right});
    }
    int col = columnNumber(call, 0, "Columns");
    giveRange(call, {1, col, sheet::kMaxRow, col});
}

void Worksheet::getCells(Call& call) {
    // No arguments give the whole sheet; otherwise exactly two are required.
    if (call.count() == 0) return giveRange(call, kWholeSheet);
    if (call.count() != 2)
        refuse("Cells takes the row and the column of the cell, as Cells(row, column).");
    int row = rowNumber(call, 0, "Cells");
    int col = columnNumber(call, 1, "Cells");
    giveRange(call, {row, col, row, col});
}

void Worksheet::getRange(Call& call) {
    sheet::Area a = addressArg(call, 0);
    if (call.has(1)) {
        sheet::Area b = addressArg(call, 1);
        // The smallest area holding both: "B3" and "A5" give top 3, left 1, bottom 5, right 2.
        a = {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
             std::max(a.right, b.right)};
    }
    giveRange(call, a);
}

void Worksheet::paste(Call& call) {
    // Without an argument, the paste goes to the workbook's selection.
    sheet::Area target = book_->selection;
    if (call.has(0)) {
        auto* range = call.arg(0).vt == VT_DISPATCH
                          ? dynamic_cast<Range*>(ObjectBase::ours(call.arg(0).pdispVal))
                          : nullptr;
        // The Range must belong to this same workbook, compared by its state object.
        if (!range || &range->book() != book_.get())
            throw Refusal{DISP_E_TYPEMISMATCH, {}, UINT(call.count() - 1)};
        target = range->area();
    }
    std::string text;
    {
        ClipboardScope clipboard;
        if (!clipboard.open())
            refuse("The clipboard is held by another program; nothing was pasted.");
        GlobalLockScope data(GetClipboardData(CF_TEXT));
        if (!data.data()) refuse("The clipboard holds no text to paste.");
        const char* bytes = static_cast<const char*>(data.data());
        // strnlen stops at the block's size when the text has no terminator.
        text.assign(bytes, strnlen(bytes, data.size()));
    }
    // Only the target's top-left cell is used. The text is laid out from there, read with the
    // call's locale.
    book_->sheet->paste(target.top, target.left, text, call.locale());
}

}  // namespace server
