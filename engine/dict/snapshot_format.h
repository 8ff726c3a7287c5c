// The user lexicon snapshot's file format (user_lexicon.vusr): magic,
// version and the CRC-32 of the JSON payload that follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "dict/dict_error.h"
#include "dict/lexicon_entries.h"

namespace vorn::user_lexicon {

inline constexpr std::string_view kSnapshotMagic = "VNUSER01";
inline constexpr std::size_t kSnapshotHeaderSize = 16;  // magic, u32 version, u32 CRC-32 of the rest
inline constexpr std::uint32_t kSnapshotVersion = 1;

// The whole snapshot file: magic, version 1, CRC-32, payload. A text that
// cannot be serialised reports InvalidMagic.
Result<std::string, DictError> encode_snapshot(const UserSnapshot& snapshot);

// Checks a snapshot file image's magic and checksum and returns its payload
// (errors as for decode_snapshot).
Result<std::string_view, DictError> snapshot_payload(std::string_view bytes);

// Checks and parses a whole snapshot file image: InvalidMagic for a short
// file, a wrong magic or a payload that does not parse; ChecksumMismatch when
// the CRC-32 differs. The version field is not checked.
Result<UserSnapshot, DictError> decode_snapshot(std::string_view bytes);

}  // namespace vorn::user_lexicon
