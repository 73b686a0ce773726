#pragma once
// The runner's output under faults: a closed standard descriptor, a full disk,
// a reader that went away, a run interrupted while its files are being
// written, two outputs that are one file, a path that names a device. The
// platform's calls are in output_posix.cpp and output_windows.cpp.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavimor::sim_runner {

// Reopens a closed descriptor 0, 1 or 2 on /dev/null before anything else opens
// a file, so no file ever takes the place of standard output. A closed standard
// output is reopened read-only: writing to it then fails, and the failure is
// reported like any other, instead of output vanishing. Writes then fail
// instead of ending the process where a file size limit stops them, and go
// out byte for byte where the platform would translate newlines.
void open_standard_descriptors();

// Writes all of text, retrying interrupted and partial writes; 0 or the errno.
int write_all(int fd, std::string_view text);

// "writing to WHAT failed: REASON"
[[nodiscard]] std::string write_failure(std::string_view what, int error);

// A file as links and spellings do not disguise it: an existing one by device
// and inode, one not yet there by its canonical folder and name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string new_path;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Nothing when the path cannot name a file (its folder is missing, say).
[[nodiscard]] std::optional<FileIdentity> identity_of(const std::string& path);
[[nodiscard]] std::optional<FileIdentity> identity_of_descriptor(int fd);

// The file an output replaces, found before anything is written: a symbolic
// link is followed to the file it names.
struct OutputTarget {
  std::string path;    // as given
  std::string folder;  // canonical
  std::string name;
  FileIdentity identity;
  std::optional<unsigned> mode;  // the permissions of the file replaced
};

// Refuses, with the reason, a path that names anything but a regular file or
// nothing in an existing folder.
[[nodiscard]] std::variant<OutputTarget, std::string> locate_output(const std::string& path);

// A file that is replaced only when its new contents are complete: they go to
// a temporary file in the target's folder (unnamed where the file system
// allows, so that even SIGKILL leaves nothing behind), which complete() syncs
// and names and replace() renames over the target. Until then the old file
// stays as it was; the temporary is removed when the object is destroyed
// before replace() and when the process is ended by SIGINT, SIGTERM, SIGHUP or
// SIGPIPE. Failures come back as messages naming the file that failed.
class ReplacedFile {
 public:
  ReplacedFile() = default;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile();

  [[nodiscard]] std::optional<std::string> open(const OutputTarget& target);
  [[nodiscard]] std::optional<std::string> write(std::string_view text);
  [[nodiscard]] std::optional<std::string> complete();
  [[nodiscard]] std::optional<std::string> replace();

 private:
  [[nodiscard]] std::string temporary_shown() const;
  [[nodiscard]] std::optional<std::string> name_temporary();
  // Gives the temporary fresh names until claim(name) takes one, trying again
  // while the name is taken (EEXIST); else the message, the name cleared.
  [[nodiscard]] std::optional<std::string> take_fresh_name(
      const std::function<bool(const std::string&)>& claim);
  void discard();

  OutputTarget target_;
  std::string temporary_;  // its name in the folder; empty while it has none
  int folder_ = -1;
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler finds the temporary's name
};

}  // namespace tavimor::sim_runner
