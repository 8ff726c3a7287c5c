// The user lexicon's files in its directory: their names, and the atomic
// snapshot write. Their formats: log_format.h and snapshot_format.h.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "dict/dict_error.h"
#include "dict/lexicon_entries.h"

namespace vorn {

namespace user_lexicon {

inline constexpr std::string_view kSnapshotFile = "user_lexicon.vusr";
inline constexpr std::string_view kSnapshotTmpFile = "user_lexicon.vusr.tmp";
inline constexpr std::string_view kWalFile = "user_lexicon.wal";
inline constexpr std::string_view kWalCompactFile = "user_lexicon.wal.compact";

// Writes user_lexicon.vusr in `dir` through user_lexicon.vusr.tmp: the file
// is synchronised before the rename and the directory after it. A failure
// leaves the previous snapshot as it was.
Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot);

}  // namespace user_lexicon
}  // namespace vorn
