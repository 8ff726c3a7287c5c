// Scratch directories for the engine's tests.
#pragma once

#include <filesystem>
#include <system_error>

#include "base/temp_dir.h"

namespace vorn::testing {

// A fresh directory removed with everything in it; in_memory puts it under
// /dev/shm when that exists.
class TempDir : public file::TempDir {
 public:
  explicit TempDir(bool in_memory = false) : file::TempDir("vorn_test", parent_for(in_memory)) {}

 private:
  static std::filesystem::path parent_for(bool in_memory) {
    std::error_code ec;
    return in_memory && std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::path();
  }
};

}  // namespace vorn::testing
