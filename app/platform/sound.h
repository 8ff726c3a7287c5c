// Short sounds: from a file, or one of the system's named sounds.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace vorn::app::platform {

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void play() = 0;
};

class SoundService {
 public:
  virtual ~SoundService() = default;
  // The sound in the file at `path`, read when played; none when the file
  // cannot be used.
  virtual std::shared_ptr<Sound> soundFromFile(const std::filesystem::path& path) = 0;
  // The system sound called `name`, if the system has it.
  virtual std::shared_ptr<Sound> namedSound(const std::string& name) = 0;
  // The system's alert sound.
  virtual void beep() = 0;
};

}  // namespace vorn::app::platform
