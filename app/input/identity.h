// The application's fixed identity, and the names derived from it.
#pragma once

namespace vorn::app {

inline constexpr char kBundleIdentifier[] = "org.vorn.inputmethod";
// The input method's own input source.
inline constexpr char kInputSourceIdentifier[] = "org.vorn.inputmethod.pinyin";
// The server's connection name when the bundle names none.
inline constexpr char kFallbackConnectionName[] = "org.vorn.inputmethod_Connection";
// The bundle entry naming the server's connection.
inline constexpr char kConnectionNameInfoKey[] = "InputMethodConnectionName";

}  // namespace vorn::app
