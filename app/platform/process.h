// The running process: its command line, its environment and its standard
// error stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::app::platform {

class Process {
 public:
  virtual ~Process() = default;

  // Every argument, the program name first.
  virtual std::vector<std::string> arguments() = 0;
  // The environment variable `name`, if set (possibly to the empty string).
  virtual std::optional<std::string> environmentValue(std::string_view name) = 0;
  // Writes the bytes to standard error as they are; no newline is added.
  virtual void writeStandardError(std::string_view text) = 0;
};

}  // namespace vorn::app::platform
