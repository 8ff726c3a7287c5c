// Menus as plain data: items with a title, an action name sent to a target,
// a key equivalent, and separators. The platform shows a menu however it
// can (the input-source menu of the system, a property list of the desktop's
// input-method panel) and, when the user chooses an item, calls perform()
// on it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::app::platform {

// An object that menu items send their actions to.
class ActionTarget {
 public:
  virtual ~ActionTarget() = default;
  // Runs the action named `action`; false when the target has none by that
  // name.
  virtual bool performAction(std::string_view action) = 0;
};

// The platform's default modifier for a key equivalent: Command.
struct MenuItem {
  std::string title;
  std::string action;                // empty: the item does nothing
  std::weak_ptr<ActionTarget> target;  // held weakly, like the platform's menus
  std::string keyEquivalent;         // "" for none; with the Command modifier
  bool separator = false;
  bool enabled = true;

  static MenuItem separatorItem() {
    MenuItem item;
    item.separator = true;
    return item;
  }

  // Sends the action to the target; false for a separator, an item without
  // an action, or a target that is gone or does not know the action.
  bool perform() const {
    if (separator || action.empty()) return false;
    const auto t = target.lock();
    return t != nullptr && t->performAction(action);
  }
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;

  // The first item with this title, or null.
  const MenuItem* itemTitled(std::string_view t) const {
    for (const auto& item : items) {
      if (!item.separator && item.title == t) return &item;
    }
    return nullptr;
  }
};

}  // namespace vorn::app::platform
