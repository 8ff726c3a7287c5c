// The running process: command line from main(), the real environment and
// standard error.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace vorn::app::platform {

// The variable `name` of this process's environment, if set.
std::optional<std::string> environmentVariable(std::string_view name);

class PosixProcess : public Process {
 public:
  PosixProcess(int argc, const char* const* argv);

  std::vector<std::string> arguments() override { return arguments_; }
  std::optional<std::string> environmentValue(std::string_view name) override { return environmentVariable(name); }
  // Writes with write(2) on descriptor 2, retrying short writes and EINTR;
  // errors are dropped.
  void writeStandardError(std::string_view text) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace vorn::app::platform
