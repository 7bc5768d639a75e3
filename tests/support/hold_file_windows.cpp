// hold-file.exe PATH MILLISECONDS: a Windows program that opens the file
// PATH for reading and writing with no sharing at all, as a BBS may hold
// its log while it writes a line, says "holding" on standard error, keeps
// it open for MILLISECONDS and closes it. The end-to-end tests start it
// beside the program (under wine). Exits 1 when it cannot open the file.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold-file PATH MILLISECONDS\n");
    return 2;
  }
  HANDLE h = ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold-file: cannot open %s: error %lu\n", argv[1],
                 static_cast<unsigned long>(::GetLastError()));
    return 1;
  }
  std::fprintf(stderr, "holding\n");
  std::fflush(stderr);
  ::Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  return ::CloseHandle(h) ? 0 : 1;
}
