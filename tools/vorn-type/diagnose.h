// Why the engine could not be created: the C interface answers NULL and
// tells by errno only whether the user directory's lock refused it, so the
// tool finds any other cause with checks of its own around the call.
#pragma once

#include <string>

namespace vorn_type {

// One line naming the file or directory at fault and what is wrong with
// it: the dictionary, the user directory, the lock another engine holds on
// it, or one of the user lexicon's files. Call it after vorn_engine_new
// returned NULL for these paths, with the errno it left: EWOULDBLOCK names
// the lock whether or not its holder has ended since. `engine_says` is the
// engine's own account (vorn_engine_creation_error), given where the
// tool's checks find no cause.
std::string creation_failure(const std::string& dict_path, const std::string& user_dir, int creation_errno,
                             const std::string& engine_says = {});

}  // namespace vorn_type
