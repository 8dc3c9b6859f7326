#pragma once
// A COM interface pointer that owns one reference. Kept apart from Handles.h so that headers
// can hold one without pulling in the Windows headers: Release is only needed where the pointer
// is freed, and there the interface is complete.

#include "base/Owner.h"

namespace automation {

template <class I>
struct ComRelease {
    void operator()(I* p) const { p->Release(); }
};

template <class I>
using ComPtr = base::Owner<I*, ComRelease<I>>;

// A new reference on p, for a second owner.
template <class I>
ComPtr<I> addRef(I* p) {
    if (p) p->AddRef();
    return ComPtr<I>(p);
}

}  // namespace automation
