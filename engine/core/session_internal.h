// Helpers shared by the two halves of the input session: the
// apostrophe-separated preedit.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/candidate.h"
#include "pinyin/lattice.h"

namespace vorn::session {

// The raw part of the preedit with its caret in UTF-16 units.
using PreeditPart = lattice::Preedit;

// The raw composition as shown: with `separate`, its syllable spans divided
// by single apostrophes (lattice::format_preedit); otherwise, or when the
// spans are out of order or split a character, as typed. The caret (a byte
// offset) maps to the same place in the text shown.
PreeditPart format_raw_part(std::string_view raw, std::span<const ByteSpan> spans, std::size_t caret,
                            bool separate);

}  // namespace vorn::session
