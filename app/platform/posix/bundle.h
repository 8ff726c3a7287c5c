// A bundle laid out as a folder of resource files on disk, with its
// identifier and information entries given by the program.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/bundle.h"

namespace vorn::app::platform {

class DirectoryBundle : public Bundle {
 public:
  DirectoryBundle(std::string identifier, std::filesystem::path resourceDirectory,
                  std::map<std::string, InfoValue, std::less<>> info = {})
      : identifier_(std::move(identifier)), resources_(std::move(resourceDirectory)), info_(std::move(info)) {}

  std::string identifier() override { return identifier_; }
  std::optional<InfoValue> infoValue(std::string_view key) override;
  // `name`.`type` in the resource folder when a regular file is there.
  std::optional<std::filesystem::path> resourcePath(std::string_view name, std::string_view type) override;

  // The resource folder stands for the bundle.
  std::filesystem::path bundlePath() override { return resources_; }

  const std::filesystem::path& resourceDirectory() const { return resources_; }

 private:
  std::string identifier_;
  std::filesystem::path resources_;
  std::map<std::string, InfoValue, std::less<>> info_;
};

}  // namespace vorn::app::platform
