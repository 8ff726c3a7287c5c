// The pool learned-word nodes are allocated from, in chunks.
#include "dict/learned_words.h"

#include <algorithm>

namespace vorn::user_lexicon {

LearnedWord* NodePool::make() {
  if (free_) {
    LearnedWord* n = free_;
    free_ = n->next;
    n->next = nullptr;
    return n;
  }
  if (used_ == chunk_size_) {
    const std::size_t size = chunk_size_ == 0 ? kFirstChunk : std::min(2 * chunk_size_, kChunk);
    chunks_.push_back(std::make_unique<LearnedWord[]>(size));
    chunk_size_ = size;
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
  chunk_size_ = 0;
  used_ = 0;
  free_ = nullptr;
}

}  // namespace vorn::user_lexicon
