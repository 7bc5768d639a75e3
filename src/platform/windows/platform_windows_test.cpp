// The Windows platform: the DOS device names and the names of pipes and
// devices, a pipe whose server disconnects, a file held open by another
// handle, and its aligned new and delete, which stand in for the C++
// library's: each form gives memory at its alignment that can be written
// whole and given back.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "base/failure.h"
#include "platform/platform.h"

namespace {

using dvisitor::Failure;
using dvisitor::FailureKind;
using dvisitor::FileType;

TEST(WindowsPlatform, DosDeviceNamesAreDevicesWhereverTheyStand) {
  const std::unique_ptr<dvisitor::Platform> p = dvisitor::systemPlatform();
  for (const char* name : {"CON", "con", "Nul", "nul.txt", "AUX.LOG.1", "PRN", "COM1", "com9",
                           "LPT1", "lpt9.x", "logs\\nul", "C:\\BBS\\LOGS\\COM2.LOG", "C:nul",
                           "../aux", "NUL ", "nul:"})
    EXPECT_EQ(p->typeOf(name), FileType::Device) << name;
  // Names that only begin like one, nowhere on the disk.
  for (const char* name : {"CONSOLE", "com0", "COM10", "lpt", "nul_", "conx.txt", "a.con",
                           "nul\\x", "dvisitor-no-such-dir\\console"})
    EXPECT_EQ(p->typeOf(name), FileType::Missing) << name;
}

TEST(WindowsPlatform, PipesAndDevicesAreKnownByTheirNamesWithoutOpeningThem) {
  // None of these exists to be opened here: a name that were opened
  // would be Missing, or would wait (CONIN$ for a console, a pipe for its
  // server).
  const std::unique_ptr<dvisitor::Platform> p = dvisitor::systemPlatform();
  struct Case {
    const char* name;
    FileType type;
  };
  const Case cases[] = {
      {R"(\\.\pipe\dvisitor-none)", FileType::Pipe},
      {"//./pipe/dvisitor-none", FileType::Pipe},
      {R"(\\?\pipe\dvisitor-none)", FileType::Pipe},
      {"//?/PIPE/dvisitor-none", FileType::Pipe},
      {R"(\\.\Pipe/dvisitor-none)", FileType::Pipe},
      {R"(\\?\UNC\server\pipe\dvisitor-none)", FileType::Pipe},
      {R"(\\server\pipe\dvisitor-none)", FileType::Pipe},
      {"CONIN$", FileType::Device},
      {"conout$", FileType::Device},
      {R"(logs\CONIN$)", FileType::Device},
      {R"(\\.\CONIN$)", FileType::Device},
      {R"(\\?\CONOUT$)", FileType::Device},
      {"//./PhysicalDrive0", FileType::Device},
      {R"(\\?\GLOBALROOT\Device\Null)", FileType::Device},
      {R"(\\.\C:)", FileType::Device},
      {R"(\\?\Volume{00000000-0000-0000-0000-000000000000}\x.log)", FileType::Device},
      // a drive's or a share's path is asked of the disk
      {R"(\\?\C:\dvisitor-no-such-dir\tornado.log)", FileType::Missing},
      {"//./C:/dvisitor-no-such-dir/tornado.log", FileType::Missing},
      {R"(\\?\UNC\dvisitor-no-such-server\share\tornado.log)", FileType::Missing},
  };
  for (const Case& c : cases) EXPECT_EQ(p->typeOf(c.name), c.type) << c.name;
}

TEST(WindowsPlatform, APipeWhoseServerDisconnectsHasEnded) {
  const std::wstring name = L"\\\\.\\pipe\\dvisitor-test-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::unique_ptr<dvisitor::Platform> p = dvisitor::systemPlatform();
  const std::unique_ptr<dvisitor::ByteSource> log =
      p->openRead(std::string(name.begin(), name.end()));  // ASCII here
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(server, "line\r\n", 6, &written, nullptr));
  char buf[16];
  EXPECT_EQ(log->read(buf, sizeof buf), 6u);
  ASSERT_TRUE(::DisconnectNamedPipe(server));
  EXPECT_EQ(log->read(buf, sizeof buf), 0u) << "the end of the log, not a failure";
  ::CloseHandle(server);
}

