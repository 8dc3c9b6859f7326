#pragma once
// The message pump and the idle step: the two ways the program lets time pass on its one thread.

namespace kit {

// Translates and dispatches every message queued for the thread, then returns. No dialog-key
// routing and no stop at a quit message.
void PROCESSMESSAGES();

// Gives up the processor for 20 ms without dispatching anything.
void idleStep();

}  // namespace kit
