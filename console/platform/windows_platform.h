// Private: what the Windows side of the platform seam shows its own tests.
#pragma once

namespace console::platform {

// The console control handler as SetConsoleCtrlHandler installs it:
// Ctrl+C and Ctrl+Break only request the break (and wake a waiting read);
// the console closing, logoff and shutdown put the console's settings back
// and leave the rest to the system. True when the event was handled.
bool HandleConsoleControl(unsigned long event);

}  // namespace console::platform
