/*
 * Converts between the program's Values and COM VARIANTs, ANSI texts and BSTRs, and Dates and the
 * serial day numbers of a VT_DATE. toVariant goes through a fresh ToVariant per call, which turns
 * lists into SafeArrays of VARIANTs and refuses a list that holds itself. toValue first unwraps a
 * by-reference VARIANT, then turns an array into nested lists one dimension at a time and any
 * other value into a scalar by its type. Object results become AutomationObjects named after the
 * caller's objectName. Dates use a day count with day 0 on 30 December 1899, and the time of day
 * is dropped.
 */
#include "automation/Conversion.h"

#include "automation/Automation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace automation {

Bstr ansiToBstr(const std::string& text) {
    // An empty text still gets a real zero-length BSTR, so a null result always means the
    // allocation failed.
    if (text.empty()) return Bstr(SysAllocStringLen(nullptr, 0));
    // The first call only measures the wide length; the second writes into the buffer of that
    // length.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    Bstr wide(SysAllocStringLen(nullptr, static_cast<UINT>(n)));
    if (wide) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.get(), n);
    }
    return wide;
}

std::string bstrToAnsi(BSTR text) {
    int length = static_cast<int>(SysStringLen(text));
    // A null BSTR also has length 0 and so gives an empty string.
    if (length == 0) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

namespace {

// Days from 1 March of year 0 in the proleptic Gregorian calendar (H. Hinnant's algorithm), so
// that dates before 1900 and after 9999 convert without a table.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Counting the year from March puts the leap day last, so the month formula needs no leap-year
    // case; daysFromCivil(1970, 1, 1) is 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

base::Date civilFromDays(long long z) {
    // The inverse of daysFromCivil; a year index found from March gets 1 added back for January
    // and February.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Subtracting this makes 30 December 1899 day 0, so 1 January 1900 is serial 2.
const long long kSerialZero = daysFromCivil(1899, 12, 30);

class ToVariant {
public:
    bool convert(const base::Value& value, VARIANT& out) {
        using Kind = base::Value::Kind;
        switch (value.kind()) {
        case Kind::Nil:
            out.vt = VT_EMPTY;
            return true;
        case Kind::Number: {
            const base::Number& n = value.number();
            // Only an integer that fits in 32 bits goes as VT_I4; an integer of 3e9 goes as VT_R8.
            if (n.integer && n.value >= INT_MIN && n.value <= INT_MAX) {
                out.vt = VT_I4;
                out.lVal = static_cast<LONG>(n.value);
            } else {
                out.vt = VT_R8;
                out.dblVal = n.value;
            }
            return true;
        }
        case Kind::Logical:
            out.vt = VT_BOOL;
            out.boolVal = value.logical() ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        case Kind::Text: {
            Bstr text = ansiToBstr(value.text());
            if (!text) return false;
            out.vt = VT_BSTR;
            // The VARIANT takes over the BSTR and frees it with itself.
            out.bstrVal = text.release();
            return true;
        }
        case Kind::Date:
            // An empty Date goes as VT_EMPTY rather than as some day's serial.
            if (value.date().empty()) {
                out.vt = VT_EMPTY;
            } else {
                out.vt = VT_DATE;
                out.date = dateToSerial(value.date());
            }
            return true;
        case Kind::Object: {
            auto object = value.objectAs<AutomationObject>();
            // Only an Automation object has an IDispatch to send; any other object fails the
            // conversion.
            if (!object) return false;
            out.vt = VT_DISPATCH;
            // A new reference for the VARIANT, so that the AutomationObject keeps its own.
            out.pdispVal = addRef(object->dispatch()).release();
            return true;
        }
        case Kind::List:
            return convertList(*value.list(), out);
        }
        // A kind not listed above cannot be sent.
        return false;
    }

private:
    bool convertList(const base::List& list, VARIANT& out) {
        // Lists are shared by reference, so one can hold itself; it has no finite array.
        if (std::find(open_.begin(), open_.end(), &list) != open_.end()) return false;
        // A zero-based vector of VARIANTs, one per element, nested lists becoming nested arrays.
        SafeArray array(SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(list.size())));
        if (!array) return false;
        open_.push_back(&list);
        for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i) {
            Variant element;
            // The element Variant frees its own value when it goes; SafeArrayPutElement stores a
            // copy of it.
            if (!convert(list[static_cast<std::size_t>(i)], element.get()) ||
                FAILED(SafeArrayPutElement(array.get(), &i, &element.get()))) {
                // open_ stays balanced on failure too, and the SafeArray owner frees the partly
                // filled array.
                open_.pop_back();
                return false;
            }
        }
        open_.pop_back();
        out.vt = VT_ARRAY | VT_VARIANT;
        out.parray = array.release();
        return true;
    }

    std::vector<const base::List*> open_;   // the lists being converted, outermost first
};

base::Value unknownValue(IUnknown* unknown, const std::string& objectName) {
    ComPtr<IDispatch> dispatch;
    if (!unknown || FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put())))) {
        return {};
    }
    // A plain IUnknown counts as an object only when it also offers IDispatch; otherwise it is no
    // value.
    return base::ObjectRef(std::make_shared<AutomationObject>(dispatch.release(), objectName));
}

base::Value arrayValue(SAFEARRAY* array, const std::string& objectName);

