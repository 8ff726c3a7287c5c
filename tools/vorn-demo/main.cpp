// Shows what the engine can do so far: pinyin text split into syllables.
#include <cstdio>
#include <string>

#include "pinyin/syllable.h"

int main(int argc, char** argv) {
  std::string input = argc > 1 ? argv[1] : "xi'an";
  std::printf("input: %s\n", input.c_str());
  std::printf("normalised: %s\n", vorn::syllable::normalize_pinyin_token(input).c_str());
  const auto ids = vorn::syllable::prefixes_of(input);
  std::printf("syllables starting with it: %zu\n", ids.size());
  for (auto id : ids) std::printf("  %u %.*s\n", id, static_cast<int>(vorn::syllable::text_of(id).size()), vorn::syllable::text_of(id).data());
  return 0;
}
