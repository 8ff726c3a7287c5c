// The real services that need no desktop: files, XDG paths, the system
// clock, this process, dlopen and an in-process notification centre. The
// main loop, the application object and the bundle come from the desktop
// layer and stay empty here (a process without a desktop takes
// PosixMainLoop and PosixApplication from main_loop.h).
#pragma once

#include "platform/registry.h"

namespace vorn::app::platform {

Platform makePosixPlatform(int argc, const char* const* argv);

}  // namespace vorn::app::platform
