// The real services that need no desktop: files, XDG paths, the system
// clock, this process and an in-process notification centre. The main
// loop and the bundle come from the desktop layer and stay empty here.
#pragma once

#include "platform/registry.h"

namespace vorn::app::platform {

Platform makePosixPlatform(int argc, const char* const* argv);

}  // namespace vorn::app::platform
