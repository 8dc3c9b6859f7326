// The smallest Win32 program with a window: the benchmark's measure of what a start under Wine
// costs before the demo program does anything of its own. Shown at once, ended by a close.

#include <windows.h>

namespace {

LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.lpszClassName = "empty";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "empty", "Empty", WS_OVERLAPPEDWINDOW, 168, 188, 620, 379, nullptr,
                                nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
