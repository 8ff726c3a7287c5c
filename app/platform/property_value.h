// One value of a platform record whose entries are loosely typed (bundle
// information, a screen's device description): a string, a Boolean, an
// integer or a number.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace vorn::app::platform {

using PropertyValue = std::variant<std::string, bool, std::int64_t, double>;

}  // namespace vorn::app::platform
