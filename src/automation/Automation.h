#pragma once
// The Automation object: a late-bound handle on one object of an automation server (the
// spreadsheet application, its workbooks, a sheet, a range, ...), holding one reference to its
// IDispatch until the last holder lets it go.
//
// Member names are sent in capitals and looked up anew at every access. An assignment is a
// property put; a read, a call and an access by a name given as text try a method call, then a
// property get, then (given an argument) a put; when all fail and the object's default value is
// an object, the access is repeated on it. Every failure is a runtime error (generic code 1001).

#include "automation/ComPtr.h"
#include "base/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct IDispatch;

namespace automation {

class AutomationObject;
using Handle = std::shared_ptr<AutomationObject>;

class AutomationObject : public base::Object {
public:
    // Starts or connects to the server registered under progId (CLSIDFromProgID, then
    // CoCreateInstance with CLSCTX_SERVER for IDispatch). The object is named after progId.
    // A failure raises the creation error: subsystem the class name, subcode -1, description
    // the HRESULT's symbolic name or "Unknown error".
    static Handle create(const std::string& progId);

    // Takes over one reference that the caller already holds (AddRef'd) on `dispatch`.
    AutomationObject(IDispatch* dispatch, std::string name);
    ~AutomationObject() override;

    const std::string& name() const { return name_; }
    IDispatch* dispatch() const { return dispatch_.get(); }

    // member := value (a property put).
    void put(const std::string& member, const base::Value& value);

    // A read or a call of member with positional arguments (first argument first). An object
    // result comes back as a Value holding a Handle named name() + ":" + MEMBER. This is also the
    // access by a name given as text: a set by name is call(member, {value}), which lands in the
    // put when neither a method nor a property get takes the argument.
    //
    // A failed access raises: subsystem name(), operation the member as sent (after "_" for a
    // put), subcode 16389, description "E_FAIL". An argument that cannot go to the server (an
    // object that is no Automation object, a list that holds itself) raises before anything is
    // sent, with subcode -1 and description "DISP_E_TYPEMISMATCH". A result of a type that no
    // Value kind stands for (an error value such as a cell's #N/A) comes back as no value.
    base::Value call(const std::string& member, const std::vector<base::Value>& args = {});

    // The same as call, for a result that the caller needs as an object: null when the result
    // is not one.
    Handle object(const std::string& member, const std::vector<base::Value>& args = {});

private:
    struct Arguments;
    base::Value access(const std::string& sent, const Arguments& args, bool put, int depth);

    ComPtr<IDispatch> dispatch_;
    std::string name_;
};

// Where create() gets its IDispatch. Empty (the program's case): from COM. A test installs its own
// for the current thread, to put an in-process fake where the server would be; the creator
// returns an HRESULT and, on success, one reference in *result.
using Creator = std::function<long(const std::string& progId, IDispatch** result)>;

// Installs a creator for the current thread and returns the one it replaces.
Creator setCreator(Creator creator);

// The symbolic name of an HRESULT that a user of the program may meet ("REGDB_E_CLASSNOTREG",
// "RPC_E_SERVER_UNAVAILABLE", ...), or "Unknown error".
std::string hresultName(long hr);

}  // namespace automation
