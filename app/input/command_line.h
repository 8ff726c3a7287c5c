// vorn-input's command line: what the process is asked to do, and the
// texts it prints for --help and on a mistake.
#pragma once

#include <string>
#include <vector>

namespace vorn::app {

enum class CommandLineAction {
  run,                  // the input method (started by hand or by the IBus daemon)
  registerInputSource,  // --register-input-source: register, enable, exit
  preferences,          // --preferences: the preferences window
  help,                 // --help, -h: the usage on standard output, exit 0
  version,              // --version: the version on standard output, exit 0
  usageError,           // anything else: the usage on standard error, exit 2
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::run;
  // For usageError: the argument at fault.
  std::string offending;
};

// The switches the process knows.
inline constexpr char kPreferencesSwitch[] = "--preferences";
inline constexpr char kHelpSwitch[] = "--help";
inline constexpr char kVersionSwitch[] = "--version";

// `arguments` without the program name. "--register-input-source" anywhere
// wins over everything but --help and --version, whatever else is there;
// otherwise every argument must be one of the switches or one of
// `platformSwitches` (such as the switch with which the IBus daemon starts
// the engine: a plain run).
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& platformSwitches = {});

// The usage text, ending in a newline; `program` names the executable.
std::string usageText(const std::string& program);
// "vorn-input VERSION\n".
std::string versionText(const std::string& version);

}  // namespace vorn::app
