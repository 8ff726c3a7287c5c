// The real services that need no desktop.
#include "platform/posix/platform.h"

#include "platform/notification_center.h"
#include "platform/posix/clock.h"
#include "platform/posix/dynamic_loader.h"
#include "platform/posix/files.h"
#include "platform/posix/paths.h"
#include "platform/posix/process.h"

namespace vorn::app::platform {

// Each call makes a new set of services; the main loop, the application and the bundle stay empty.
Platform makePosixPlatform(int argc, const char* const* argv) {
  Platform p;
  p.notificationCenter = std::make_shared<NotificationCenter>();
  p.files = std::make_shared<PosixFiles>();
  p.paths = std::make_shared<PosixPaths>();
  p.clock = std::make_shared<PosixClock>();
  p.process = std::make_shared<PosixProcess>(argc, argv);
  p.dynamicLoader = std::make_shared<PosixDynamicLoader>();
  return p;
}

}  // namespace vorn::app::platform
