#pragma once
// The system the program is built for, where its rules differ by system.

namespace dvisitor {

/// Whether the program is built for Windows: "\\" separates directories
/// there (as "/" does), and its sysops have Windows' tools, not Linux's.
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

}  // namespace dvisitor
