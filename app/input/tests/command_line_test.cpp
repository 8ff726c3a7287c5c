// Tests of vorn-input's command line.
#include "input/command_line.h"

#include <gtest/gtest.h>

namespace vorn::app::test {
namespace {

TEST(CommandLineTest, ChoosesTheActionOfTheArguments) {
  const std::vector<std::string> platform{"--ibus"};
  struct Case {
    std::vector<std::string> arguments;
    CommandLineAction action;
    std::string offending;
  };
  // Registration wins over everything else, unknown arguments included. Help and version win over
  // other options and over unknowns. Otherwise the first unknown or stray argument is reported as
  // offending. Names must match exactly, so "--preference" and "--ibus=1" both fail.
  const Case cases[] = {
      {{}, CommandLineAction::run, ""},
      {{"--ibus"}, CommandLineAction::run, ""},
      {{"--preferences"}, CommandLineAction::preferences, ""},
      {{"--ibus", "--preferences"}, CommandLineAction::preferences, ""},
      {{"--help"}, CommandLineAction::help, ""},
      {{"-h"}, CommandLineAction::help, ""},
      {{"--preferences", "--help"}, CommandLineAction::help, ""},
      {{"--version"}, CommandLineAction::version, ""},
      {{"--bogus", "--version"}, CommandLineAction::version, ""},
      // Registration ignores whatever else is there.
      {{"first", "--register-input-source", "last"}, CommandLineAction::registerInputSource, ""},
      {{"--bogus"}, CommandLineAction::usageError, "--bogus"},
      {{"--preferences", "stray"}, CommandLineAction::usageError, "stray"},
      {{"--preference"}, CommandLineAction::usageError, "--preference"},
      {{"--ibus=1"}, CommandLineAction::usageError, "--ibus=1"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments, platform);
    std::string joined;
    // The joined arguments label any failing case.
    for (const auto& a : c.arguments) joined += a + " ";
    EXPECT_EQ(line.action, c.action) << joined;
    EXPECT_EQ(line.offending, c.offending) << joined;
  }
  // Without the platform's switch the daemon's launch switch is unknown.
  EXPECT_EQ(parseCommandLine({"--ibus"}).action, CommandLineAction::usageError);
}

TEST(CommandLineTest, UsageNamesEveryOption) {
  const std::string usage = usageText("vorn-input");
  // rfind at position 0 checks that the text starts with this line.
  EXPECT_EQ(usage.rfind("Usage: vorn-input [OPTION]\n", 0), 0u);
  for (const char* option : {"--preferences", "--register-input-source", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // The text must end with a newline. The version line is the program name, a space, the version
  // and a newline.
  EXPECT_EQ(usage.back(), '\n');
  EXPECT_EQ(versionText("1.2.3"), "vorn-input 1.2.3\n");
}

}  // namespace
}  // namespace vorn::app::test
