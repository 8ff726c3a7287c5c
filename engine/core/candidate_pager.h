// The candidate list of a composition with its highlight, seen a page at a
// time. A value type: the session holds one and asks it for pages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/candidate.h"

namespace vorn {

class CandidatePager {
 public:
  // Where the highlight's page lies for one page size.
  struct Page {
    std::uint64_t index = 0;        // 0-based
    std::uint64_t total = 0;        // pages; 0 without candidates
    std::uint64_t first = 0;        // global index of its first candidate
    std::uint64_t end = 0;          // one past its last
    std::uint64_t highlighted = 0;  // the highlight's place on the page
  };

  // A new list, the highlight on its first candidate.
  void set(std::vector<Candidate> list) {
    list_ = std::move(list);
    highlight_ = 0;
  }
  void clear() { set({}); }

  bool empty() const { return list_.empty(); }
  std::size_t size() const { return list_.size(); }
  std::span<const Candidate> all() const { return list_; }
  const Candidate& at(std::size_t i) const { return list_[i]; }
  // The list in place, for a filter that reorders it.
  std::vector<Candidate>& list() { return list_; }

  std::size_t highlight() const { return highlight_; }
  // The highlighted candidate, if any.
  const Candidate* highlighted() const { return highlight_ < list_.size() ? &list_[highlight_] : nullptr; }
  // One step forward (delta > 0) or back (delta < 0), stopping at either end.
  void move_highlight(std::int64_t delta) {
    if (delta > 0) {
      if (highlight_ + 1 < list_.size()) ++highlight_;
    } else if (delta < 0 && highlight_ > 0) {
      --highlight_;
    }
  }

  Page page(std::uint64_t page_size) const {
    Page p;
    const std::uint64_t total = list_.size();
    if (total == 0) return p;
    const std::uint64_t highlight = std::min<std::uint64_t>(highlight_, total - 1);
    p.total = (total + page_size - 1) / page_size;
    p.index = highlight / page_size;
    p.first = p.index * page_size;
    p.end = std::min(total, p.first + page_size);
    p.highlighted = highlight - p.first;
    return p;
  }

  // The next or previous page, the highlight on its first candidate; stays
  // at either end.
  void step_page(bool forward, std::uint64_t page_size) {
    if (list_.empty()) return;
    const Page p = page(page_size);
    std::uint64_t index = p.index;
    if (forward) {
      if (index + 1 < p.total) ++index;
    } else if (index > 0) {
      --index;
    }
    highlight_ = static_cast<std::size_t>(index * page_size);
  }

  // The global index of the `index`-th candidate of the highlight's page, or
  // nullopt past the candidates that page shows.
  std::optional<std::uint64_t> on_page(std::uint64_t index, std::uint64_t page_size) const {
    const std::uint64_t first = highlight_ - highlight_ % page_size;
    const std::uint64_t shown = list_.size() > first ? std::min<std::uint64_t>(page_size, list_.size() - first) : 0;
    if (index >= shown) return std::nullopt;
    return first + index;
  }

 private:
  std::vector<Candidate> list_;
  std::size_t highlight_ = 0;
};

}  // namespace vorn
