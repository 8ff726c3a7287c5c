// A process for tests: injected arguments and environment, captured
// standard error.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace vorn::app::platform {

// Holds arguments, environment and standard error in memory only, so tests can set them and read
// back what was written.
class HeadlessProcess : public Process {
 public:
  // By default the arguments hold just "vorn-input" and the environment is empty, so every lookup
  // answers nullopt until a value is set.
  explicit HeadlessProcess(std::vector<std::string> arguments = {"vorn-input"},
                           std::map<std::string, std::string, std::less<>> environment = {})
      : arguments_(std::move(arguments)), environment_(std::move(environment)) {}

  std::vector<std::string> arguments() override { return arguments_; }
  // The std::less<> comparator lets find take the string_view directly, without building a
  // std::string key.
  std::optional<std::string> environmentValue(std::string_view name) override {
    auto it = environment_.find(name);
    if (it == environment_.end()) return std::nullopt;
    return it->second;
  }
  // Writes pile up: "warn: one\n" then "two" read back as "warn: one\ntwo".
  void writeStandardError(std::string_view text) override { standardError_.append(text); }

  void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  // insert_or_assign replaces any earlier value for the same name.
  void setEnvironmentValue(std::string name, std::string value) {
    environment_.insert_or_assign(std::move(name), std::move(value));
  }
  // Unsetting a name that is not there does nothing.
  void unsetEnvironmentValue(std::string_view name) {
    if (auto it = environment_.find(name); it != environment_.end()) environment_.erase(it);
  }
  // Everything written to standard error so far.
  const std::string& standardError() const { return standardError_; }

 private:
  std::vector<std::string> arguments_;
  std::map<std::string, std::string, std::less<>> environment_;
  std::string standardError_;
};

}  // namespace vorn::app::platform
