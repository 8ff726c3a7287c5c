// Tests of where the screenshot tool saves on the desktop: the Desktop, else Pictures, else home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir.h"
#include "platform/gtk/desktop_services.h"

namespace vorn::app::platform {
namespace {

TEST(SaveFolder, TheDesktopElseThePicturesElseHome) {
  file::TempDir tmp{"save-folder"};
  const auto home = tmp.path() / "home";
  const auto desktop = home / "Desktop";
  const auto pictures = home / "Pictures";
  std::filesystem::create_directories(home);
  EXPECT_EQ(firstExistingFolder({desktop, pictures}, home), home);
  EXPECT_EQ(firstExistingFolder({std::nullopt, std::filesystem::path()}, home), home);
  std::filesystem::create_directories(pictures);
  EXPECT_EQ(firstExistingFolder({desktop, pictures}, home), pictures);
  EXPECT_EQ(firstExistingFolder({std::nullopt, pictures}, home), pictures);
  std::filesystem::create_directories(desktop);
  EXPECT_EQ(firstExistingFolder({desktop, pictures}, home), desktop);
  // A file of the name is no folder.
  const auto file = home / "file";
  { std::ofstream(file) << "x"; }
  EXPECT_EQ(firstExistingFolder({file, pictures}, home), pictures);
}

}  // namespace
}  // namespace vorn::app::platform
