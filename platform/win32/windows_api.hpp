// windows.h for the win32 backend, without the macros that would rename the methods of the
// user-interface hook (platform/ui.hpp): FindWindow, MessageBox and ShellExecute.
#pragma once

#include <windows.h>

#undef FindWindow
#undef MessageBox
#undef ShellExecute
