// The snapshot file's format: magic, version and checksum framing the JSON payload.
#include "dict/snapshot_format.h"

#include "base/hash.h"
#include "base/little_endian.h"
#include "dict/snapshot_codec.h"

namespace vorn::user_lexicon {

// The header is the 8-byte magic, the version and the payload's CRC-32, 16 bytes in all, as
// kSnapshotHeaderSize requires.
Result<std::string, DictError> encode_snapshot(const UserSnapshot& snapshot) {
  auto payload = snapshot_json(snapshot);
  if (!payload) return make_err(payload.error());
  std::string out;
  out.reserve(kSnapshotHeaderSize + payload->size());
  out.append(kSnapshotMagic);
  le::append_u32(out, kSnapshotVersion);
  le::append_u32(out, hash::crc32(*payload));
  out += *payload;
  return out;
}

Result<std::string_view, DictError> snapshot_payload(std::string_view bytes) {
  if (bytes.size() < kSnapshotHeaderSize || bytes.substr(0, kSnapshotMagic.size()) != kSnapshotMagic)
    return make_err(DictError::invalid_magic());
  const std::string_view payload = bytes.substr(kSnapshotHeaderSize);
  // The CRC sits at offset 12, after the magic and version, and covers only the payload; the
  // version is never checked.
  if (hash::crc32(payload) != le::load_u32(bytes.data() + 12)) return make_err(DictError::checksum_mismatch());
  return payload;
}

Result<UserSnapshot, DictError> decode_snapshot(std::string_view bytes) {
  auto checked = snapshot_payload(bytes);
  if (!checked) return make_err(checked.error());
  auto snapshot = parse_snapshot_json(*checked);
  // A payload that fails to parse is also reported as InvalidMagic.
  if (!snapshot) return make_err(DictError::invalid_magic());
  return std::move(*snapshot);
}

}  // namespace vorn::user_lexicon
