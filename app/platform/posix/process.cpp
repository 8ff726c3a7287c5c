// The running process: command line from main(), the real environment and standard error.
#include "platform/posix/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorn::app::platform {

PosixProcess::PosixProcess(int argc, const char* const* argv) {
  // Stops at argc or a null argv; null entries are skipped, so argc 2 with {"a", nullptr} keeps
  // one argument.
  for (int i = 0; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr) arguments_.emplace_back(argv[i]);
  }
}

std::optional<std::string> environmentVariable(std::string_view name) {
  // The name is copied into a std::string because getenv needs a NUL-terminated string. A set but
  // empty variable yields "", not nullopt.
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

void PosixProcess::writeStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(2, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A short write drops what was written and loops for the rest.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace vorn::app::platform
