// The path filter: two bits per learned key, hashed so that a path's syllables give its key's hash.
#include "dict/path_filter.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vorn::user_lexicon {

namespace {

// The filter's hash of a key: its tokens between single spaces, each hashed
// alone, folded in order. A path's syllables spell a key token by token, so
// the path gives the hash of its key from its syllables' hashes.
std::uint64_t fold_token(std::uint64_t h, std::uint64_t token) {
  h = (h + token) * 0xFF51AFD7ED558CCDULL;
  return h ^ (h >> 33);
}

// FNV-1a over a token's bytes.
constexpr std::uint64_t kTokenSeed = 0xCBF29CE484222325ULL;
constexpr std::uint64_t token_step(std::uint64_t t, char c) {
  return (t ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
}

std::uint64_t token_hash(std::string_view token) {
  std::uint64_t t = kTokenSeed;
  for (char c : token) t = token_step(t, c);
  return t;
}

// In one pass over the key (loading a large lexicon hashes every key).
std::uint64_t key_hash(std::string_view key) {
  std::uint64_t h = 0;
  std::uint64_t t = kTokenSeed;
  for (char c : key) {
    if (c == ' ') {
      h = fold_token(h, t);
      t = kTokenSeed;
    } else {
      t = token_step(t, c);
    }
  }
  return fold_token(h, t);
}

std::uint64_t path_hash(std::span<const SyllableId> syllables) {
  static const std::array<std::uint64_t, std::size_t{kSyllableCount} + 1> tokens = [] {
    std::array<std::uint64_t, std::size_t{kSyllableCount} + 1> t{};
    for (SyllableId id = 1; id <= kSyllableCount; ++id) t[id] = token_hash(syllable::text_of(id));
    return t;
  }();
  std::uint64_t h = 0;
  for (SyllableId id : syllables) h = fold_token(h, tokens[id]);  // ids of the inventory
  return h;
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> PathFilter::bits_of(std::uint64_t h) const {
  return {h >> shift_, (h * 0xC2B2AE3D27D4EB4FULL) >> shift_};
}

void PathFilter::set(std::uint64_t h) {
  const auto [a, b] = bits_of(h);
  words_[a >> 6] |= std::uint64_t{1} << (a & 63);
  words_[b >> 6] |= std::uint64_t{1} << (b & 63);
}

void PathFilter::add(std::string_view key, const WordMap& all) {
  if (words_.size() * 64 < all.size() * 16) reserve(all.size(), all);
  set(key_hash(key));
}

void PathFilter::reserve(std::size_t keys, const WordMap& all) {
  if (words_.size() * 64 >= keys * 16) return;
  // Twice the bits at least (and 4096), filled again from every key.
  std::size_t bits = std::max<std::size_t>(4096, words_.size() * 128);
  while (bits < keys * 16) bits *= 2;
  words_.assign(bits / 64, 0);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(bits));
  for (const auto& [k, list] : all) set(key_hash(k));
}

bool PathFilter::may_hold(std::span<const SyllableId> syllables) const {
  if (words_.empty()) return false;
  const auto [a, b] = bits_of(path_hash(syllables));
  return ((words_[a >> 6] >> (a & 63)) & (words_[b >> 6] >> (b & 63)) & 1) != 0;
}

void PathFilter::clear() {
  words_.clear();
  shift_ = 64;
}

}  // namespace vorn::user_lexicon
