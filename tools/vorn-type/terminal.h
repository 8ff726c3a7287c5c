// The typing tool's interactive mode: raw keys from the terminal, the
// composition, candidates, modes and the text typed so far drawn after
// every key.
#pragma once

#include <string>

#include "typist.h"

namespace vorn_type {

// Runs until Ctrl-C or Ctrl-D; the composition still pending is inserted as
// a client switch would. `title` names the dictionary and user directory.
// Returns the process exit status.
int run_interactive(Typist& typist, const std::string& title);

// The interactive keys, for --help.
const char* interactive_keys_help();

}  // namespace vorn_type
