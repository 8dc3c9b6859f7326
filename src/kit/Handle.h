#pragma once
// The handle kinds that the kit owns, each a name for the one generic owner.

#include "base/Owner.h"

#include <windows.h>

namespace kit {

struct DestroyWindowFree {
    void operator()(HWND h) const { DestroyWindow(h); }
};
struct DeleteObjectFree {
    void operator()(HGDIOBJ h) const { DeleteObject(h); }
};

// A top-level window; its child windows go with it.
using WindowHandle = base::Owner<HWND, DestroyWindowFree>;
using FontHandle = base::Owner<HFONT, DeleteObjectFree>;

}  // namespace kit
