#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "output.hpp"
#include "output_platform.hpp"

namespace tavimor::sim_runner {

namespace {

// FormatMessageA returns 0 when it has no text for the code, which leaves the string empty and
// gives, say, "error 12345". The trailing line break and period are cut so that the text fits
// inside a one-line message.
std::string system_message(DWORD error) {
  std::array<char, 512> text{};
  const DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text.data(), static_cast<DWORD>(text.size()), nullptr);
  std::string message(text.data(), length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

// The named temporaries that an interrupt must remove, as whole paths in
// fixed buffers: the handler may only make calls that need no allocation.
struct PendingTemporary {
  std::atomic<bool> taken = false;
  std::array<char, MAX_PATH + 1> path{};
};
std::array<PendingTemporary, 8> pending;

extern "C" void remove_pending_and_reraise(int signal_number) {
  for (const PendingTemporary& temporary : pending) {
    if (temporary.taken) ::DeleteFileA(temporary.path.data());
  }
  // With the default action back in place, raising the signal again ends the process as it would
  // have ended without this handler.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void remove_pending_on_interrupts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : {SIGINT, SIGTERM, SIGBREAK}) {
    // signal() tells the previous action only by replacing it, so the handler goes in first and an
    // ignored signal is then set back to ignored.
    const auto previous = std::signal(signal_number, remove_pending_and_reraise);
    if (previous == SIG_IGN) std::signal(signal_number, SIG_IGN);
  }
}

// Gives the slot, or -1 when no slot is free or the path and its NUL do not fit the buffer; the
// temporary is then removed by discard() alone.
int remember_pending(const std::string& path) {
  for (std::size_t slot = 0; slot < pending.size(); ++slot) {
    if (pending[slot].taken || path.size() >= pending[slot].path.size()) continue;
    std::memcpy(pending[slot].path.data(), path.c_str(), path.size() + 1);
    // Set last, so that the handler skips the slot while the path is still being copied.
    pending[slot].taken = true;
    return static_cast<int>(slot);
  }
  return -1;
}

void forget_pending(int slot) {
  if (slot >= 0) pending[static_cast<std::size_t>(slot)].taken = false;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The folder keeps its separator: "C:\run.csv" gives "C:\" and "run.csv", since a bare "C:" would
// mean the drive's current folder.
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return {".", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::string joined(const std::string& folder, const std::string& name) {
  return !folder.empty() && is_separator(folder.back()) ? folder + name : folder + "\\" + name;
}

std::optional<std::string> absolute(const std::string& path) {
  std::array<char, MAX_PATH + 1> full{};
  if (::_fullpath(full.data(), path.c_str(), full.size()) == nullptr) return std::nullopt;
  return std::string(full.data());
}

// A file's volume and index, which its links and spellings share.
std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || ::GetFileInformationByHandle(handle, &information) == 0) {
    return std::nullopt;
  }
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) |
                          information.nFileIndexLow,
                      {}};
}

std::optional<FileIdentity> identity_of_existing(const std::string& path) {
  // Access 0 is enough to query the file's index, full sharing avoids conflicts with handles open
  // elsewhere, and backup semantics let a directory be opened too.
  const HANDLE handle =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  auto identity = identity_of_handle(handle);
  ::CloseHandle(handle);
  return identity;
}

}  // namespace

std::uint64_t output_platform::random_bits() {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  // The counter moves on between attempts, and the process id, mixed in from bit 40 up, helps to
  // keep apart processes that read the same count.
  return static_cast<std::uint64_t>(counter.QuadPart) ^
         (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40U);
}

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) == -1) {
      // Going upwards, the lower descriptors are already open, so the new one normally gets the
      // number fd itself; otherwise it is duplicated onto fd and closed.
      const int opened = ::_open("NUL", fd == 2 ? _O_WRONLY : _O_RDONLY);
      if (opened != fd && opened != -1) {
        ::_dup2(opened, fd);
        ::_close(opened);
      }
    }
    // Text mode would write every "\n" as "\r\n".
    ::_setmode(fd, _O_BINARY);
  }
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  if (auto identity = identity_of_existing(path)) return identity;
  const auto located = locate_output(path);
  if (const auto* target = std::get_if<OutputTarget>(&located)) return target->identity;
  return std::nullopt;
}

