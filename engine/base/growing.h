// Storage kept from call to call: vectors that grow by at least doubling.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vorn {

// Makes room for `n` elements, at least doubling the storage when it has to
// grow: the buffers kept from key to key grow a byte of input at a time,
// and assign() alone would allocate anew at every key.
template <typename T>
void reserve_growing(std::vector<T>& v, std::size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

// Copies `from` into `to`, keeping and growing `to`'s storage as above.
template <typename T>
void assign_growing(std::vector<T>& to, const std::vector<T>& from) {
  reserve_growing(to, from.size());
  to.assign(from.begin(), from.end());
}

}  // namespace vorn
