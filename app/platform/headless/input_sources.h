// A scripted input-source registry for tests: the test lists the sources
// with their properties and decides the status of each call; every call is
// logged.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_sources.h"

namespace vorn::app::platform {

// Properties live in a map with a transparent comparator, so property() can look up a string_view
// key without building a std::string.
class ScriptedInputSource final : public InputSource {
 public:
  explicit ScriptedInputSource(std::map<std::string, InputSourceValue, std::less<>> properties)
      : properties_(std::move(properties)) {}

  // Returns a copy of the stored value, or nullopt when the key was never set.
  std::optional<InputSourceValue> property(std::string_view key) const override {
    const auto it = properties_.find(key);
    if (it == properties_.end()) return std::nullopt;
    return it->second;
  }
  // insert_or_assign replaces an existing value, so enabling a source overwrites an earlier
  // enabled property instead of keeping it.
  void setProperty(std::string key, InputSourceValue value) {
    properties_.insert_or_assign(std::move(key), std::move(value));
  }

  // What enabling this source answers; a success sets its enabled property.
  OSStatus enableStatus = noErr;

 private:
  std::map<std::string, InputSourceValue, std::less<>> properties_;
};

class ScriptedInputSourceRegistry final : public InputSourceRegistry {
 public:
  // Log entries: "register <path>", "list", "enable <source id>".
  OSStatus registerInputSource(const std::filesystem::path& bundlePath) override {
    log.push_back("register " + bundlePath.string());
    return registerStatus;
  }
  std::optional<InputSourceList> createInputSourceList(const std::map<std::string, InputSourceValue>& filter,
                                                       bool includeAllInstalled) override {
    log.emplace_back("list");
    lastFilter = filter;
    lastIncludeAllInstalled = includeAllInstalled;
    // The call, the filter and the flag are recorded before the scripted failure, so a test can
    // check what was asked even when listing fails.
    if (listFails) return std::nullopt;
    InputSourceList out;
    for (const auto& source : sources) {
      bool match = true;
      // Every filter key must be present with an equal value: a missing property is nullopt and
      // never equals one. An empty filter matches every source.
      for (const auto& [key, value] : filter) match = match && source->property(key) == value;
      const auto enabled = source->property(input_source_property::isEnabled);
      // Unless all installed sources are wanted, only a source whose enabled property is exactly
      // true is listed; a missing or non-bool one excludes it.
      if (!includeAllInstalled && enabled != InputSourceValue(true)) match = false;
      if (match) out.push_back(source);
    }
    return out;
  }
  OSStatus enableInputSource(InputSource& source) override {
    // Only ScriptedInputSource objects may be passed in, because the cast does not check the type.
    auto& s = static_cast<ScriptedInputSource&>(source);
    const auto id = s.property(input_source_property::inputSourceID);
    // An id that is missing or not a string is logged as an empty id, giving "enable " with
    // nothing after it.
    const std::string* text = id ? std::get_if<std::string>(&*id) : nullptr;
    log.push_back("enable " + (text ? *text : std::string()));
    // A failing status leaves the enabled property as it was.
    if (s.enableStatus == noErr) s.setProperty(input_source_property::isEnabled, true);
    return s.enableStatus;
  }

  // The script.
  OSStatus registerStatus = noErr;
  bool listFails = false;
  std::vector<std::shared_ptr<ScriptedInputSource>> sources;

  // What happened.
  std::vector<std::string> log;
  std::map<std::string, InputSourceValue> lastFilter;
  bool lastIncludeAllInstalled = false;
};

}  // namespace vorn::app::platform
