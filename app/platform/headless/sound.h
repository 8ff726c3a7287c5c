// Sounds for tests: which files and named sounds exist is scripted (none at
// first); every play and beep is logged by the sound's file or name.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace vorn::app::platform {

class RecordingSounds final : public SoundService, public std::enable_shared_from_this<RecordingSounds> {
 public:
  std::shared_ptr<Sound> soundFromFile(const std::filesystem::path& path) override {
    if (!files_.count(path.string())) return nullptr;
    return std::make_shared<Played>(weak_from_this(), path.string());
  }
  std::shared_ptr<Sound> namedSound(const std::string& name) override {
    if (!names_.count(name)) return nullptr;
    return std::make_shared<Played>(weak_from_this(), name);
  }
  void beep() override { played_.emplace_back("beep"); }

  void addFile(const std::filesystem::path& path) { files_.insert(path.string()); }
  void addNamed(const std::string& name) { names_.insert(name); }
  // The file path or name of every sound played, "beep" for a beep.
  const std::vector<std::string>& played() const { return played_; }

 private:
  class Played final : public Sound {
   public:
    Played(std::weak_ptr<RecordingSounds> owner, std::string what) : owner_(std::move(owner)), what_(std::move(what)) {}
    void play() override {
      if (auto o = owner_.lock()) o->played_.push_back(what_);
    }

   private:
    std::weak_ptr<RecordingSounds> owner_;
    std::string what_;
  };
  std::set<std::string> files_;
  std::set<std::string> names_;
  std::vector<std::string> played_;
};

}  // namespace vorn::app::platform
