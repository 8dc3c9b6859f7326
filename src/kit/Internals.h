#pragma once
// The kit's pieces below its public operations, for its own tests: the pure computations, the
// activation without the loop that never returns, one step of that loop, and the handles of
// what was defined.

#include "kit/Kit.h"

#include <windows.h>

namespace kit::detail {

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The top-left corner that centres a w x h window on a W x H screen (halves truncated toward
// zero: negative when the window is larger than the screen).
Point centredOrigin(int screenWidth, int screenHeight, int width, int height);

// A font's character height in logical units for a point size at the screen's dots per inch:
// negative, as CreateFont takes a character height without the internal leading.
int fontHeight(int pointSize, int dotsPerInch);

DWORD windowStyle(const WindowSettings& s);
DWORD windowExStyle(const WindowSettings& s);
DWORD gridStyle(const GridSettings& s);
DWORD gridListViewExStyle(const GridSettings& s);
DWORD buttonStyle(const ButtonSettings& s);

// Steps of the activation before the message loop: the checks, SW_SHOW, the focus.
void showWindows(const std::vector<std::string>& windows);

// What the message loop does with one message: the active window's dialog keys first, else
// translate and dispatch.
void routeMessage(MSG& msg);

// Null when no such window or control is defined.
HWND windowHandle(const std::string& window);
HWND controlHandle(const std::string& window, const std::string& control);

}  // namespace kit::detail
