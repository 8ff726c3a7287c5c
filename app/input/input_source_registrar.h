// The command-line registration: registers the application's bundle with
// the system's input sources, enables its sources, and checks that the
// input method shows in the system's order of selectable sources. Problems
// go to standard error, one line each. The platform services it reaches
// come in one services record, by default the installed ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/input_sources.h"

namespace vorn::app::platform {
class DynamicLoader;
class Pasteboards;
class Process;
}  // namespace vorn::app::platform

namespace vorn::app {

struct InputSourceRegistrarServices {
  std::shared_ptr<platform::InputSourceRegistry> registry;
  // The order cache to clear.
  std::shared_ptr<platform::Pasteboards> pasteboards;
  // The library with the order of selectable sources.
  std::shared_ptr<platform::DynamicLoader> loader;
  // Standard error.
  std::shared_ptr<platform::Process> process;

  // The installed platform's.
  static InputSourceRegistrarServices installed();
};

struct InputSourceRegistrar {
  // The exit status: 1 when the registration itself fails, else 0 (failed
  // enables and a source not yet in the order only warn).
  static std::int32_t registerAndEnable(const std::filesystem::path& bundlePath,
                                        const InputSourceRegistrarServices& services =
                                            InputSourceRegistrarServices::installed());
  // The property `key` when it is a Boolean, else false.
  static bool boolProperty(const platform::InputSource& source, std::string_view key);
  // The property `key` when it is a string, else "".
  static std::string stringProperty(const platform::InputSource& source, std::string_view key);
  // The text as it is on standard error; no newline is added.
  static void writeStderr(std::string_view text);
};

// The named pasteboard the system caches the sources' order in.
inline constexpr char kInputSourcesOrderPasteboard[] = "AppleInputSourcesInUIOrderPasteboard";
// The library holding the system's order of selectable sources.
inline constexpr char kHIToolboxPath[] =
    "/System/Library/Frameworks/Carbon.framework/Versions/A/Frameworks/HIToolbox.framework/Versions/A/HIToolbox";
// The names the order function goes by, in the order they are tried.
inline constexpr char kSelectableSourcesSymbol[] = "_TSMCopySelectableInputSourcesInUIOrder";
inline constexpr char kSelectableSourcesSymbolPlain[] = "TSMCopySelectableInputSourcesInUIOrder";

}  // namespace vorn::app