/// A file of its own in the temporary directory, removed at the end.
struct TempFile {
  std::wstring path;
  TempFile() {
    wchar_t dir[MAX_PATH], name[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    ::GetTempFileNameW(dir, L"dv", 0, name);
    path = name;
  }
  ~TempFile() { ::DeleteFileW(path.c_str()); }
  std::string bytes() const { return std::string(path.begin(), path.end()); }  // ASCII here
  /// The file opened with no sharing, as a BBS may hold its log.
  HANDLE hold() const {
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

TEST(WindowsPlatform, AFileSpeltInTheSystemsOwnFormIsAPlainFile) {
  TempFile file;
  const std::unique_ptr<dvisitor::Platform> p = dvisitor::systemPlatform();
  for (const std::string& prefix : {std::string("\\\\?\\"), std::string("\\\\.\\"),
                                    std::string("//?/")})
    EXPECT_EQ(p->typeOf(prefix + file.bytes()), FileType::Plain) << prefix + file.bytes();
}

TEST(WindowsPlatform, AFileHeldShutIsReadOnceItIsLetGo) {
  TempFile file;
  HANDLE held = file.hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::unique_ptr<dvisitor::Platform> p = dvisitor::systemPlatform();
  int told = 0;
  p->whileWaiting = [&](std::chrono::milliseconds) { ++told; };
  std::thread letGo([held] {
    ::Sleep(200);
    ::CloseHandle(held);
  });
  EXPECT_NO_THROW(p->openRead(file.bytes()));
  letGo.join();
  EXPECT_GT(told, 1);
}

TEST(WindowsPlatform, AFileHeldPastTheBoundFailsAsItDid) {
  TempFile file;
  HANDLE held = file.hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::unique_ptr<dvisitor::Platform> p = dvisitor::systemPlatform();
  p->waitBound = std::chrono::milliseconds(100);
  std::chrono::milliseconds last{-1};
  p->whileWaiting = [&](std::chrono::milliseconds waited) { last = waited; };
  try {
    p->openRead(file.bytes());
    ADD_FAILURE() << "opened a file held shut";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::Io);
    EXPECT_EQ(std::string(f.what()).rfind("cannot open " + file.bytes() + ": ", 0), 0u) << f.what();
  }
  EXPECT_GE(last.count(), 100) << "told up to the bound";
  ::CloseHandle(held);
  // Without a hold it opens at once, and nobody is told.
  last = std::chrono::milliseconds{-1};
  EXPECT_NO_THROW(p->openRead(file.bytes()));
  EXPECT_EQ(last.count(), -1);
}

TEST(AlignedNew, EveryFormGivesItsAlignment) {
  for (const std::size_t align : {16u, 64u, 4096u, 65536u}) {
    for (const std::size_t size : {0u, 1u, 4095u, 4096u, 1u << 20}) {
      const std::align_val_t a{align};
      void* p = ::operator new(size, a);
      void* q = ::operator new[](size, a);
      void* r = ::operator new(size, a, std::nothrow);
      for (void* m : {p, q, r}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m) % align, 0u) << align << " " << size;
        std::memset(m, 0xA5, size);
      }
      ::operator delete(p, a);
      ::operator delete[](q, size, a);
      ::operator delete(r, a, std::nothrow);
    }
  }
}

TEST(AlignedNew, TooMuchIsBadAlloc) {
  volatile std::size_t huge = SIZE_MAX - 8;  // known only at run time
  EXPECT_THROW(static_cast<void>(::operator new(huge, std::align_val_t{4096})), std::bad_alloc);
  EXPECT_EQ(::operator new(huge, std::align_val_t{4096}, std::nothrow), nullptr);
}

}  // namespace
