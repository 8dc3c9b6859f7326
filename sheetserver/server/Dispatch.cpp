/*
 * Holds the parts of IDispatch that do not depend on the class: the locale an LCID asks for, name
 * matching, argument checks and the filling of EXCEPINFO. It also holds Call, which handlers use
 * to read arguments and write the result. Invoke checks the counts first and then builds a Call.
 * Call's coercions throw Refusal, which Invoke turns into an HRESULT, with fillException supplying
 * the text.
 */
#include "server/Dispatch.h"

#include <cwctype>

namespace server {

// {6A1F3C52-8E0B-4C1D-9B57-2D4E0F7A9C31}
const IID IID_ISheetServerObject = {
    0x6a1f3c52, 0x8e0b, 0x4c1d, {0x9b, 0x57, 0x2d, 0x4e, 0x0f, 0x7a, 0x9c, 0x31}};

void refuse(std::string text) { throw Refusal{DISP_E_EXCEPTION, std::move(text)}; }

sheet::Locale localeOf(LCID lcid) {
    // 0x0800 names the system's locale, 0x0400 and 0 the user's.
    LCID actual = ConvertDefaultLocale(lcid);
    sheet::Locale locale;
    char buf[8];
    // A result above 1 means at least one character besides the NUL. Only the first character is
    // kept.
    if (GetLocaleInfoA(actual, LOCALE_SDECIMAL, buf, sizeof buf) > 1) locale.decimal = buf[0];
    if (GetLocaleInfoA(actual, LOCALE_STHOUSAND, buf, sizeof buf) > 1) locale.thousands = buf[0];
    else locale.thousands = '\0';
    if (PRIMARYLANGID(LANGIDFROMLCID(actual)) == LANG_SPANISH)
        locale.language = sheet::Language::Spanish;
    return locale;
}

bool namesEqual(const wchar_t* a, const wchar_t* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (std::towupper(*a) != std::towupper(*b)) return false;
    // Equal only if both ended together, so "Cell" and "Cells" differ.
    return *a == *b;
}

void fillException(EXCEPINFO* info, const std::string& text) {
    if (!info) return;
    *info = EXCEPINFO{};
    info->scode = kApplicationError;
    info->bstrSource = Bstr("Sheet Server").detach();
    info->bstrDescription = Bstr(text).detach();
}

HRESULT refused(EXCEPINFO* info, const char* text) {
    fillException(info, text);
    return DISP_E_EXCEPTION;
}

HRESULT checkArguments(const DISPPARAMS& p, WORD flags, bool canRead, bool canPut,
                       unsigned minArgs, unsigned maxArgs) {
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!canPut) return DISP_E_MEMBERNOTFOUND;
        // A put carries exactly one argument, the value, named DISPID_PROPERTYPUT, and it sits at
        // rgvarg[0].
        if (p.cNamedArgs != 1 || !p.rgdispidNamedArgs ||
            p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
        if (p.cArgs != 1 || !p.rgvarg) return DISP_E_BADPARAMCOUNT;
        return S_OK;
    }
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) || !canRead) return DISP_E_MEMBERNOTFOUND;
    if (p.cNamedArgs) return DISP_E_NONAMEDARGS;
    // Too many arguments is checked before too few.
    if (p.cArgs > maxArgs) return DISP_E_BADPARAMCOUNT;
    if (p.cArgs < minArgs) return DISP_E_PARAMNOTOPTIONAL;
    if (p.cArgs && !p.rgvarg) return E_INVALIDARG;
    return S_OK;
}

ObjectBase* ObjectBase::ours(IDispatch* d) {
    if (!d) return nullptr;
    void* p = nullptr;
    if (FAILED(d->QueryInterface(IID_ISheetServerObject, &p)) || !p) return nullptr;
    // QueryInterface handed out static_cast<IDispatch*>(this), so the pointer goes back through
    // IDispatch* before the downcast.
    auto* object = static_cast<ObjectBase*>(static_cast<IDispatch*>(p));
    object->Release();  // the caller's argument still holds it
    return object;
}

Call::Call(const DISPPARAMS& params, LCID lcid, bool put, VARIANT* result)
    : params_(params), lcid_(lcid), locale_(localeOf(lcid)),
      count_(put ? 0 : params.cArgs), result_(result) {}

const VARIANT& Call::arg(unsigned i) const {
    // rgvarg lists the arguments last first: with cArgs 3, arg(0) is rgvarg[2].
    const VARIANT& v = params_.rgvarg[params_.cArgs - 1 - i];
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return *v.pvarVal;
    return v;
}

bool Call::has(unsigned i) const {
    if (i >= count_) return false;
    const VARIANT& v = arg(i);
    // Clients pass an omitted optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND.
    return !(v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND));
}

VARIANT Call::convert(const VARIANT& from, VARTYPE type, UINT index) const {
    VARIANT out;
    VariantInit(&out);
    if (FAILED(VariantChangeTypeEx(&out, const_cast<VARIANT*>(&from), lcid_, 0, type)))
        throw Refusal{DISP_E_TYPEMISMATCH, {}, index};
    return out;
}

VARIANT Call::coerce(unsigned i, VARTYPE type) const {
    if (!has(i)) throw Refusal{DISP_E_PARAMNOTOPTIONAL, {}};
    // The index is converted back to rgvarg order, which is what argErr reports.
    return convert(arg(i), type, params_.cArgs - 1 - i);
}

std::string Call::text(unsigned i) const {
    VARIANT v = coerce(i, VT_BSTR);
    std::string s = fromBstr(v.bstrVal);
    // The BSTR made by the conversion is freed once its text is copied.
    VariantClear(&v);
    return s;
}

const VARIANT& Call::value() const {
    const VARIANT& v = params_.rgvarg[0];
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return *v.pvarVal;
    return v;
}

VARIANT Call::coerceValue(VARTYPE type) const { return convert(value(), type, 0); }

std::string Call::valueText() const {
    VARIANT v = coerceValue(VT_BSTR);
    std::string s = fromBstr(v.bstrVal);
    VariantClear(&v);
    return s;
}

void Call::resultNull() {
    if (result_) result_->vt = VT_NULL;
}
void Call::resultInteger(long v) {
    if (!result_) return;
    result_->vt = VT_I4;
    result_->lVal = v;
}
void Call::resultNumber(double v) {
    if (!result_) return;
    result_->vt = VT_R8;
    result_->dblVal = v;
}
void Call::resultLogical(bool v) {
    if (!result_) return;
    result_->vt = VT_BOOL;
    result_->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
void Call::resultText(std::string_view v) {
    if (!result_) return;
    result_->vt = VT_BSTR;
    result_->bstrVal = Bstr(v).detach();
}
void Call::resultError(SCODE code) {
    if (!result_) return;
    result_->vt = VT_ERROR;
    result_->scode = code;
}
void Call::resultDispatch(IDispatch* d) {
    // With no result slot, the reference handed over is released here.
    if (!result_) {
        if (d) d->Release();
        return;
    }
    result_->vt = VT_DISPATCH;
    result_->pdispVal = d;
}
void Call::resultVariant(VARIANT& v) {
    if (!result_) {
        VariantClear(&v);
        return;
    }
    *result_ = v;
    // v is emptied after the bitwise move, so a later VariantClear on it frees nothing that the
    // result now owns.
    VariantInit(&v);
}

}  // namespace server
