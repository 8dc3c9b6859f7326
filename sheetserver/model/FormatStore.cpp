/*
 * Keeps each distinct cell format once under a 16-bit id and maps whole rows and columns to those
 * ids. intern finds a format by its hash in index_ and confirms it with ==, and formats are only
 * ever appended, so an id stays valid for the store's lifetime. A Change edits formats through a
 * per-id memo, and the change methods apply it to the base and to the row and column maps that
 * background reads.
 */
#include "model/FormatStore.h"

#include "model/Refused.h"

#include <string>

namespace sheet {

namespace {

// Mixes in every field that operator== compares, so equal formats land in the same bucket; formats
// that merely share a hash are told apart by the comparison in intern.
std::size_t hashFormat(const Format& f) {
    std::size_t h = std::hash<std::string>()(f.numberFormat);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::size_t(f.horizontal));
    mix(std::size_t(f.vertical));
    mix(f.wrap);
    mix(std::hash<std::string>()(f.font.name));
    mix(std::hash<double>()(f.font.size));
    mix(f.font.bold);
    for (const Border& b : f.borders) {
        mix(std::size_t(b.lineStyle));
        mix(std::size_t(b.weight));
        mix(std::size_t(b.colorIndex));
    }
    mix(std::size_t(f.fillColorIndex));
    mix(std::size_t(f.pattern));
    return h;
}

}  // namespace

// The store is empty here, so the base gets id 0.
FormatStore::FormatStore() { base_ = intern(Format{}); }

FormatStore::Id FormatStore::intern(const Format& format) {
    std::size_t h = hashFormat(format);
    auto [first, last] = index_.equal_range(h);
    for (auto it = first; it != last; ++it)
        if (formats_[it->second] == format) return it->second;
    // Capped at 65535 entries, ids run from 0 to 65534 and fit the 16-bit Id.
    if (formats_.size() >= 0xFFFF)
        throw Refused("The sheet has too many different cell formats (65535).");
    auto id = Id(formats_.size());
    formats_.push_back(format);
    index_.emplace(h, id);
    return id;
}

bool FormatStore::anyText() const {
    for (const Format& f : formats_)
        if (f.numberFormat == "@") return true;
    return false;
}

FormatStore::Id FormatStore::background(int row, int col) const {
    if (!rows_.empty()) {
        auto r = rows_.find(row);
        if (r != rows_.end()) return r->second;
    }
    if (!columns_.empty()) {
        auto c = columns_.find(col);
        if (c != columns_.end()) return c->second;
    }
    return base_;
}

// memo_ has one slot per id that existed when the Change was made, -1 until that id is visited.
// Example: ten cells hold format 3; the first call interns the changed copy, say as 7, and the
// other nine calls return 7 from the memo.
FormatStore::Id FormatStore::Change::operator()(Id id) {
    if (memo_[id] < 0) {
        Format f = store_[id];
        change_(f);
        memo_[id] = store_.intern(f);
    }
    return Id(memo_[id]);
}

void FormatStore::changeAll(Change& change) {
    base_ = change(base_);
    for (auto& [r, id] : rows_) id = change(id);
    for (auto& [c, id] : columns_) id = change(id);
}

// A column without a format of its own gets the changed base, so afterwards every column from left
// to right has an entry.
void FormatStore::changeColumns(int left, int right, Change& change) {
    for (int c = left; c <= right; ++c) {
        auto it = columns_.find(c);
        columns_[c] = change(it != columns_.end() ? it->second : base_);
    }
}

void FormatStore::changeRows(int top, int bottom, Change& change) {
    for (int r = top; r <= bottom; ++r) {
        auto it = rows_.find(r);
        rows_[r] = change(it != rows_.end() ? it->second : base_);
    }
}

}  // namespace sheet
