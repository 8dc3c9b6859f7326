#pragma once
// The formats of one sheet. Formats are interned: each distinct one is kept once and named by a
// 16-bit id, which is what a cell holds. A format given to whole columns or rows is kept once
// for the column or row, and the positions there without a cell of their own show it.

#include "model/Format.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace sheet {

class FormatStore {
public:
    using Id = std::uint16_t;

    FormatStore();  // holds the default format, the sheet's base

    // The id of `format`, adding it when it is new; refused past 65535 distinct formats.
    Id intern(const Format& format);
    const Format& operator[](Id id) const { return formats_[id]; }
    std::size_t size() const { return formats_.size(); }
    bool isText(Id id) const { return formats_[id].numberFormat == "@"; }
    bool anyText() const;

    // The format of the whole sheet, and those of whole rows and columns.
    Id base() const { return base_; }
    const std::map<int, Id>& rows() const { return rows_; }
    const std::map<int, Id>& columns() const { return columns_; }
    // What a position without a cell shows: its row's format, else its column's, else the base.
    Id background(int row, int col) const;

    // One change of formats: each distinct format is changed and interned once, however many
    // cells, rows and columns hold it.
    class Change {
    public:
        Change(FormatStore& store, const std::function<void(Format&)>& change)
            : store_(store), change_(change), memo_(store.size(), -1) {}
        Id operator()(Id id);

    private:
        FormatStore& store_;
        const std::function<void(Format&)>& change_;
        std::vector<int> memo_;
    };
    // The base and every row and column format.
    void changeAll(Change& change);
    // Gives columns `left` to `right` (rows `top` to `bottom`) the changed format of what they
    // show now.
    void changeColumns(int left, int right, Change& change);
    void changeRows(int top, int bottom, Change& change);

private:
    std::deque<Format> formats_;  // a deque: pointers handed to writers stay valid
    std::unordered_multimap<std::size_t, Id> index_;
    Id base_ = 0;
    std::map<int, Id> columns_, rows_;
};

}  // namespace sheet
