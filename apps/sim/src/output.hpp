#pragma once
// The runner's output under faults: a closed standard descriptor, a full disk,
// a reader that went away, a run interrupted while the dump is being written.

#include <string>
#include <string_view>

namespace tavimor::sim_runner {

// Reopens a closed descriptor 0, 1 or 2 on /dev/null before anything else opens
// a file, so no file ever takes the place of standard output. A closed standard
// output is reopened read-only: writing to it then fails, and the failure is
// reported like any other, instead of output vanishing.
void open_standard_descriptors();

// Writes all of text, retrying interrupted and partial writes; 0 or the errno.
int write_all(int fd, std::string_view text);

// A file that is replaced only when its new contents are complete: the text
// goes to a temporary file in the same folder, which is synced and renamed over
// the target by commit(). Until then the old file stays as it was; the
// temporary is removed when the object is destroyed without commit() and when
// the process is ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE.
class ReplacedFile {
 public:
  ReplacedFile() = default;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile();

  // Creates the temporary; 0 or the errno.
  int open(const std::string& path);
  // Writes, syncs and renames into place; 0 or the errno.
  int commit(std::string_view text);

 private:
  void discard();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace tavimor::sim_runner
