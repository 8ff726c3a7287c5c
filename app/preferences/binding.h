// A two-way connection to one value, as the pages' controls and the
// shortcut recorder hold it.
#pragma once

#include <functional>

namespace vorn::app {

template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
};

}  // namespace vorn::app
