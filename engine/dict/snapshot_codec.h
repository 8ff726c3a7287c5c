// The user lexicon snapshot's JSON payload: written compactly in a fixed
// layout, read strictly, a large one in parts on threads of their own.
#pragma once

#include <cstddef>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dict/dict_error.h"
#include "dict/lexicon_entries.h"

namespace vorn::user_lexicon {

// The snapshot's compact JSON payload.
Result<std::string, DictError> snapshot_json(const UserSnapshot& snapshot);

// The most bytes one more word (valid UTF-8) can add to that payload: its
// element of the "words" array with the longest count and time, and the
// comma before it. Learning the word again adds less (a count and a time
// grown longer), so the sum over the words of a batch bounds the batch.
std::size_t word_json_bound(std::string_view word, std::string_view syllable_key);

// Parses a snapshot payload strictly (the rules of parse_wal_record_json; all
// five top-level keys required; bigram rows have exactly four elements).
// A large payload's "words" array is read on up to four threads.
std::optional<UserSnapshot> parse_snapshot_json(std::string_view payload);

// The same on one thread, and split into at most `parts` parts whatever the
// size; both give exactly the result of parse_snapshot_json.
std::optional<UserSnapshot> parse_snapshot_json_sequential(std::string_view payload);
std::optional<UserSnapshot> parse_snapshot_json_split(std::string_view payload, std::size_t parts);

namespace detail {

// A snapshot payload read in parts, each on a thread of its own: groups of
// the "words" array's elements, and last the rest of the document from the
// last group on, read as a whole snapshot (`rest`). The split points are
// found by patterns of the layout this program writes, which cannot occur
// inside a JSON string: the payload opens with the "words" key, elements are
// separated by "},{" before their "word" key, and the "bigrams" key follows
// the array. Every part is read strictly and the parts put back together are
// exactly the original array, so a split is right whenever all parts read;
// if one does not, the caller reads the payload whole instead. Each result
// is nullopt when its text does not read; a future's destructor waits for
// its thread.
struct SplitRead {
  std::vector<std::future<std::optional<UserSnapshot>>> words;
  std::future<std::optional<UserSnapshot>> rest;
};

// Starts reading `payload` in up to `parts` parts; nullopt when no split
// point is found.
std::optional<SplitRead> start_split_read(std::string_view payload, std::size_t parts);

// Threads worth using for one large snapshot, and the size from which it is read in parts.
std::size_t reader_threads();
inline constexpr std::size_t kParallelBytes = 1 << 20;

}  // namespace detail
}  // namespace vorn::user_lexicon
