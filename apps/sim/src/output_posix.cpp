#include "output.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "output_platform.hpp"

namespace tavimor::sim_runner {

namespace {

using output_platform::TEMPORARY_NAME_BYTES;

// The named temporaries that a fatal signal must remove, as the folder's
// descriptor and the name in it: fixed buffers, since the handler may only
// make async-signal-safe calls. A slot is taken while its folder is set.
struct PendingTemporary {
  volatile std::sig_atomic_t folder = -1;
  std::array<char, TEMPORARY_NAME_BYTES + 1> name{};
};
std::array<PendingTemporary, 8> pending;

constexpr std::array<int, 4> FATAL_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Holds the fatal signals back while a temporary takes its name and the
// handler learns it: one arriving between the two would end the run with the
// name left behind. Held back, it arrives once the handler can remove it.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld() {
    sigset_t fatal{};
    sigemptyset(&fatal);
    for (const int signal_number : FATAL_SIGNALS) sigaddset(&fatal, signal_number);
    ::sigprocmask(SIG_BLOCK, &fatal, &before_);
  }
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;
  ~FatalSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_{};
};

extern "C" void remove_pending_and_reraise(int signal_number) {
  for (const PendingTemporary& temporary : pending) {
    if (temporary.folder >= 0) ::unlinkat(temporary.folder, temporary.name.data(), 0);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  // Blocked until now; unblocked, the signal ends the process, unless this is
  // the first process of a PID namespace, which default actions never end.
  sigset_t own{};
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
  ::_exit(128 + signal_number);
}

// A signal that the caller chose to ignore stays ignored.
void remove_pending_on_fatal_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : FATAL_SIGNALS) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction handler {};
    handler.sa_handler = remove_pending_and_reraise;
    sigemptyset(&handler.sa_mask);
    ::sigaction(signal_number, &handler, nullptr);
  }
}

// The slot that now holds the name, or -1 when none is free (the temporary is
// then only removed by the destructor).
int remember_pending(int folder, const std::string& name) {
  for (std::size_t slot = 0; slot < pending.size(); ++slot) {
    if (pending[slot].folder >= 0 || name.size() >= pending[slot].name.size()) continue;
    std::memcpy(pending[slot].name.data(), name.c_str(), name.size() + 1);
    // The handler must not see the folder before the whole name.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending[slot].folder = folder;
    return static_cast<int>(slot);
  }
  return -1;
}

void forget_pending(int slot) {
  if (slot >= 0) pending[static_cast<std::size_t>(slot)].folder = -1;
}

std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::optional<std::string> canonical(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string text = real;
  std::free(real);
  return text;
}

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file can only be given a name through /proc, which a container
// may lack or hide.
bool reachable_through_proc(int fd) {
  struct stat opened {};
  struct stat reached {};
  return ::fstat(fd, &opened) == 0 && ::stat(proc_path(fd).c_str(), &reached) == 0 &&
         opened.st_dev == reached.st_dev && opened.st_ino == reached.st_ino;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

std::uint64_t output_platform::random_bits() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 30U) ^
           (static_cast<std::uint64_t>(::getpid()) << 40U);
  }
  return bits;
}

void open_standard_descriptors() {
  // A limit on file sizes then fails a write, reported like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so this takes the number fd.
    const int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    if (opened != fd && opened != -1) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return FileIdentity{status.st_dev, status.st_ino, {}};
  const auto located = locate_output(path);
  if (const auto* target = std::get_if<OutputTarget>(&located)) return target->identity;
  return std::nullopt;
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino, {}};
}

std::variant<OutputTarget, std::string> locate_output(const std::string& path) {
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return std::string(std::strerror(errno));
  if (exists && !S_ISREG(status.st_mode)) return std::string("it is ") + kind_of(status.st_mode);
  if (!exists && ::lstat(path.c_str(), &status) == 0) {
    return std::string("it is a symbolic link to nothing");
  }
  OutputTarget target;
  target.path = path;
  std::string leads_to = path;
  if (exists) {
    const auto real = canonical(path);
    if (!real) return std::string(std::strerror(errno));
    leads_to = *real;
    target.identity = {status.st_dev, status.st_ino, {}};
    target.mode = status.st_mode & 0777U;
  }
  const auto [folder, name] = split_path(leads_to);
  if (name.empty()) return std::string(std::strerror(EISDIR));
  const auto real_folder = canonical(folder);
  if (!real_folder) return std::string(std::strerror(errno));
  target.folder = *real_folder;
  target.name = name;
  if (!exists) target.identity.new_path = joined(target.folder, name);
  return target;
}

std::optional<std::string> ReplacedFile::open(const OutputTarget& target) {
  discard();
  target_ = target;
  remove_pending_on_fatal_signals();
  folder_ = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    const int error = errno;
    return "cannot write '" + target.path + "': " + std::strerror(error);
  }
  const mode_t mode = target.mode.value_or(0666U);
  fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ >= 0 && !reachable_through_proc(fd_)) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    const FatalSignalsHeld held;
    if (auto problem = take_fresh_name([&](const std::string& name) {
          fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
          return fd_ >= 0;
        })) {
      return problem;
    }
    slot_ = remember_pending(folder_, temporary_);
  }
  // The umask must not loosen or tighten what the replaced file allowed.
  if (target.mode && ::fchmod(fd_, *target.mode) != 0) {
    const int error = errno;
    return "cannot set the mode of " + temporary_shown() + ": " + std::strerror(error);
  }
  return std::nullopt;
}

std::optional<std::string> ReplacedFile::complete() {
  if (::fsync(fd_) != 0) {
    const int error = errno;
    return write_failure(temporary_shown(), error);
  }
  if (temporary_.empty()) {
    if (auto problem = name_temporary()) return problem;
  }
  const int closed = ::close(fd_);
  const int error_of_close = errno;
  fd_ = -1;
  if (closed != 0) return write_failure(temporary_shown(), error_of_close);
  return std::nullopt;
}

std::optional<std::string> ReplacedFile::replace() {
  if (::renameat(folder_, temporary_.c_str(), folder_, target_.name.c_str()) != 0) {
    const int error = errno;
    return "cannot rename " + temporary_shown() + " to '" + target_.path +
           "': " + std::strerror(error);
  }
  forget_pending(slot_);
  slot_ = -1;
  temporary_.clear();
  // The rename itself survives a crash only once the folder is synced.
  ::fsync(folder_);
  return std::nullopt;
}

std::string ReplacedFile::temporary_shown() const {
  if (temporary_.empty()) return "the new '" + target_.path + "'";
  std::string shown = "'";
  shown.append(joined(target_.folder, temporary_)).append("'");
  return shown;
}

// Links can only add a name, so the unnamed file gets a fresh one beside the
// target, which the rename then moves over it.
std::optional<std::string> ReplacedFile::name_temporary() {
  const std::string self = proc_path(fd_);
  const FatalSignalsHeld held;
  if (auto problem = take_fresh_name([&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
      })) {
    return problem;
  }
  slot_ = remember_pending(folder_, temporary_);
  return std::nullopt;
}

void ReplacedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  forget_pending(slot_);
  slot_ = -1;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

}  // namespace tavimor::sim_runner
