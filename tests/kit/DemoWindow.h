#pragma once
// The window that the program defines at start, with the program's own settings, for the kit's
// tests.

#include "app/Main.h"
#include "kit/Kit.h"

#include <functional>

namespace kit_tests {

inline base::Value generatedRows(int count = 500) { return app::generateRows(count); }
inline kit::WindowSettings demoWindow() { return app::mainWindow(); }
inline kit::GridSettings demoGrid(base::Value rows) { return app::mainGrid(std::move(rows)); }

// The definition steps of the program's start, up to the centring; the activation is the
// caller's.
inline void defineDemo(std::function<void()> action) {
    app::defineMainWindow(generatedRows(), std::move(action));
}

}  // namespace kit_tests
