// The input method as IBus knows it: one component (the process, under its
// bus name) with one engine, described by a component file that the IBus
// daemon reads from the folders of IBUS_COMPONENT_PATH. The user's copy
// lives in $XDG_DATA_HOME/ibus/component.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

typedef struct _IBusComponent IBusComponent;

namespace vorn::app::platform {

class Files;

struct IBusEngineInfo {
  std::string componentName;  // the bus name the process owns
  std::string engineName;     // what `ibus engine NAME` chooses
  std::string longName;       // shown in menus
  std::string description;
  std::string language;       // a locale name: zh_CN
  std::string iconName;       // a themed icon name
  std::string symbol;         // the short label of panels
  std::string layout = "us";
  std::string exec;           // the command line that starts the engine
  std::string setup;          // the command line of its settings window (ibus-setup runs it)
  std::string version = "1.0";
  std::string license = "MIT";
  std::string author = "Vorn";
  std::string homepage;
  std::string textdomain;
};

// The switch with which the daemon starts the engine process.
inline constexpr char kIBusLaunchSwitch[] = "--ibus";

// The switch that opens the preferences window.
inline constexpr char kIBusSetupSwitch[] = "--preferences";

// Vorn's engine, "vorn", under the bus name `componentName`, started as
// `executable` with the launch switch; its settings are `executable` with
// the preferences switch. `icon` is a themed icon name or a file.
IBusEngineInfo vornEngineInfo(const std::string& componentName, const std::filesystem::path& executable,
                              const std::string& icon = "input-keyboard");

// `argument` as one word of a shell command line (IBus splits `exec` the
// way a shell does): unchanged when it is plain, else single-quoted.
std::string shellQuoted(const std::string& argument);

// The component file's XML text, every value escaped.
std::string componentXml(const IBusEngineInfo& info);

// The folder for the user's component files below `userDataDirectory`
// ($XDG_DATA_HOME): ibus/component.
std::filesystem::path userComponentDirectory(const std::filesystem::path& userDataDirectory);
// The component file of `info` in `directory`: <engine name>.xml.
std::filesystem::path componentFilePath(const std::filesystem::path& directory, const IBusEngineInfo& info);

// Writes the component file into `directory` (created when missing) in one
// step; the file's path on success.
std::error_code installComponentFile(Files& files, const std::filesystem::path& directory, const IBusEngineInfo& info,
                                     std::filesystem::path* written = nullptr);

// A new IBus component with the engine, for registering at run time (the
// caller owns the reference).
IBusComponent* newIBusComponent(const IBusEngineInfo& info);

}  // namespace vorn::app::platform
