// The pool learned-word nodes are allocated from, in chunks.
#include "dict/learned_words.h"

namespace vorn::user_lexicon {

LearnedWord* NodePool::make() {
  if (free_) {
    LearnedWord* n = free_;
    free_ = n->next;
    n->next = nullptr;
    return n;
  }
  if (used_ == kChunk) {
    chunks_.push_back(std::make_unique<LearnedWord[]>(kChunk));
    used_ = 0;
  }
  return &chunks_.back()[used_++];
}

void NodePool::release(LearnedWord* node) {
  std::string word = std::move(node->word);  // frees a long text now
  *node = LearnedWord{};
  node->next = free_;
  free_ = node;
}

void NodePool::clear() {
  chunks_.clear();
  used_ = kChunk;
  free_ = nullptr;
}

}  // namespace vorn::user_lexicon
