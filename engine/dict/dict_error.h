// The error type of the dictionary library.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace vorn {

// Errors of the system dictionary, the user lexicon files and the importers.
// Variants in declaration order; message() gives the fixed user-visible text.
class DictError {
 public:
  enum class Kind : std::uint8_t { Io, InvalidMagic, ChecksumMismatch, Truncated, InvalidUtf8, InvalidScel };

  static DictError io(std::string detail) { return DictError(Kind::Io, std::move(detail)); }
  static DictError io(const std::error_code& ec) { return io(ec.message()); }
  static DictError invalid_magic() { return DictError(Kind::InvalidMagic, {}); }
  static DictError checksum_mismatch() { return DictError(Kind::ChecksumMismatch, {}); }
  static DictError truncated() { return DictError(Kind::Truncated, {}); }
  static DictError invalid_utf8() { return DictError(Kind::InvalidUtf8, {}); }
  static DictError invalid_scel(std::string detail) { return DictError(Kind::InvalidScel, std::move(detail)); }

  Kind kind() const { return kind_; }
  // The I/O error's text or the .scel message; empty for the other kinds.
  const std::string& detail() const { return detail_; }

  std::string message() const {
    switch (kind_) {
      case Kind::Io: return "I/O error: " + detail_;
      case Kind::InvalidMagic: return "Invalid dictionary magic or version";
      case Kind::ChecksumMismatch: return "Dictionary CRC32 checksum mismatch";
      case Kind::Truncated: return "Truncated dictionary buffer";
      case Kind::InvalidUtf8: return "Invalid UTF-8 in dictionary";
      case Kind::InvalidScel: return "Invalid .scel file: " + detail_;
    }
    return {};
  }

  bool operator==(const DictError&) const = default;

 private:
  DictError(Kind k, std::string d) : kind_(k), detail_(std::move(d)) {}
  Kind kind_;
  std::string detail_;
};

}  // namespace vorn
