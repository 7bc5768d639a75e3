// The platform on Windows (Win32 API). Built with mingw-w64 (GCC or clang):
// the text rules use GCC builtins, so MSVC is not a target.
//
// Paths and the command tail are code page 866 bytes, the code page of the
// control file and the log; they are converted to UTF-16 for the wide API,
// so the program sees the same names whatever the system's ANSI code page.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal.h"
#include "base/code_page.h"
#include "base/failure.h"
#include "base/visible.h"

namespace dvisitor {

namespace {

constexpr UINT kCodePage = 866;

std::wstring wide(std::string_view bytes) {
  if (bytes.empty()) return {};
  int n = ::MultiByteToWideChar(kCodePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    ::MultiByteToWideChar(kCodePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                          out.data(), n);
  return out;
}

/// UTF-16 to code page 866; characters it lacks become '?'.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = ::WideCharToMultiByte(kCodePage, 0, text.data(), static_cast<int>(text.size()),
                                nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(kCodePage, 0, text.data(), static_cast<int>(text.size()),
                          out.data(), n, nullptr, nullptr);
  return out;
}

/// UTF-16 text in code page 866 with no look-alikes: each character that
/// the code page lacks becomes '?', and lacking is set then.
std::string spelt866(std::wstring_view text, bool& lacking) {
  lacking = false;
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  int n = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), n,
                          nullptr, &usedDefault);
  // What reads back as other text was not spelt either, whatever the
  // system said.
  lacking = n <= 0 || usedDefault || wide(out) != text;
  return out;
}

/// UTF-16 text in codePage for a file or a pipe; characters it lacks
/// become its default character ('?'), not a look-alike. (UTF-8 and the
/// like take no flags and lack no character.)
std::string encoded(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int n = ::WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n == 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    n = ::WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  }
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

/// The code page of text written to a file or a pipe, as `type` and the
/// BBS's viewers show it: the console's output code page, or the OEM code
/// page where the program has no console (a scheduled task).
UINT redirectedCodePage() {
  const UINT codePage = ::GetConsoleOutputCP();
  return codePage ? codePage : ::GetOEMCP();
}

/// The system's texts that code page 866 lacks characters of, each with
/// what it became there: a line that holds one is shown with the system's
/// own characters (a French "Acc\u00e8s refus\u00e9" in code page 850).
std::vector<std::pair<std::string, std::wstring>>& textsBeyond866() {
  static std::vector<std::pair<std::string, std::wstring>> texts;
  return texts;
}

/// The system's text for an error code, in code page 866, without the
/// line end and full stop it comes with.
std::string reason(DWORD err) {
  wchar_t* buf = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
  if (buf) ::LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' ||
                           text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(err);
  std::string bytes = narrow(text);
  if (wide(bytes) != text) {
    std::vector<std::pair<std::string, std::wstring>>& beyond = textsBeyond866();
    if (std::find_if(beyond.begin(), beyond.end(), [&](const auto& t) { return t.first == bytes; }) ==
        beyond.end())
      beyond.emplace_back(bytes, text);
  }
  return bytes;
}

[[noreturn]] void fail(FailureKind kind, const std::string& what, const std::string& path,
                       DWORD err) {
  throw Failure(kind, what + " " + visiblePath(path) + ": " + reason(err));
}

/// Only a missing file in an existing directory is "file not found" when
/// opening; a missing directory (ERROR_PATH_NOT_FOUND), access denied and
/// everything else are Io.
FailureKind openFailureKind(DWORD err) {
  return err == ERROR_FILE_NOT_FOUND ? FailureKind::FileNotFound : FailureKind::Io;
}

/// Deleting: a missing directory also means there is nothing to delete.
FailureKind removeFailureKind(DWORD err) {
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? FailureKind::FileNotFound
                                                                   : FailureKind::Io;
}

