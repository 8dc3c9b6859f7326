/*
 * Implements the checked accessors, equality and texts of Value. Each accessor compares the held
 * kind with the kind asked for and, on a mismatch, raises a BASE "Argument error" whose operation
 * text names both kinds through kindName, before any member is read. The list and object
 * constructors turn a null reference into no value, and makeList always builds a fresh shared
 * list, so two lists are equal under operator== only when they are the same list.
 */
#include "base/Value.h"

#include "base/RuntimeError.h"

#include <cstdio>

namespace base {

std::string dateText(const Date& d) {
    // Six blanks stand where the digits go, keeping the slashes, so an empty date keeps the width
    // of a real one.
    if (d.empty()) return "  /  /  ";
    char buf[16];
    // Each field is cut to two digits; the year's second modulo moves a negative remainder into
    // 0..99. Example: 7 March 2024 gives "03/07/24"; year -1 gives (-1 + 100) % 100 = 99.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month % 100, d.day % 100,
                  ((d.year % 100) + 100) % 100);
    return buf;
}

// A null reference makes a Nil Value rather than a List or Object kind with nothing behind it.
Value::Value(ListRef l) : kind_(l ? Kind::List : Kind::Nil), list_(std::move(l)) {}
Value::Value(ObjectRef o) : kind_(o ? Kind::Object : Kind::Nil), object_(std::move(o)) {}

Value Value::makeList(std::initializer_list<Value> elements) {
    // Each call allocates a new list, so two calls with the same elements give unequal Values.
    return Value(std::make_shared<List>(elements));
}

Value Value::makeList(List elements) { return Value(std::make_shared<List>(std::move(elements))); }

namespace {
[[noreturn]] void wrongKind(const char* wanted, Value::Kind got) {
    // The subcode is 0; for example, asking number() of a text gives the operation "value as
    // number (text)".
    raiseBase("Argument error", std::string("value as ") + wanted + " (" + kindName(got) + ")",
              ErrorCodes::Arg, 0);
}
}  // namespace

const Number& Value::number() const {
    if (kind_ != Kind::Number) wrongKind("number", kind_);
    return number_;
}
const std::string& Value::text() const {
    if (kind_ != Kind::Text) wrongKind("text", kind_);
    return text_;
}
bool Value::logical() const {
    if (kind_ != Kind::Logical) wrongKind("logical", kind_);
    return logical_;
}
const Date& Value::date() const {
    if (kind_ != Kind::Date) wrongKind("date", kind_);
    return date_;
}
const ListRef& Value::list() const {
    if (kind_ != Kind::List) wrongKind("list", kind_);
    return list_;
}
const ObjectRef& Value::object() const {
    if (kind_ != Kind::Object) wrongKind("object", kind_);
    return object_;
}

std::size_t Value::size() const {
    if (kind_ == Kind::List) return list_->size();
    // A text counts bytes of the std::string, not characters.
    if (kind_ == Kind::Text) return text_.size();
    return 0;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Value::Kind::Nil: return true;
        // Only the double is compared: decimals and the integer flag are ignored, so Value(2)
        // equals Value(2.0), while NaN equals nothing, itself included.
        case Value::Kind::Number: return a.number_.value == b.number_.value;
        case Value::Kind::Text: return a.text_ == b.text_;
        case Value::Kind::Date: return a.date_ == b.date_;
        case Value::Kind::Logical: return a.logical_ == b.logical_;
        // shared_ptr comparison: the same list object, not equal contents.
        case Value::Kind::List: return a.list_ == b.list_;
        case Value::Kind::Object: return a.object_ == b.object_;
    }
    // Reached only for a kind value outside the enumerators.
    return false;
}

const char* kindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Nil: return "no value";
        case Value::Kind::Number: return "number";
        case Value::Kind::Text: return "text";
        case Value::Kind::Date: return "date";
        case Value::Kind::Logical: return "logical";
        case Value::Kind::List: return "list";
        case Value::Kind::Object: return "object";
    }
    return "?";
}

}  // namespace base
