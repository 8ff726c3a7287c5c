// The user lexicon's files in its directory: the snapshot written atomically.
#include "dict/user_lexicon_files.h"

#include <system_error>

#include "base/file.h"
#include "dict/snapshot_format.h"

namespace vorn {

namespace {

DictError io_error(const std::error_code& ec) { return DictError::io(ec.message()); }

}  // namespace

namespace user_lexicon {

Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot) {
  auto bytes = encode_snapshot(snapshot);
  if (!bytes) return make_err(bytes.error());
  if (auto written = file::write_atomic(dir / kSnapshotFile, dir / kSnapshotTmpFile, *bytes, /*durable=*/true);
      !written)
    return make_err(io_error(written.error()));
  return Ok{};
}

}  // namespace user_lexicon

}  // namespace vorn
