# Cross-building the Windows program for 32-bit x86 with mingw-w64, e.g.
# Debian's g++-mingw-w64-i686:
#   cmake --preset win32    (in build-win32/; CMakePresets.json)
# The 64-bit build's twin (cmake/mingw-w64-x86_64.cmake): static, and the
# win32 thread variant of the compiler when it is there. CMakeLists.txt asks
# for SSE2 on every 32-bit x86 target, for its arithmetic as well as for its
# vector searches.

set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
