// Fixed folders for tests.
#pragma once

#include <filesystem>

#include "platform/paths.h"

namespace vorn::app::platform {

class HeadlessPaths : public Paths {
 public:
  // Home is `root`/home, user data `root`/home/.local/share, scratch
  // `root`/tmp. Nothing is created.
  explicit HeadlessPaths(const std::filesystem::path& root)
      : home_(root / "home"), userData_(home_ / ".local" / "share"), temporary_(root / "tmp") {}

  // Each getter returns the stored path as is; nothing is checked or created.
  std::filesystem::path userDataDirectory() override { return userData_; }
  std::filesystem::path homeDirectory() override { return home_; }
  std::filesystem::path temporaryDirectory() override { return temporary_; }

  // Each setter changes one path only: moving home later does not move the user data folder, which
  // was derived from home once, at construction.
  void setUserDataDirectory(std::filesystem::path p) { userData_ = std::move(p); }
  void setHomeDirectory(std::filesystem::path p) { home_ = std::move(p); }
  void setTemporaryDirectory(std::filesystem::path p) { temporary_ = std::move(p); }

 private:
  // home_ must stay declared before userData_, because the constructor builds userData_ from
  // home_.
  std::filesystem::path home_;
  std::filesystem::path userData_;
  std::filesystem::path temporary_;
};

}  // namespace vorn::app::platform
