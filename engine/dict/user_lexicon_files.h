// The user lexicon's files in its directory: their names, their bounded
// reading, and the atomic snapshot write. Their formats: log_format.h and snapshot_format.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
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

// Which of the files above a directory may hold, as a listing of it found
// their names (an entry of any kind counts); a name it lacks is no file.
struct FilesPresent {
  bool snapshot = false;
  bool snapshot_tmp = false;
  bool live_log = false;
  bool compact_log = false;
};

// The largest files read back. A log falls due for compaction at
// kCompactBytes (user_lexicon.h), 1 MiB, and the snapshot's JSON takes about
// a hundred bytes a word: a log far past its bound, or a snapshot of more
// than two million words, is no file this program wrote, and is refused as
// damage (left in place) rather than read into memory.
inline constexpr std::uint64_t kMaxLogBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxSnapshotBytes = std::uint64_t{256} << 20;

// Reads a file of the user directory: a regular file, no symbolic link, at
// most `max_bytes` long; an error names the file.
Result<std::string, DictError> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Writes user_lexicon.vusr in `dir` through user_lexicon.vusr.tmp: the file
// is synchronised before the rename and the directory after it. A failure
// leaves the previous snapshot as it was.
Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot);

}  // namespace user_lexicon
}  // namespace vorn
