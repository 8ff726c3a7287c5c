// The log's record format: each operation's JSON payload, the frame around it, and scanning a log image past damage.
#include "dict/log_format.h"

#include <nlohmann/json.hpp>

#include "base/checked.h"
#include "base/hash.h"
#include "base/json_reader.h"
#include "base/little_endian.h"

namespace vorn {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Returns nullptr when `name` is absent, so callers test one pointer instead of comparing
// iterators.
const json* member(const json& obj, const char* name) {
  auto it = obj.find(name);
  return it == obj.end() ? nullptr : &*it;
}

// Accepts only JSON numbers parsed as unsigned: 5 passes, while -5 and 5.0 fail. On failure `out`
// is left as it was.
bool get_u64(const json& obj, const char* name, std::uint64_t& out) {
  const json* v = member(obj, name);
  if (!v || !v->is_number_unsigned()) return false;
  out = v->get<std::uint64_t>();
  return true;
}

bool get_string(const json& obj, const char* name, std::string& out) {
  const json* v = member(obj, name);
  if (!v || !v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

// An operation is an object with exactly one member, whose key names the kind and whose value
// holds its fields, e.g. {"SuppressWord":{"word":"x"}}. Fields the kind does not read are ignored;
// an unknown kind or a missing or mistyped field yields nullopt.
std::optional<WalOp> parse_op(const json& op) {
  if (!op.is_object() || op.size() != 1) return std::nullopt;
  const std::string& name = op.begin().key();
  const json& f = op.begin().value();
  if (!f.is_object()) return std::nullopt;
  if (name == "CommitWord") {
    wal_op::CommitWord v;
    if (!get_string(f, "word", v.word) || !get_string(f, "syllable_key", v.syllable_key) ||
        !get_u64(f, "ts_ms", v.ts_ms))
      return std::nullopt;
    return v;
  }
  if (name == "CommitBigram") {
    wal_op::CommitBigram v;
    if (!get_string(f, "prev", v.prev) || !get_string(f, "curr", v.curr) || !get_u64(f, "ts_ms", v.ts_ms))
      return std::nullopt;
    return v;
  }
  if (name == "CommitEnglish") {
    wal_op::CommitEnglish v;
    if (!get_string(f, "word", v.word) || !get_u64(f, "ts_ms", v.ts_ms)) return std::nullopt;
    return v;
  }
  if (name == "SuppressWord") {
    wal_op::SuppressWord v;
    if (!get_string(f, "word", v.word)) return std::nullopt;
    return v;
  }
  if (name == "ClearSuppress") {
    wal_op::ClearSuppress v;
    if (!get_string(f, "word", v.word)) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

// Builds the one-member shape that parse_op reads back; ordered_json keeps the fields in the order
// they are set here.
struct OpJson {
  ordered_json operator()(const wal_op::CommitWord& v) const {
    ordered_json f;
    f["word"] = v.word;
    f["syllable_key"] = v.syllable_key;
    f["ts_ms"] = v.ts_ms;
    return ordered_json{{"CommitWord", std::move(f)}};
  }
  ordered_json operator()(const wal_op::CommitBigram& v) const {
    ordered_json f;
    f["prev"] = v.prev;
    f["curr"] = v.curr;
    f["ts_ms"] = v.ts_ms;
    return ordered_json{{"CommitBigram", std::move(f)}};
  }
  ordered_json operator()(const wal_op::CommitEnglish& v) const {
    ordered_json f;
    f["word"] = v.word;
    f["ts_ms"] = v.ts_ms;
    return ordered_json{{"CommitEnglish", std::move(f)}};
  }
  ordered_json operator()(const wal_op::SuppressWord& v) const {
    ordered_json f;
    f["word"] = v.word;
    return ordered_json{{"SuppressWord", std::move(f)}};
  }
  ordered_json operator()(const wal_op::ClearSuppress& v) const {
    ordered_json f;
    f["word"] = v.word;
    return ordered_json{{"ClearSuppress", std::move(f)}};
  }
};

}  // namespace

namespace user_lexicon {

// "seq" is written before "op". dump throws on a text that is not valid UTF-8, which is turned
// into nullopt rather than a record that could not be read back.
std::optional<std::string> wal_record_json(const WalRecord& record) {
  try {
    ordered_json j;
    j["seq"] = record.seq;
    j["op"] = std::visit(OpJson{}, record.op);
    return j.dump();
  } catch (const std::exception&) {  // invalid UTF-8 in a text, or no memory
    return std::nullopt;
  }
}

// Top-level members other than "seq" and "op" are ignored; "seq" must be an unsigned number.
std::optional<WalRecord> parse_wal_record_json(std::string_view payload) {
  auto doc = json_reader::read_document(payload);
  if (!doc || !doc->is_object()) return std::nullopt;
  WalRecord record;
  if (!get_u64(*doc, "seq", record.seq)) return std::nullopt;
  const json* op = member(*doc, "op");
  if (!op) return std::nullopt;
  auto parsed = parse_op(*op);
  if (!parsed) return std::nullopt;
  record.op = std::move(*parsed);
  return record;
}

// The frame is the magic, the payload length as a little-endian u32 at offset 4, the CRC-32 of the
// payload at offset 8, then the payload; intact_payload reads these same offsets.
std::optional<std::string> encode_wal_record(const WalRecord& record) {
  const auto payload = wal_record_json(record);
  if (!payload) return std::nullopt;
  const auto length = checked_cast<std::uint32_t>(payload->size());
  // The cast fails for a payload too long for a u32 length, and no record is produced.
  if (!length) return std::nullopt;
  std::string out;
  out.reserve(kWalHeaderSize + payload->size());
  out.append(kWalMagic);
  le::append_u32(out, *length);
  le::append_u32(out, hash::crc32(*payload));
  out += *payload;
  return out;
}

namespace {

// The payload of the record framed at `at` when its length fits in `bytes`
// and its checksum holds; its magic is checked only with `check_magic`.
std::optional<std::string_view> intact_payload(std::string_view bytes, std::uint64_t at, bool check_magic) {
  const std::uint64_t size = bytes.size();
  // Checking `at > size` first keeps `size - at` from wrapping around.
  if (at > size || size - at < kWalHeaderSize) return std::nullopt;
  const auto pos = static_cast<std::size_t>(at);
  if (check_magic && bytes.substr(pos, 4) != kWalMagic) return std::nullopt;
  const std::uint64_t length = le::load_u32(bytes.data() + pos + 4);
  // Comparing against the bytes that remain, in 64 bits, keeps a damaged length from reading past
  // the image.
  if (length > size - at - kWalHeaderSize) return std::nullopt;  // torn, or a damaged length
  const std::string_view payload = bytes.substr(pos + kWalHeaderSize, static_cast<std::size_t>(length));
  if (hash::crc32(payload) != le::load_u32(bytes.data() + pos + 8)) return std::nullopt;
  return payload;
}

}  // namespace

// The frame at `from` is tried first without its magic. Otherwise each later occurrence of the
// magic is tried in turn, and the first one whose length and checksum hold is returned.
std::optional<std::uint64_t> find_next_record(std::string_view bytes, std::uint64_t from) {
  // A damaged magic alone: the checksum still vouches for the payload.
  if (intact_payload(bytes, from, /*check_magic=*/false)) return from;
  for (std::size_t at = bytes.find(kWalMagic, static_cast<std::size_t>(from) + 1); at != std::string_view::npos;
       at = bytes.find(kWalMagic, at + 1)) {
    if (intact_payload(bytes, at, /*check_magic=*/true)) return at;
  }
  return std::nullopt;
}

WalScan scan_wal(std::string_view bytes) {
  WalScan scan;
  std::uint64_t pos = 0;
  // Fewer bytes than a header left over end the scan; they are not counted in valid_bytes.
  while (bytes.size() - pos >= kWalHeaderSize) {
    auto payload = intact_payload(bytes, pos, /*check_magic=*/true);
    if (!payload) {
      const auto next = find_next_record(bytes, pos);
      if (!next) break;  // the damage runs to the end: a torn or damaged tail
      // When only the magic at `pos` is damaged, `next` equals `pos`: one damaged span with 0
      // skipped bytes is counted.
      ++scan.damaged_spans;
      scan.skipped_bytes += *next - pos;
      pos = *next;
      // The magic is not checked here because find_next_record may have accepted `pos` with a
      // damaged magic; its checksum was already verified.
      payload = intact_payload(bytes, pos, /*check_magic=*/false);
    }
    // A frame whose JSON does not parse still takes its place, as nullopt, so later records keep
    // their positions.
    scan.records.push_back(parse_wal_record_json(*payload));
    pos += kWalHeaderSize + payload->size();
    // Ends at the last intact frame, so any trailing damage lies beyond it.
    scan.valid_bytes = pos;
  }
  return scan;
}

}  // namespace user_lexicon

}  // namespace vorn