/// Whether attributes (GetFileAttributes', which follows no link) are
/// those of a file with the read-only attribute: a report the run keeps.
bool readOnlyFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

/// The file is open elsewhere in a way that shuts this access out: a
/// reader of the report (the BBS showing it), or a byte-range lock.
bool heldElsewhere(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

/// Pauses between attempts at a file that another process holds, until
/// bound has passed: short ones first, as such holds are mostly short.
class Retry {
 public:
  explicit Retry(std::chrono::milliseconds bound)
      : deadline_(std::chrono::steady_clock::now() + bound) {}
  /// Sleeps before the next attempt; false when the time is up.
  bool pause() {
    using namespace std::chrono;
    const steady_clock::duration left = deadline_ - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return false;
    const DWORD leftMs = static_cast<DWORD>(duration_cast<milliseconds>(left).count()) + 1;
    ::Sleep(step_ < leftMs ? step_ : leftMs);
    step_ = step_ < 25 ? step_ * 2 : 50;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
  DWORD step_ = 1;
};

/// Writes all of bytes to h; false when the system refused any of it.
bool writeAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

/// Writes UTF-16 text to a console screen; false when it was refused.
bool writeConsole(HANDLE h, std::wstring_view text) {
  while (!text.empty()) {
    DWORD chunk = text.size() > 8192 ? 8192 : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!::WriteConsoleW(h, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

bool isConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

/// The directory that would hold the file name: up to the last \ or /, a
/// drive's root, or the current directory (of the drive, for "C:name").
std::wstring directoryOf(const std::wstring& name) {
  const std::size_t sep = name.find_last_of(L"\\/");
  if (sep == std::wstring::npos)
    return name.size() >= 2 && name[1] == L':' ? name.substr(0, 2) + L"." : L".";
  if (sep == 0 || (sep == 2 && name[1] == L':')) return name.substr(0, sep + 1);
  return name.substr(0, sep);
}

/// A line of code page 866 text without control bytes for a handle: a
/// console gets its characters, anything else the characters in
/// redirectedCodePage(), as the account of a check is written. The
/// system's texts in it keep the characters that code page 866 lacks.
bool writeText(HANDLE h, std::string_view text) {
  std::wstring shown;
  const std::vector<std::pair<std::string, std::wstring>>& beyond = textsBeyond866();
  for (std::size_t at = 0; at < text.size();) {
    const auto own = std::find_if(beyond.begin(), beyond.end(), [&](const auto& t) {
      return text.compare(at, t.first.size(), t.first) == 0;
    });
    if (own != beyond.end()) {
      for (wchar_t c : own->second) shown += c < L' ' || (c >= 0x7f && c < 0xa0) ? L'?' : c;
      at += own->first.size();
    } else {
      shown += static_cast<wchar_t>(unicodeOf(static_cast<unsigned char>(text[at++])));
    }
  }
  shown += L"\r\n";
  return isConsole(h) ? writeConsole(h, shown) : writeAll(h, encoded(shown, redirectedCodePage()));
}

class HandleSource : public ByteSource {
 public:
  HandleSource(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~HandleSource() override { ::CloseHandle(h_); }
  HANDLE handle() const { return h_; }
  std::size_t read(char* buf, std::size_t size) override {
    DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (::ReadFile(h_, buf, chunk, &got, nullptr)) return got;
    DWORD err = ::GetLastError();
    // The writer is done: it closed its end, or the server of a named
    // pipe disconnected.
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF || err == ERROR_PIPE_NOT_CONNECTED)
      return 0;
    fail(FailureKind::Io, "cannot read", path_, err);
  }
  /// A file on disk opened again through this handle, with a position of
  /// its own at the start.
  std::unique_ptr<ByteSource> fromStart() override {
    if (::GetFileType(h_) != FILE_TYPE_DISK) return nullptr;
    HANDLE again = ::ReOpenFile(h_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                FILE_FLAG_SEQUENTIAL_SCAN);
    if (again == INVALID_HANDLE_VALUE) fail(FailureKind::Io, "cannot read", path_, ::GetLastError());
    return std::make_unique<HandleSource>(again, path_);
  }

 private:
  HANDLE h_;
  std::string path_;
};

/// The new report, written to a file of its own beside the report (at
/// draftName) and moved over the report when it is done; removed when it
/// is let go of before.
class Draft : public DraftFile {
 public:
  /// h is the draft's, open for writing; waitBound: how long putting it in
  /// place waits for a reader who holds the report open.
  Draft(HANDLE h, std::string path, std::chrono::milliseconds waitBound)
      : h_(h), path_(std::move(path)), name_(wide(path_)), draft_(wide(draftName(path_))),
        waitBound_(waitBound) {}
  ~Draft() override {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    if (!placed_) ::DeleteFileW(draft_.c_str());
  }
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;

  void write(std::string_view bytes) override {
    if (!writeAll(h_, bytes)) fail(FailureKind::Io, "cannot write report", path_, ::GetLastError());
  }
  void close() override {
    // On the disk before it takes the report's place: a power loss leaves
    // the old report or the new one whole.
    if (!::FlushFileBuffers(h_)) {
      const DWORD err = ::GetLastError();
      if (err != ERROR_INVALID_FUNCTION)  // a file that cannot be flushed
        fail(FailureKind::Io, "cannot write report", path_, err);
    }
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h)) fail(FailureKind::Io, "cannot close report", path_, ::GetLastError());
  }
  void putInPlace() override {
    // A link at the report's name is replaced, its target left alone. A
    // reader holding the report open is waited for.
    for (Retry retry(waitBound_);;) {
      if (::MoveFileExW(draft_.c_str(), name_.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        placed_ = true;
        return;
      }
      const DWORD err = ::GetLastError();
      if (!(heldElsewhere(err) || (err == ERROR_ACCESS_DENIED && held())) || !retry.pause())
        fail(FailureKind::Io, "cannot replace report", path_, err);
    }
  }
  void removeTarget() override {
    for (Retry retry(waitBound_);;) {
      if (::DeleteFileW(name_.c_str())) return;
      const DWORD err = ::GetLastError();
      // DeleteFile refuses a read-only file, and says no more than that
      // access is denied.
      if (err == ERROR_ACCESS_DENIED && readOnlyFile(::GetFileAttributesW(name_.c_str())))
        throw readOnlyReport(path_);
      if (!heldElsewhere(err) || !retry.pause())
        fail(removeFailureKind(err), "cannot delete report", path_, err);
    }
  }

 private:
  /// Whether the report is open elsewhere shut to deleting, which moving
  /// over it is refused for with access denied.
  bool held() const {
    HANDLE h = ::CreateFileW(name_.c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return false;
    }
    return heldElsewhere(::GetLastError());
  }

  HANDLE h_;
  std::string path_;
  std::wstring name_;
  std::wstring draft_;
  std::chrono::milliseconds waitBound_;
  bool placed_ = false;
};

/// The report directory's lock: the directory opened for adding files and
/// shared with every access but that one, so that another run's opening of
/// it fails with a sharing violation while this handle is open.
class LockedHandle : public FileLock {
 public:
  explicit LockedHandle(HANDLE h) : h_(h) {}
  ~LockedHandle() override { ::CloseHandle(h_); }  // closing lets go

 private:
  HANDLE h_;
};

/// Standard output: a console window with colours, or plain CR LF lines in
/// code page 866 when it is redirected to a file, a pipe or a device.
class WindowsConsole : public Console {
 public:
  WindowsConsole() : out_(::GetStdHandle(STD_OUTPUT_HANDLE)), screen_(isConsole(out_)) {
    if (screen_) {
      const std::optional<std::string> term = environment(L"TERM"),
                                       noColor = environment(L"NO_COLOR");
      style_ = terminalStyle(term ? term->c_str() : nullptr, noColor ? noColor->c_str() : nullptr);
      CONSOLE_SCREEN_BUFFER_INFO info;
      if (::GetConsoleScreenBufferInfo(out_, &info)) original_ = info.wAttributes;
    } else {
      // Lines are written with WriteFile, byte for byte; binary mode keeps
      // the C library from adding CRs should anything go through stdout.
      // (Without a standard output there is no descriptor to change.)
      if (_fileno(stdout) >= 0) _setmode(_fileno(stdout), _O_BINARY);
    }
  }
  void clear() override {
    if (!screen_ || !style_.escapes) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(out_, &info)) {
      ok_ = false;
      return;
    }
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    COORD home{0, 0};
    DWORD done;
    if (!::FillConsoleOutputCharacterW(out_, L' ', cells, home, &done) ||
        !::FillConsoleOutputAttribute(out_, info.wAttributes, cells, home, &done) ||
        !::SetConsoleCursorPosition(out_, home))
      ok_ = false;
  }
  void colour(int c) override {
    if (!screen_ || !style_.colours) return;
    coloured_ = true;
    // The console's 16 colours are the text-mode palette in its own order.
    WORD attr = static_cast<WORD>((original_ & 0xF0) | (c & 0x0F));
    if (!::SetConsoleTextAttribute(out_, attr)) ok_ = false;
  }
  void line(std::string_view text) override {
    if (!ok_) return;
    std::string bytes(text);
    bytes += "\r\n";
    // On the screen the text is shown by character, so the square FEh
    // looks right whatever the console's output code page is.
    ok_ = screen_ ? writeConsole(out_, wide(bytes)) : writeAll(out_, bytes);
  }
  void textLine(std::string_view text) override {
    if (ok_) ok_ = writeText(out_, withoutControls(text));
  }
  bool finish() override {
    if (screen_ && coloured_ && !::SetConsoleTextAttribute(out_, original_)) ok_ = false;
    return ok_;
  }

 private:
  /// An environment variable's value, or nothing when it is unset.
  static std::optional<std::string> environment(const wchar_t* name) {
    DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(name, value.data(), n);
    if (n >= value.size()) return std::nullopt;
    value.resize(n);
    return narrow(value);
  }

  HANDLE out_;
  bool screen_;
  TerminalStyle style_;
  bool coloured_ = false;
  bool ok_ = true;
  WORD original_ = 0x07;
};

/// Whether the last part of path is one of the names that every directory
/// holds as a device: CON, PRN, AUX, NUL, COM1-9 or LPT1-9, in any case,
/// with any extension (nul.txt) and with blanks or a colon after it.
bool isDosDeviceName(std::string_view path) {
  std::string_view name = path.substr(path.find_last_of("\\/") + 1);
  if (name.size() == path.size() && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" ||
      upper == "CONIN$" || upper == "CONOUT$")
    return true;
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

/// Whether part is name, letters in any case (name in capitals).
bool isName(std::wstring_view part, std::wstring_view name) {
  if (part.size() != name.size()) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const wchar_t c = part[i] >= L'a' && part[i] <= L'z' ? part[i] - L'a' + L'A' : part[i];
    if (c != name[i]) return false;
  }
  return true;
}

/// The part of path from at up to the next separator.
std::wstring_view partAt(std::wstring_view path, std::size_t at) {
  if (at >= path.size()) return {};
  path.remove_prefix(at);
  std::size_t end = 0;
  while (end < path.size() && !isSeparator(path[end])) ++end;
  return path.substr(0, end);
}

/// What path names, as far as its spelling tells without the disk: a
/// pipe for \\.\pipe\..., \\?\pipe\... and \\SERVER\pipe\... (with either
/// slash); a device for every other name under \\.\ or \\?\ (CONIN$,
/// PhysicalDrive0, a volume such as \\.\C:) but a path on a drive or a
/// share (\\?\C:\logs\tornado.log, \\?\UNC\SERVER\SHARE\...), whose files
/// the disk tells of. Nothing where the disk is to be asked.
std::optional<FileType> typeBySpelling(std::wstring_view path) {
  if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return std::nullopt;
  const std::wstring_view first = partAt(path, 2);
  if ((first == L"." || first == L"?") && path.size() > 3) {
    const std::wstring_view device = partAt(path, 4);
    if (isName(device, L"PIPE")) return FileType::Pipe;
    const bool drive = device.size() == 2 && device[1] == L':' &&
                       ((device[0] >= L'A' && device[0] <= L'Z') ||
                        (device[0] >= L'a' && device[0] <= L'z'));
    const std::size_t after = 4 + device.size();  // the separator after the device
    if (drive && after + 1 < path.size()) return std::nullopt;
    if (isName(device, L"UNC") && after + 1 < path.size()) {
      const std::size_t server = after + 1;
      if (isName(partAt(path, server + partAt(path, server).size() + 1), L"PIPE"))
        return FileType::Pipe;
      return std::nullopt;
    }
    return FileType::Device;
  }
  // \\SERVER\pipe\NAME: a pipe of another computer.
  if (isName(partAt(path, 2 + first.size() + 1), L"PIPE")) return FileType::Pipe;
  return std::nullopt;
}

/// The path as the system takes it, made whole (\\.\C:\x\..\..\pipe\y
/// as what it comes to); path itself where the system cannot say.
std::wstring fullPath(const std::wstring& path) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  return full;
}

/// What an open handle is.
FileType typeOfHandle(HANDLE h) {
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK: return FileType::Plain;  // directories are refused on opening
    case FILE_TYPE_PIPE: return FileType::Pipe;
    case FILE_TYPE_CHAR: return FileType::Device;
    default: return FileType::Other;
  }
}

class WindowsPlatform : public Platform {
 public:
  WindowsPlatform() {
    // An unattended run must not stop at a "no disk in drive" box.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }
  Date today() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return Date{now.wYear, now.wMonth, now.wDay};
  }
  std::unique_ptr<ByteSource> openRead(const std::string& path) override {
    const std::wstring name = wide(path);
    const auto start = std::chrono::steady_clock::now();
    HANDLE h;
    for (Retry retry(waitBound);;) {
      h = ::CreateFileW(name.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      if (h != INVALID_HANDLE_VALUE) break;
      const DWORD err = ::GetLastError();
      // Open elsewhere with no sharing for readers: a BBS writing its log.
      if (heldElsewhere(err) && whileWaiting)
        whileWaiting(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start));
      if (!heldElsewhere(err) || !retry.pause()) fail(openFailureKind(err), "cannot open", path, err);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ::CloseHandle(h);
      fail(FailureKind::Io, "cannot read", path, ERROR_DIRECTORY);
    }
    return std::make_unique<HandleSource>(h, path);
  }
  std::unique_ptr<ByteSource> openPlain(const std::string& path) override {
    std::unique_ptr<ByteSource> source = openRead(path);
    // Opening a pipe or a device waits for nothing; reading it might.
    const FileType type = typeOfHandle(static_cast<HandleSource&>(*source).handle());
    if (type != FileType::Plain)
      throw Failure(FailureKind::Io,
                    "cannot read " + visiblePath(path) + ": " + describe(type) + ", not a plain file");
    return source;
  }
  void lookAtReport(const std::string& path) override {
    // The attributes of the file itself, not of a link's target.
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD err = ::GetLastError();
      fail(removeFailureKind(err), "cannot replace report", path, err);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      fail(FailureKind::Io, "cannot replace report", path, ERROR_ACCESS_DENIED);
    if (readOnlyFile(attributes)) throw readOnlyReport(path);
  }
  std::unique_ptr<DraftFile> createAside(const std::string& path) override {
    const std::string draftPath = draftName(path);
    const std::wstring draft = wide(draftPath);
    // A draft a killed run left is removed. Anything else there (a link,
    // a junction, a directory) is left alone: the run fails, and writes
    // nothing through it.
    const DWORD found = ::GetFileAttributesW(draft.c_str());
    if (found != INVALID_FILE_ATTRIBUTES) {
      if (found & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        throw Failure(FailureKind::Io,
                      "cannot create report " + visiblePath(path) + ": " +
                          ((found & FILE_ATTRIBUTE_REPARSE_POINT) ? "a symbolic link" : "a directory") +
                          " is at " + visiblePath(draftPath) + ", where the new report is written first; "
                          "remove it");
      if (!::DeleteFileW(draft.c_str())) {
        const DWORD err = ::GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
          throw Failure(FailureKind::Io, "cannot create report " + visiblePath(path) + ": cannot remove " +
                                             visiblePath(draftPath) + ", which stands where the new report is "
                                             "written first: " + reason(err));
      }
    }
    // CREATE_NEW fails for any name that is there; a link or a junction
    // put there is not followed.
    HANDLE h = ::CreateFileW(draft.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(draft.c_str());
        const char* what = attributes == INVALID_FILE_ATTRIBUTES ? "something"
                           : (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? "a symbolic link"
                           : (attributes & FILE_ATTRIBUTE_DIRECTORY)     ? "a directory"
                                                                         : "a plain file";
        throw Failure(FailureKind::Io, "cannot create report " + visiblePath(path) + ": " + what +
                                           " was put at " + visiblePath(draftPath) +
                                           " meanwhile; the report is written only to a new file");
      }
      fail(FailureKind::Io, "cannot create report", path, err);
    }
    return std::make_unique<Draft>(h, path, waitBound);
  }
  std::unique_ptr<FileLock> lockDirectoryOf(const std::string& path) override {
    // The directory held open for adding files, shared with everyone but
    // another opening for adding files: so every other run's opening fails
    // with a sharing violation until this one closes it, while readers,
    // writers and deleters of the files in it and listings of it go on.
    // The file system keeps the shares, a network share's server too.
    const std::wstring dir = directoryOf(wide(path));
    const auto start = std::chrono::steady_clock::now();
    for (Retry retry(waitBound);;) {
      HANDLE h = ::CreateFileW(dir.c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (h != INVALID_HANDLE_VALUE) return std::make_unique<LockedHandle>(h);
      // Missing, no access, or no such sharing here: the run goes on.
      if (::GetLastError() != ERROR_SHARING_VIOLATION) return nullptr;
      if (whileWaiting)
        whileWaiting(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start));
      if (!retry.pause()) throw Failure(FailureKind::Io, "another dvisitor run holds " + visiblePath(path));
    }
  }
  FileType typeOf(const std::string& path) override {
    // Devices and pipes are named under \\.\ or \\?\, and the DOS devices
    // by their names alone, each as given and as the system makes the
    // path whole; a plain file has attributes. None is opened: opening a
    // pipe takes its server, and opening CONIN$ waits for the console.
    const std::wstring name = wide(path);
    if (const std::optional<FileType> type = typeBySpelling(name)) return *type;
    if (const std::optional<FileType> type = typeBySpelling(fullPath(name))) return *type;
    if (isDosDeviceName(path)) return FileType::Device;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileType::Missing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileType::Directory : FileType::Plain;
  }
  std::string currentDirectory() override {
    DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring dir(n, L'\0');
    n = ::GetCurrentDirectoryW(n, dir.data());
    if (n == 0 || n >= dir.size()) return {};
    dir.resize(n);
    return narrow(dir);
  }
  void changeDirectory(const std::string& path) override {
    if (!::SetCurrentDirectoryW(wide(path).c_str()))
      fail(FailureKind::Io, "cannot change to directory", path, ::GetLastError());
  }
  void probeRemove(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD err = ::GetLastError();
      fail(removeFailureKind(err), "cannot delete report", path, err);
    }
    probeTakingNameAway(path, attributes, "cannot delete report");
  }
  void probeReplace(const std::string& path) override {
    // Nothing there: the draft is moved to a new name, which creating it
    // has foreseen.
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    probeTakingNameAway(path, attributes, "cannot replace report");
  }
  void probeCreate(const std::string& path) override {
    // The directory part: up to the last \ or /, a drive's root, or the
    // current directory (of the drive, for "C:name").
    const std::wstring dir = directoryOf(wide(path));
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      fail(FailureKind::Io, "cannot create report", path, ERROR_PATH_NOT_FOUND);
  }
  Console& console() override { return console_; }
  void error(std::string_view message) override {
    const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
    try {
      writeText(h, withoutControls("dvisitor: " + std::string(message)));
    } catch (const std::bad_alloc&) {
      // No room for the line: what it lacked is said all the same.
      writeAll(h, "dvisitor: out of memory\r\n");
    }
  }

 private:
  /// Fails as deleting the file at path (of those attributes) would, or
  /// moving another file over it, with a message that begins with what.
  static void probeTakingNameAway(const std::string& path, DWORD attributes, const char* what) {
    if (readOnlyFile(attributes)) throw readOnlyReport(path);
    // Both refuse a directory and a read-only file.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
      fail(FailureKind::Io, what, path, ERROR_ACCESS_DENIED);
    // Opened for deleting, as DeleteFile opens it, and closed at once.
    HANDLE h = ::CreateFileW(wide(path).c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = ::GetLastError();
      // Held open by a reader, or by a run that writes it: the run waits
      // for it (the lock first, then the reader, each up to waitBound),
      // which a probe cannot foresee the end of.
      if (heldElsewhere(err)) return;
      fail(removeFailureKind(err), what, path, err);
    }
    ::CloseHandle(h);
  }
  WindowsConsole console_;
};

}  // namespace

