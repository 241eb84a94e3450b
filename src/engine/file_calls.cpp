/*
 * Passes each call straight to the operating system and hands back its result untouched, so short
 * reads, short writes and EINTR are left to the caller.
 */
#include "engine/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace eng {

// Made on the first call, then shared; it holds no data of its own.
FileCalls& FileCalls::System() {
  static FileCalls system;
  return system;
}

int FileCalls::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t FileCalls::Read(int fd, void* buffer, size_t size) {
  return ::read(fd, buffer, size);
}
ssize_t FileCalls::Write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
int FileCalls::Fsync(int fd) {
  return ::fsync(fd);
}
int FileCalls::Close(int fd) {
  return ::close(fd);
}
int FileCalls::Rename(const char* from, const char* to) {
  return std::rename(from, to);
}
int FileCalls::Flock(int fd, int operation) {
  return ::flock(fd, operation);
}

}  // namespace eng
