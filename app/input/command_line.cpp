// vorn-input's command line.
#include "input/command_line.h"

#include <algorithm>

#include "input/app_delegate.h"

namespace vorn::app {

namespace {

// Exact comparison of whole arguments: "--pref" or "--help=x" does not match.
bool has(const std::vector<std::string>& arguments, const char* word) {
  return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& platformSwitches) {
  // These checks run before any argument is validated, and their order sets precedence: help, long
  // or short, then version, then registration. So "--version --bogus" prints the version.
  if (has(arguments, kHelpSwitch) || has(arguments, "-h")) return {CommandLineAction::help, {}};
  if (has(arguments, kVersionSwitch)) return {CommandLineAction::version, {}};
  if (has(arguments, kRegisterInputSourceSwitch)) return {CommandLineAction::registerInputSource, {}};
  // Platform switches are skipped wherever they appear, and --preferences may repeat. The first
  // other argument stops parsing as a usage error. For example, with platform switch "--ibus",
  // {"--ibus", "--preferences"} gives preferences, while {"-x", "--preferences"} reports "-x". An
  // empty list gives run.
  CommandLine line;
  for (const std::string& a : arguments) {
    if (std::find(platformSwitches.begin(), platformSwitches.end(), a) != platformSwitches.end()) continue;
    if (a == kPreferencesSwitch) {
      line.action = CommandLineAction::preferences;
      continue;
    }
    return {CommandLineAction::usageError, a};
  }
  return line;
}

// Only the program name is spliced in, in two places; everything else is fixed text.
std::string usageText(const std::string& program) {
  return "Usage: " + program +
         " [OPTION]\n"
         "Vorn输入法: a Chinese pinyin input method (an IBus engine) with a screenshot tool.\n"
         "\n"
         "With no option the input method runs (IBus starts it as \"" + program + " --ibus\").\n"
         "  --preferences            open the preferences window: in the running input method when\n"
         "                           there is one (changes apply at once), else in a process of its own\n"
         "  --register-input-source  register the engine \"vorn\" with IBus for this user\n"
         "                           ($XDG_DATA_HOME/ibus/component), restart the IBus daemon, enable it\n"
         "  --help                   print this text and exit\n"
         "  --version                print the version and exit\n";
}

std::string versionText(const std::string& version) { return "vorn-input " + version + "\n"; }

}  // namespace vorn::app
