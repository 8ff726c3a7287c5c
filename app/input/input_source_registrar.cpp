// The command-line registration of the input source.
#include "input/input_source_registrar.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "input/identity.h"
#include "platform/dynamic_loader.h"
#include "platform/pasteboard.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vorn::app {

namespace property = platform::input_source_property;

// A missing key leaves the optional empty, and a value of another type makes get_if return null.
// Both cases read as false.
bool InputSourceRegistrar::boolProperty(const platform::InputSource& source, std::string_view key) {
  const auto value = source.property(key);
  const bool* b = value ? std::get_if<bool>(&*value) : nullptr;
  return b != nullptr && *b;
}

std::string InputSourceRegistrar::stringProperty(const platform::InputSource& source, std::string_view key) {
  const auto value = source.property(key);
  const std::string* s = value ? std::get_if<std::string>(&*value) : nullptr;
  return s != nullptr ? *s : std::string();
}

// This goes through the global process(), not a services record. For that reason registerAndEnable
// shadows it with its own lambda.
void InputSourceRegistrar::writeStderr(std::string_view text) { platform::process().writeStandardError(text); }

// Copies the installed platform's four shared pointers in the record's field order.
InputSourceRegistrarServices InputSourceRegistrarServices::installed() {
  const auto& p = platform::installed();
  return {p.inputSourceRegistry, p.pasteboards, p.dynamicLoader, p.process};
}

std::int32_t InputSourceRegistrar::registerAndEnable(const std::filesystem::path& bundlePath,
                                                     const InputSourceRegistrarServices& services) {
  platform::InputSourceRegistry& registry = *services.registry;
  // Routes messages to the handed process, so callers that supply their own services see every
  // line there.
  const auto writeStderr = [&](std::string_view text) { services.process->writeStandardError(text); };
  // A failed registration is the only path that returns 1. Nothing after it is attempted.
  const platform::OSStatus status = registry.registerInputSource(bundlePath);
  if (status != platform::noErr) {
    writeStderr("TISRegisterInputSource failed for " + bundlePath.string() + " with OSStatus " +
                std::to_string(status) + "\n");
    return 1;
  }

  const auto sources = registry.createInputSourceList({{property::bundleID, std::string(kBundleIdentifier)}}, true);
  if (sources) {
    // The input method's own source (no input mode) first; ties keep their
    // listed order.
    std::vector<std::shared_ptr<platform::InputSource>> ordered(sources->begin(), sources->end());
    // The comparator is true only when a has an empty input mode ID and b does not. A null entry
    // counts as having a mode. For example, [modeA, plain, null] sorts to [plain, modeA, null].
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      return (a ? stringProperty(*a, property::inputModeID).empty() : false) &&
             !(b ? stringProperty(*b, property::inputModeID).empty() : false);
    });
    for (const auto& source : ordered) {
      // Skips null and already-enabled sources. A failed enable only warns, and the loop goes on
      // to the next source.
      if (!source || boolProperty(*source, property::isEnabled)) continue;
      const std::string id = stringProperty(*source, property::inputSourceID);
      const platform::OSStatus enabled = registry.enableInputSource(*source);
      if (enabled != platform::noErr) {
        writeStderr("warn: TISEnableInputSource(" + id + ") returned OSStatus " + std::to_string(enabled) + "\n");
      }
    }
  }

  // This runs whether or not the source list came back.
  services.pasteboards->named(kInputSourcesOrderPasteboard)->clearContents();

  // If the library or both symbols are missing, the function returns 0 and skips the visibility
  // check entirely.
  const auto toolbox = services.loader->open(kHIToolboxPath);
  if (!toolbox) return 0;
  platform::LibrarySymbol symbol = toolbox->symbol(kSelectableSourcesSymbol);
  // The underscore-prefixed name is tried first, then the plain one.
  if (symbol == nullptr) symbol = toolbox->symbol(kSelectableSourcesSymbolPlain);
  if (symbol == nullptr) return 0;
  const auto copyInOrder = reinterpret_cast<platform::CopySelectableInputSourcesInUIOrderFunction>(symbol);
  // The unique_ptr owns the returned list and deletes it when the scope ends.
  const std::unique_ptr<platform::InputSourceList> inOrder(copyInOrder());
  bool visible = false;
  if (inOrder) {
    for (const auto& source : *inOrder) {
      if (source && stringProperty(*source, property::inputSourceID) == kInputSourceIdentifier) visible = true;
    }
  }
  // The warning appears when the list is null or no entry's ID matches exactly. The exit status
  // stays 0 either way.
  if (!visible) writeStderr(std::string("warn: ") + kInputSourceIdentifier + " not yet visible in UI order cache\n");
  return 0;
}

}  // namespace vorn::app
