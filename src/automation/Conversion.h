#pragma once
// Values to VARIANTs and back, at the automation boundary.

#include "automation/Handles.h"
#include "base/Value.h"

#include <string>

namespace automation {

// The VARIANT that an argument goes as: integer VT_I4 (VT_R8 outside its range), other number
// VT_R8, logical VT_BOOL, text VT_BSTR from the ANSI code page, date VT_DATE (the empty date,
// which names no day, VT_EMPTY), Automation object VT_DISPATCH with a reference of its own, list
// a SAFEARRAY of VARIANT, no value VT_EMPTY. False for a value that cannot go: an object that is
// no Automation object, a list that contains itself, or memory that runs out.
bool toVariant(const base::Value& value, Variant& out);

// The Value of a result. An object becomes an Automation object named objectName; it takes the
// reference over from `v` (for an IUnknown, one of its own). A type that no Value kind stands for (an error value, a record, an
// interface without IDispatch) gives no value. Arrays give lists, one level per dimension.
base::Value toValue(Variant& v, const std::string& objectName);

// Dates as OLE Automation counts them: days since 30 December 1899.
double dateToSerial(const base::Date& d);
base::Date serialToDate(double serial);

}  // namespace automation
