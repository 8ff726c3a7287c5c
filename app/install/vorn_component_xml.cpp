// vorn-component-xml: the IBus component file of an installed vorn-input,
// written at install time (so that `cmake --install --prefix` is honoured).
//   vorn-component-xml EXECUTABLE ICON OUTPUT
// EXECUTABLE and ICON are the installed paths; OUTPUT gets the file (its
// folder is created).
#include <cstdio>
#include <filesystem>
#include <string>

#include "input/identity.h"
#include "platform/gtk/ibus_component.h"
#include "platform/posix/files.h"

int main(int argc, char** argv) {
  using namespace vorn::app;
  if (argc != 4) {
    std::fprintf(stderr, "usage: vorn-component-xml EXECUTABLE ICON OUTPUT\n");
    return 2;
  }
  const platform::IBusEngineInfo info = platform::vornEngineInfo(kBundleIdentifier, argv[1], argv[2]);
  const std::filesystem::path output = argv[3];
  platform::PosixFiles files;
  if (const std::error_code ec = files.createDirectories(output.parent_path())) {
    std::fprintf(stderr, "vorn-component-xml: %s: %s\n", output.parent_path().c_str(), ec.message().c_str());
    return 1;
  }
  if (const std::error_code ec = files.writeFileAtomically(output, platform::componentXml(info))) {
    std::fprintf(stderr, "vorn-component-xml: %s: %s\n", output.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