std::unique_ptr<Platform> systemPlatform() { return std::make_unique<WindowsPlatform>(); }

CommandArguments commandArguments(int argc, char** argv) {
  // main's argv is in the ANSI code page, which may lack characters of the
  // arguments and stands in look-alikes for them ("cafe" for "café"); the
  // wide command line has them all.
  int count = 0;
  LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!args) return {std::vector<std::string>(argv + (argc > 0), argv + argc), {}};
  CommandArguments arguments;
  for (int i = 1; i < count; ++i) {
    bool lacking = false;
    arguments.words.push_back(spelt866(args[i], lacking));
    arguments.unspelt.push_back(lacking);
  }
  ::LocalFree(args);
  return arguments;
}

}  // namespace dvisitor

// Aligned new and delete (the line reader's buffer) on malloc and free:
// the C++ library's own call msvcrt's _aligned_malloc, which the 32-bit
// Windows has only from XP on, and which alone of the program's imports
// would need more than Windows 2000. The other forms of aligned new and
// delete call these two.
void* operator new(std::size_t size, std::align_val_t alignment) {
  const std::size_t align = static_cast<std::size_t>(alignment);  // a power of two
  // Room to move up to the alignment, and for the block's own address
  // just before the address handed out.
  const std::size_t extra = align + sizeof(void*);
  if (size > SIZE_MAX - extra) throw std::bad_alloc();
  for (;;) {
    if (void* block = std::malloc(size + extra)) {
      const std::uintptr_t at =
          (reinterpret_cast<std::uintptr_t>(block) + sizeof(void*) + align - 1) & ~(align - 1);
      reinterpret_cast<void**>(at)[-1] = block;
      return reinterpret_cast<void*>(at);
    }
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* p, std::align_val_t) noexcept {
  if (p) std::free(static_cast<void**>(p)[-1]);
}
