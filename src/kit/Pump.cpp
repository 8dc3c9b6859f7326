#include "kit/Pump.h"

#include <windows.h>

namespace kit {

void PROCESSMESSAGES() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void idleStep() { Sleep(20); }

}  // namespace kit
