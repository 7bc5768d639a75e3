# Cross-building the Windows program (64-bit) with mingw-w64, e.g. Debian's
# g++-mingw-w64-x86-64:
#   cmake --preset win64    (in build-win/; CMakePresets.json)
# The program is linked statically (see CMakeLists.txt), so dvisitor.exe
# runs without the compiler's DLLs. The win32 thread variant of the compiler
# is taken when it is there: the program has one thread and then needs no
# winpthread library either.

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
