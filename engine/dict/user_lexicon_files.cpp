// The user lexicon's files in its directory: read within bounds, the snapshot
// written atomically.
#include "dict/user_lexicon_files.h"

#include <system_error>
#include <utility>

#include "base/file.h"
#include "dict/snapshot_format.h"

namespace vorn {

namespace user_lexicon {

Result<std::string, DictError> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  auto bytes = file::read_file(path, max_bytes, file::Links::refuse);
  if (!bytes) return make_err(DictError::io(path.filename().string() + ": " + bytes.error().message()));
  return std::move(bytes).value();
}

Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot) {
  auto bytes = encode_snapshot(snapshot);
  if (!bytes) return make_err(bytes.error());
  if (auto written = file::write_atomic(dir / kSnapshotFile, dir / kSnapshotTmpFile, *bytes, /*durable=*/true);
      !written)
    return make_err(DictError::io(written.error()));
  return Ok{};
}

}  // namespace user_lexicon

}  // namespace vorn
