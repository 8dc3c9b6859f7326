#pragma once
// The dynamic value that the export's arguments, the grid's rows and the results of automation
// calls are made of. What the export does depends on the kind of each argument, so the kind is
// part of the value and every consumer tests it.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace base {

// Anything that a Value holds by reference: the Automation object, the export object.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
};

// A calendar date, or the empty date (all fields 0).
struct Date {
    int year = 0;
    int month = 0;
    int day = 0;

    bool empty() const { return year == 0 && month == 0 && day == 0; }
    friend bool operator==(const Date&, const Date&) = default;
};

// "mm/dd/yy"; the empty date gives blanks for the six digits and keeps the two slashes.
std::string dateText(const Date& d);

// A number: an integer, or a fractional value that carries the count of decimals it was written
// with. Integers are held as doubles too: every integer the program meets is far below 2^53.
struct Number {
    double value = 0;
    int decimals = 0;     // 0 for an integer
    bool integer = true;

    friend bool operator==(const Number&, const Number&) = default;
};

class Value;
using List = std::vector<Value>;
using ListRef = std::shared_ptr<List>;
using ObjectRef = std::shared_ptr<Object>;

class Value {
public:
    enum class Kind { Nil, Number, Text, Date, Logical, List, Object };

    Value() = default;
    Value(int i) : kind_(Kind::Number), number_{double(i), 0, true} {}
    Value(long i) : kind_(Kind::Number), number_{double(i), 0, true} {}
    Value(long long i) : kind_(Kind::Number), number_{double(i), 0, true} {}
    // A fractional value made without a count of decimals of its own carries 2.
    Value(double d) : kind_(Kind::Number), number_{d, 2, false} {}
    Value(Number n) : kind_(Kind::Number), number_(n) {}
    Value(const char* s) : kind_(Kind::Text), text_(s) {}
    Value(std::string s) : kind_(Kind::Text), text_(std::move(s)) {}
    Value(bool b) : kind_(Kind::Logical), logical_(b) {}
    Value(Date d) : kind_(Kind::Date), date_(d) {}
    Value(ListRef l);
    Value(ObjectRef o);

    // A fractional value with an explicit count of decimals.
    static Value decimal(double d, int decimals) { return Value(Number{d, decimals, false}); }
    // A new list of its own, empty or with the given elements.
    static Value makeList(std::initializer_list<Value> elements = {});
    static Value makeList(List elements);

    Kind kind() const { return kind_; }
    bool isNil() const { return kind_ == Kind::Nil; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isText() const { return kind_ == Kind::Text; }
    bool isDate() const { return kind_ == Kind::Date; }
    bool isLogical() const { return kind_ == Kind::Logical; }
    bool isList() const { return kind_ == Kind::List; }
    bool isObject() const { return kind_ == Kind::Object; }

    // Accessors of the held value. Asking for another kind than the value's is a fault of the
    // caller, which must test the kind first; it raises a BASE "Argument error".
    const Number& number() const;
    double asDouble() const { return number().value; }
    const std::string& text() const;
    bool logical() const;
    const Date& date() const;
    const ListRef& list() const;
    const ObjectRef& object() const;

    // The held object as the given type, or null when it is another kind of object or no object.
    template <class T>
    std::shared_ptr<T> objectAs() const {
        return isObject() ? std::dynamic_pointer_cast<T>(object_) : nullptr;
    }

    // Number of elements of a list or bytes of a text; 0 for every other kind.
    std::size_t size() const;

    // Same kind and same content; lists and objects compare by identity, as the program's do.
    friend bool operator==(const Value& a, const Value& b);

private:
    Kind kind_ = Kind::Nil;
    Number number_{};
    std::string text_;
    bool logical_ = false;
    Date date_{};
    ListRef list_;
    ObjectRef object_;
};

const char* kindName(Value::Kind k);

}  // namespace base
