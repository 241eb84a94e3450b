// The system calls through which the desktop preference store reaches the disk, one virtual
// per call, so that a test can make any one of them fail the way a disk does (EIO, ENOSPC,
// EINTR, EMFILE) while the others reach the real file system.
//
// Each call has the meaning, return value and errno of the POSIX call of the same name.
#pragma once

#include <sys/types.h>

namespace eng {

class FileCalls {
 public:
  // The calls of the operating system; what every store uses unless told otherwise.
  static FileCalls& System();

  virtual ~FileCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Flock(int fd, int operation);
};

}  // namespace eng
