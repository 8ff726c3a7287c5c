// Folders after the XDG base-directory rules.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace vorn::app::platform {

class PosixPaths : public Paths {
 public:
  using Environment = std::function<std::optional<std::string>(std::string_view name)>;

  // Reads the process environment.
  PosixPaths();
  // Reads variables through `environment` (for tests).
  explicit PosixPaths(Environment environment) : environment_(std::move(environment)) {}

  // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
  std::filesystem::path userDataDirectory() override;
  // $HOME when set and not empty, else the password database's entry.
  std::filesystem::path homeDirectory() override;
  // $TMPDIR when it is an absolute path, else /tmp.
  std::filesystem::path temporaryDirectory() override;

 private:
  std::optional<std::string> absoluteVariable(std::string_view name);
  Environment environment_;
};

}  // namespace vorn::app::platform
