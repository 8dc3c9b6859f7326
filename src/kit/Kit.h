#pragma once
// The window kit: windows and their controls, defined once and then found by name, properties
// and methods by name, activation with the message loop, the message box.
//
// Every misuse (a second main window, mismatched grid sizes, an open definition at activation,
// unknown names) ends the program through the error report, with its own message; no operation
// returns an error.

#include "base/Value.h"
#include "kit/Pump.h"

#include <functional>
#include <string>
#include <vector>

namespace kit {

// A font by face name and point size. An empty name takes the window's default font.
struct FontSettings {
    std::string name;
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

struct WindowSettings {
    std::string name;  // empty: the Window-template name
    std::string caption;
    int left = 0, top = 0, width = 0, height = 0;  // screen pixels, outer size
    bool noMinimize = false;
    bool noMaximize = false;
    bool noSize = false;
    bool noSysMenu = false;
    bool noCaption = false;
    bool topmost = false;
    // The program's main window: only one per run, it must be in the first activation, and
    // closing it ends the program.
    bool main = false;
    FontSettings font;  // default font of the window's controls
};

struct GridSettings {
    std::string name;
    std::string window;  // empty: the window under definition
    int left = 0, top = 0, width = 0, height = 0;  // client pixels of the window
    std::vector<std::string> headers;
    std::vector<int> widths;
    // A list of rows, each a list of texts: the first text is the item, the others its columns.
    base::Value items;
    FontSettings font;
    bool noLines = false;
    bool multiSelect = false;
    bool showHeaders = true;
};

struct ButtonSettings {
    std::string name;
    std::string window;  // empty: the window under definition
    int left = 0, top = 0, width = 0, height = 0;
    std::string caption;
    // Runs at each click, synchronously inside the dispatch of the click.
    std::function<void()> action;
    FontSettings font;
    bool flat = false;
    bool noTabStop = false;
    bool invisible = false;
    bool defaultButton = false;
};

// Before anything else: makes the error report the handler of runtime errors.
void installErrorHandler();
// Then the kit's own state: no window yet, the common controls, the error log's path.
void initialize();

// The name that the next window defined without a name takes.
void SETWINDOWTEMPLATE(const std::string& name);

// Creates the window hidden and makes it the window under definition.
void DEFINEWINDOW(const WindowSettings& settings);
void DEFINEGRID(const GridSettings& settings);
void DEFINEBUTTON(const ButtonSettings& settings);
// Closes the definition of the window under definition.
void ENDWINDOW();

// "fontcolor" / "backcolor" with {red, green, blue}.
void SETPROPERTY(const std::string& window, const std::string& control,
                 const std::string& property, const base::Value& value);
// "itemcount": a number. "item" with a row number from 1: a new list of the row's texts, in
// the columns' defined order.
base::Value GETPROPERTY(const std::string& window, const std::string& control,
                        const std::string& property, const base::Value& argument = {});
// "Center": centres the window on the primary screen, keeping its size, without showing it.
void DOMETHOD(const std::string& window, const std::string& method);

// Shows the windows, puts the focus on the first control that takes it and runs the message
// loop. Never returns.
[[noreturn]] void ACTIVATEWINDOW(const std::vector<std::string>& windows);

// An OK box without icon or title, system-modal, owned by the program's active window.
void MSGBOX(const std::string& text);

}  // namespace kit
