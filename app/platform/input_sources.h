// The system's registry of text input sources: keyboard layouts and input
// methods the user can choose. An input method registers its bundle once,
// then enables its sources so that they can be chosen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn::app::platform {

// A status code of the registry: 0 for success, otherwise the platform's
// (negative) error number.
using OSStatus = std::int32_t;
inline constexpr OSStatus noErr = 0;

// One property value. Properties are typed by the registry; code that
// expects one type treats any other as absent.
using InputSourceValue = std::variant<std::string, bool, std::int64_t>;

// Property names.
namespace input_source_property {
inline constexpr char bundleID[] = "BundleID";
inline constexpr char inputSourceID[] = "InputSourceID";
inline constexpr char inputModeID[] = "InputModeID";
inline constexpr char isEnabled[] = "InputSourceIsEnabled";
}  // namespace input_source_property

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The property `key`, when the source has it.
  virtual std::optional<InputSourceValue> property(std::string_view key) const = 0;
};

using InputSourceList = std::vector<std::shared_ptr<InputSource>>;

class InputSourceRegistry {
 public:
  virtual ~InputSourceRegistry() = default;

  // Registers the input sources of the bundle at `bundlePath`.
  virtual OSStatus registerInputSource(const std::filesystem::path& bundlePath) = 0;
  // The sources whose properties equal every entry of `filter`; with
  // `includeAllInstalled` also those not enabled. Nothing when the list
  // cannot be made.
  virtual std::optional<InputSourceList> createInputSourceList(const std::map<std::string, InputSourceValue>& filter,
                                                               bool includeAllInstalled) = 0;
  virtual OSStatus enableInputSource(InputSource& source) = 0;
};

// The system's own function that lists the selectable sources in the order
// its menu shows them, as found by name in a loaded library. It returns a
// new list the caller owns, or null.
using CopySelectableInputSourcesInUIOrderFunction = InputSourceList* (*)();

}  // namespace vorn::app::platform
