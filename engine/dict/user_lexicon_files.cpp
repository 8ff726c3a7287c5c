// The user lexicon's files in its directory: read within bounds, the snapshot
// written atomically.
#include "dict/user_lexicon_files.h"

#include <system_error>
#include <utility>

#include "base/file.h"
#include "dict/snapshot_format.h"

namespace vorn {

namespace user_lexicon {

// Reads through file::read_file with the bound and with links refused; every failure returns as an
// I/O error that begins with the file's name alone, not its directory.
Result<std::string, DictError> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  auto bytes = file::read_file(path, max_bytes, file::Links::refuse);
  if (!bytes) {
    // A file past the bound is left for the user to keep: it may hold learned words.
    if (bytes.error() == file::make_error_code(file::FileError::too_large))
      return make_err(DictError::io(path.filename().string() + ": larger than the " + describe_bytes(max_bytes) +
                                    " the engine reads; it was left as it is"));
    // Any other failure, such as an absent or unreadable file or a refused link, keeps the
    // library's message after the name.
    return make_err(DictError::io(path.filename().string() + ": " + bytes.error().message()));
  }
  return std::move(bytes).value();
}

std::string describe_bytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // Whole MiB only from 1 MiB up: 268435456 gives "256 MiB", while 1572864 and 1000 give "1572864
  // bytes" and "1000 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

Result<std::string, DictError> encode_snapshot_within(const UserSnapshot& snapshot, std::uint64_t max_bytes) {
  // The bound is checked on the finished encoding. An encode error passes through unchanged, and
  // an oversized snapshot is refused only after it was built in full.
  auto bytes = encode_snapshot(snapshot);
  if (!bytes) return make_err(bytes.error());
  if (bytes->size() > max_bytes)
    return make_err(DictError::io(std::string(kSnapshotFile) + ": the learned words take " +
                                  std::to_string(bytes->size()) + " bytes, more than the engine reads back (" +
                                  describe_bytes(max_bytes) + "); the file was left as it was"));
  return std::move(bytes).value();
}

Status<DictError> write_snapshot_bytes_atomic(const std::filesystem::path& dir, std::string_view bytes) {
  if (auto written = file::write_atomic(dir / kSnapshotFile, dir / kSnapshotTmpFile, bytes, /*durable=*/true);
      !written)
    return make_err(DictError::io(written.error()));
  return Ok{};
}

Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot,
                                        std::uint64_t max_bytes) {
  // Encoding and its size check come before any file is touched, so a refused snapshot leaves
  // user_lexicon.vusr and its temporary file as they were.
  auto bytes = encode_snapshot_within(snapshot, max_bytes);
  if (!bytes) return make_err(bytes.error());
  return write_snapshot_bytes_atomic(dir, *bytes);
}

}  // namespace user_lexicon

}  // namespace vorn
