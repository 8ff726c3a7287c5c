// Why the engine could not be created: the C interface answers only NULL,
// so the tool finds the cause with checks of its own around the call.
#pragma once

#include <string>

namespace vorn_type {

// One line naming the file or directory at fault and what is wrong with
// it: the dictionary, the user directory, the lock another engine holds on
// it, or one of the user lexicon's files. Call it after vorn_engine_new
// returned NULL for these paths.
std::string creation_failure(const std::string& dict_path, const std::string& user_dir);

}  // namespace vorn_type
