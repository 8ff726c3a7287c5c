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

// The bounds a lexicon reads its files within, and so writes them within:
// no snapshot or log record is written that would take its file past the
// bound it is read back with. An import fills the snapshot at most to
// `import_snapshot_bytes()`, which leaves a sixteenth of it to what is
// learned afterwards. Tests lower the bounds; the program keeps these.
struct FileLimits {
  std::uint64_t snapshot_bytes = kMaxSnapshotBytes;
  std::uint64_t log_bytes = kMaxLogBytes;

  std::uint64_t import_snapshot_bytes() const { return snapshot_bytes - snapshot_bytes / 16; }
};

// A bound as the messages give it: "256 MiB", or "1000 bytes" where it is
// no whole number of MiB.
std::string describe_bytes(std::uint64_t bytes);

// Reads a file of the user directory: a regular file, no symbolic link, at
// most `max_bytes` long; an error names the file.
Result<std::string, DictError> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// The whole snapshot file of `snapshot`, refused (an I/O error that names
// user_lexicon.vusr and the bound) when it would be longer than `max_bytes`.
Result<std::string, DictError> encode_snapshot_within(const UserSnapshot& snapshot, std::uint64_t max_bytes);

// Writes user_lexicon.vusr in `dir` through user_lexicon.vusr.tmp: the file
// is synchronised before the rename and the directory after it. A snapshot
// longer than `max_bytes` is not written (encode_snapshot_within's error). A
// failure leaves the previous snapshot as it was.
Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot,
                                        std::uint64_t max_bytes = kMaxSnapshotBytes);
// The same with the file's bytes already made.
Status<DictError> write_snapshot_bytes_atomic(const std::filesystem::path& dir, std::string_view bytes);

}  // namespace user_lexicon
}  // namespace vorn
