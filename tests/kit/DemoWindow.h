#pragma once
// The window that the program defines at start, with the same settings, for the kit's tests.

#include "base/NumberText.h"
#include "kit/Kit.h"

#include <functional>

namespace kit_tests {

inline base::Value generatedRows(int count = 500) {
    base::List rows;
    for (int i = 1; i <= count; ++i) {
        auto text = [](int v) { return base::Value(base::numberText(base::Number{double(v), 0, true})); };
        rows.push_back(base::Value::makeList({text(i * 2), text(i * 3), text(i * 4)}));
    }
    return base::Value::makeList(std::move(rows));
}

inline kit::WindowSettings demoWindow() {
    kit::WindowSettings w;
    w.caption = "Excel Demo";
    w.left = 168;
    w.top = 188;
    w.width = 620;
    w.height = 379;
    w.main = true;
    w.font = {"MS Sans Serif", 10};
    return w;
}

inline kit::GridSettings demoGrid(base::Value rows) {
    kit::GridSettings g;
    g.name = "grid_1";
    g.left = 11;
    g.top = 11;
    g.width = 590;
    g.height = 286;
    g.headers = {"Code", "Number", "Number2"};
    g.widths = {150, 150, 150};
    g.items = std::move(rows);
    g.font = {"MS Sans Serif", 10};
    return g;
}

inline kit::ButtonSettings demoButton(std::function<void()> action) {
    kit::ButtonSettings b;
    b.name = "button_1";
    b.left = 494;
    b.top = 310;
    b.width = 100;
    b.height = 28;
    b.caption = "Excel";
    b.action = std::move(action);
    b.font = {"MS Sans Serif", 10};
    return b;
}

// The definition steps of the program's start, up to the centring; the activation is the
// caller's.
inline void defineDemo(std::function<void()> action) {
    kit::SETWINDOWTEMPLATE("main");
    kit::DEFINEWINDOW(demoWindow());
    kit::DEFINEGRID(demoGrid(generatedRows()));
    kit::SETPROPERTY("main", "grid_1", "fontcolor", base::Value::makeList({0, 0, 0}));
    kit::SETPROPERTY("main", "grid_1", "backcolor", base::Value::makeList({255, 255, 255}));
    kit::DEFINEBUTTON(demoButton(std::move(action)));
    kit::SETPROPERTY("main", "button_1", "fontcolor", base::Value::makeList({0, 0, 0}));
    kit::ENDWINDOW();
    kit::DOMETHOD("main", "Center");
}

}  // namespace kit_tests
