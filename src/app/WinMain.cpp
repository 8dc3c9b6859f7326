// The program's start: the error report first, so that every runtime error from here on ends in
// it; then the kit's state, OLE on the one thread with its bound on calls, and MAIN, which never returns.

#include "app/Main.h"
#include "automation/CallBound.h"
#include "automation/Handles.h"
#include "kit/Kit.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kit::installErrorHandler();
    kit::initialize();
    // A failed initialisation shows at the first automation call, in the error report.
    automation::OleScope ole;
    // No call into the application waits for its answer without end.
    automation::CallBound bound;
    app::MAIN();
}