base::Value scalarValue(Variant& held, const std::string& objectName) {
    VARIANT& v = held.get();
    switch (v.vt) {
    case VT_I1: return base::Value(static_cast<int>(v.cVal));
    case VT_UI1: return base::Value(static_cast<int>(v.bVal));
    case VT_I2: return base::Value(static_cast<int>(v.iVal));
    case VT_UI2: return base::Value(static_cast<int>(v.uiVal));
    case VT_I4: return base::Value(static_cast<long long>(v.lVal));
    case VT_UI4: return base::Value(static_cast<long long>(v.ulVal));
    case VT_INT: return base::Value(static_cast<long long>(v.intVal));
    case VT_UINT: return base::Value(static_cast<long long>(v.uintVal));
    case VT_I8: return base::Value(static_cast<long long>(v.llVal));
    // An unsigned 64-bit result is kept as an integer Number whose value is a double.
    case VT_UI8: return base::Value(base::Number{static_cast<double>(v.ullVal), 0, true});
    case VT_R4: return base::Value(static_cast<double>(v.fltVal));
    case VT_R8: return base::Value(v.dblVal);
    // Currency is a 64-bit count of ten-thousandths: 12345 becomes 1.2345 with 4 decimals.
    case VT_CY: return base::Value::decimal(static_cast<double>(v.cyVal.int64) / 10000.0, 4);
    case VT_DECIMAL: {
        double d = 0;
        VarR8FromDec(&v.decVal, &d);
        return base::Value::decimal(d, v.decVal.scale);
    }
    case VT_BOOL: return base::Value(v.boolVal != VARIANT_FALSE);
    case VT_DATE: return base::Value(serialToDate(v.date));
    case VT_BSTR: return base::Value(bstrToAnsi(v.bstrVal));
    case VT_DISPATCH: {
        if (!v.pdispVal) return {};
        ComPtr<IDispatch> dispatch(v.pdispVal);   // the result's reference, taken over
        // The result's reference now belongs to the new object; clearing vt keeps the Variant from
        // releasing it a second time.
        v.vt = VT_EMPTY;
        return base::ObjectRef(std::make_shared<AutomationObject>(dispatch.release(), objectName));
    }
    // QueryInterface adds its own reference, so the result's IUnknown stays with the Variant and
    // is released with it.
    case VT_UNKNOWN: return unknownValue(v.punkVal, objectName);
    default:
        // VT_EMPTY and VT_NULL are no value; an error value (a cell's #N/A, a missing argument)
        // and a record have no Value kind either, and are no value rather than a wrong one.
        return {};
    }
}

base::Value elementValue(SAFEARRAY* array, VARTYPE type, LONG* indices, const std::string& objectName) {
    Variant element;
    VARIANT& e = element.get();
    if (type == VT_VARIANT) {
        if (FAILED(SafeArrayGetElement(array, indices, &e))) return {};
    } else if (type == VT_DECIMAL) {
        DECIMAL d{};
        if (FAILED(SafeArrayGetElement(array, indices, &d))) return {};
        // A DECIMAL fills the whole VARIANT, its reserved field lying over vt.
        e.decVal = d;   // overlays vt, which is set after
        e.vt = VT_DECIMAL;
    } else if (type == VT_RECORD) {
        return {};
    } else {
        // Every other element type fits the VARIANT's value union, which starts at llVal.
        if (FAILED(SafeArrayGetElement(array, indices, &e.llVal))) return {};
        e.vt = type;
    }
    // The element goes through toValue like any result, so an object element becomes a named
    // AutomationObject.
    return toValue(element, objectName);
}

base::Value dimensionValue(SAFEARRAY* array, VARTYPE type, UINT dim, std::vector<LONG>& indices,
                           const std::string& objectName) {
    // Should the bounds not be read, lo 0 and hi -1 give an empty list.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(array, dim, &lo);
    SafeArrayGetUBound(array, dim, &hi);
    base::List list;
    for (LONG i = lo; i <= hi; ++i) {
        indices[dim - 1] = i;
        // SafeArray dimensions count from 1; the last dimension reads elements, each earlier one
        // recurses. A 2 by 3 array gives 2 lists of 3 values.
        list.push_back(dim == indices.size() ? elementValue(array, type, indices.data(), objectName)
                                             : dimensionValue(array, type, dim + 1, indices, objectName));
    }
    return base::Value::makeList(std::move(list));
}

// A two-dimensional array (a range's values) becomes a list of rows, each a list of cells: the
// first index is the outer list.
base::Value arrayValue(SAFEARRAY* array, const std::string& objectName) {
    VARTYPE type = VT_EMPTY;
    // The element type comes from the array itself, not from the VARIANT's vt.
    if (!array || FAILED(SafeArrayGetVartype(array, &type))) return {};
    UINT dims = SafeArrayGetDim(array);
    // An array with no dimensions is an empty list.
    if (dims == 0) return base::Value::makeList();
    std::vector<LONG> indices(dims);
    return dimensionValue(array, type, 1, indices, objectName);
}

}  // namespace

bool toVariant(const base::Value& value, Variant& out) {
    ToVariant converter;
    return converter.convert(value, *out.put());
}

base::Value toValue(Variant& v, const std::string& objectName) {
    // A by-reference value is first copied into a Variant of its own, and that copy is converted.
    if (v.get().vt & VT_BYREF) {
        Variant direct;
        if (FAILED(VariantCopyInd(direct.put(), &v.get()))) return {};
        return toValue(direct, objectName);
    }
    // The array stays owned by v; arrayValue copies the elements out.
    if (v.get().vt & VT_ARRAY) return arrayValue(v.get().parray, objectName);
    return scalarValue(v, objectName);
}

double dateToSerial(const base::Date& d) {
    return static_cast<double>(daysFromCivil(d.year, static_cast<unsigned>(d.month),
                                             static_cast<unsigned>(d.day)) -
                               kSerialZero);
}

base::Date serialToDate(double serial) {
    // The whole part counts days, before or after day 0; the fraction is the time of day, which
    // a Date does not keep.
    return civilFromDays(static_cast<long long>(std::trunc(serial)) + kSerialZero);
}

}  // namespace automation
