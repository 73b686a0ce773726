#include "output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

namespace tavimor::sim_runner {

namespace {

// The temporary that a fatal signal must remove: a fixed buffer, since the
// handler may only make async-signal-safe calls.
char pending_temporary[4096] = {};

extern "C" void remove_pending_and_reraise(int signal_number) {
  if (pending_temporary[0] != '\0') ::unlink(pending_temporary);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// A signal that the caller chose to ignore stays ignored.
void remove_pending_on_fatal_signals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction handler {};
    handler.sa_handler = remove_pending_and_reraise;
    sigemptyset(&handler.sa_mask);
    ::sigaction(signal_number, &handler, nullptr);
  }
}

// False when the name is too long for the handler to hold.
bool remember_pending(const std::string& temporary) {
  if (temporary.size() >= sizeof pending_temporary) return false;
  std::memcpy(pending_temporary, temporary.c_str(), temporary.size() + 1);
  return true;
}

void forget_pending() { pending_temporary[0] = '\0'; }

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void open_standard_descriptors() {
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

int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

ReplacedFile::~ReplacedFile() { discard(); }

int ReplacedFile::open(const std::string& path) {
  discard();
  path_ = path;
  temporary_ = path + ".tmp-" + std::to_string(::getpid());
  if (!remember_pending(temporary_)) return ENAMETOOLONG;
  remove_pending_on_fatal_signals();
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int error = errno;
    forget_pending();
    return error;
  }
  return 0;
}

int ReplacedFile::commit(std::string_view text) {
  int error = write_all(fd_, text);
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::rename(temporary_.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) {
    discard();
    return error;
  }
  forget_pending();
  temporary_.clear();
  // The rename itself survives a crash only once the folder is synced.
  const int folder = ::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

void ReplacedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  forget_pending();
}

}  // namespace tavimor::sim_runner
