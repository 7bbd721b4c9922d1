// Atomic save of the document on POSIX file systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "../savefile.h"

namespace drevmoor {

bool saveFile(const std::string& path, std::string_view bytes) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A second launcher writing the same temporary file would mix two writes; and
  // once another one has renamed it, this descriptor is the saved copy itself.
  struct stat mine {}, named {};
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::stat(tmp.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
            mine.st_ino == named.st_ino && ::ftruncate(fd, 0) == 0;
  for (size_t at = 0; ok && at < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) ok = false;
    else at += static_cast<size_t>(n);
  }
  // Flushed first, so that the rename never exposes a file whose data is not on disk.
  ok = ok && ::fsync(fd) == 0 && std::rename(tmp.c_str(), path.c_str()) == 0;
  ::close(fd);
  return ok;
}

void removeStaleTemporary(const std::string& path) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // A writer holds the lock for as long as it writes; the name is checked to
  // still be this file, so that a copy renamed meanwhile is never removed.
  struct stat mine {}, named {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && ::stat(tmp.c_str(), &named) == 0 &&
      mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
    ::unlink(tmp.c_str());
  ::close(fd);
}

}  // namespace drevmoor
