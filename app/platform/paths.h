// Where the user's files live.
#pragma once

#include <filesystem>

namespace vorn::app::platform {

class Paths {
 public:
  virtual ~Paths() = default;

  // The per-user folder for application data; applications keep their
  // files in a folder of their own inside it. It may not exist yet.
  virtual std::filesystem::path userDataDirectory() = 0;
  // The user's home folder.
  virtual std::filesystem::path homeDirectory() = 0;
  // A folder for scratch files.
  virtual std::filesystem::path temporaryDirectory() = 0;
};

}  // namespace vorn::app::platform