// A closed descriptor yields -1, the value of INVALID_HANDLE_VALUE, which identity_of_handle turns
// into no identity.
std::optional<FileIdentity> identity_of_descriptor(int fd) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime hands its handles out as integers.
  return identity_of_handle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

std::variant<OutputTarget, std::string> locate_output(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD error = ::GetLastError();
    // Only a missing last component counts as a new file; a missing folder reports
    // ERROR_PATH_NOT_FOUND and is refused here.
    if (error != ERROR_FILE_NOT_FOUND) return system_message(error);
  }
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::string("it is a directory");
  OutputTarget target;
  target.path = path;
  const auto full = absolute(path);
  if (!full) return std::string(std::strerror(errno));
  if (exists) {
    const auto identity = identity_of_existing(*full);
    if (!identity) return system_message(::GetLastError());
    target.identity = *identity;
  }
  const auto [folder, name] = split_path(*full);
  // The path ended in a separator, so it can only mean a folder.
  if (name.empty()) return std::string(std::strerror(EISDIR));
  const DWORD folder_attributes = ::GetFileAttributesA(folder.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES) return system_message(::GetLastError());
  if ((folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return std::string(std::strerror(ENOTDIR));
  target.folder = folder;
  target.name = name;
  // Built from the absolute path, so "a.csv" and ".\a.csv" compare equal before either exists.
  if (!exists) target.identity.new_path = joined(target.folder, name);
  return target;
}

std::optional<std::string> ReplacedFile::open(const OutputTarget& target) {
  discard();
  target_ = target;
  remove_pending_on_interrupts();
  // _O_EXCL makes a taken name fail with EEXIST, which take_fresh_name answers with another name.
  // The temporary is named from the start here, so complete() has no naming to do.
  if (auto problem = take_fresh_name([&](const std::string& name) {
        fd_ = ::_open(joined(target.folder, name).c_str(),
                      _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
        return fd_ >= 0;
      })) {
    return problem;
  }
  slot_ = remember_pending(joined(target.folder, temporary_));
  return std::nullopt;
}

std::optional<std::string> ReplacedFile::complete() {
  if (::_commit(fd_) != 0) {
    const int error = errno;
    return write_failure(temporary_shown(), error);
  }
  const int closed = ::_close(fd_);
  const int error_of_close = errno;
  // Reset even when closing failed, so that discard() does not close the descriptor a second time;
  // the temporary keeps its name and is still deleted.
  fd_ = -1;
  if (closed != 0) return write_failure(temporary_shown(), error_of_close);
  return std::nullopt;
}

// Unlike rename(), which refuses an existing target; write-through returns
// only once the move is on the disk.
std::optional<std::string> ReplacedFile::replace() {
  // complete() must have closed the file first: a descriptor from _open does not share delete
  // access, so the move would fail while it is open.
  if (::MoveFileExA(joined(target_.folder, temporary_).c_str(),
                    joined(target_.folder, target_.name).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return "cannot rename " + temporary_shown() + " to '" + target_.path +
           "': " + system_message(::GetLastError());
  }
  // Reached only after the move succeeded; on failure the slot and name stay, so that the
  // temporary can still be removed.
  forget_pending(slot_);
  slot_ = -1;
  temporary_.clear();
  return std::nullopt;
}

std::string ReplacedFile::temporary_shown() const {
  if (temporary_.empty()) return "the new '" + target_.path + "'";
  return "'" + joined(target_.folder, temporary_) + "'";
}

void ReplacedFile::discard() {
  // Closed before the deletion, which Windows refuses while this descriptor is open. The slot is
  // released after it, so an interrupt in between still finds the path. Each member returns to its
  // empty state, which makes a repeated call harmless, as when open() and later the destructor
  // both come here.
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::DeleteFileA(joined(target_.folder, temporary_).c_str());
  temporary_.clear();
  forget_pending(slot_);
  slot_ = -1;
}

}  // namespace tavimor::sim_runner
