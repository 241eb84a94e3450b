// The real file calls with faults on demand: a test makes chosen calls fail with the errno a
// failing disk gives (EIO, ENOSPC, EINTR, EMFILE), counts the calls made, and may watch
// each call before it is made.
#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/file_calls.h"

namespace eng_test {

class FaultyFileCalls : public eng::FileCalls {
 public:
  enum class Call { Open, Read, Write, Fsync, Close, Rename, Flock };
  static constexpr int kCalls = 7;

  // The next `times` calls of `call` fail with `err` (`times` < 0: every call until Clear).
  // For Open and Rename only calls whose path holds `pathPart` count.
  void Fail(Call call, int err, int times = -1, std::string pathPart = "") {
    faults_.push_back({call, err, times, std::move(pathPart)});
  }
  void Clear() { faults_.clear(); }
  int Count(Call call) const { return counts_[static_cast<int>(call)]; }
  // Runs before every call, with the path for Open and Rename (the source for Rename).
  std::function<void(Call, const char* path)> watch;

  int Open(const char* path, int flags, mode_t mode) override {
    if (Faulted(Call::Open, path)) return -1;
    return eng::FileCalls::Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    if (Faulted(Call::Read, nullptr)) return -1;
    return eng::FileCalls::Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (Faulted(Call::Write, nullptr)) return -1;
    return eng::FileCalls::Write(fd, data, size);
  }
  int Fsync(int fd) override {
    if (Faulted(Call::Fsync, nullptr)) return -1;
    return eng::FileCalls::Fsync(fd);
  }
  int Close(int fd) override {
    if (Faulted(Call::Close, nullptr)) {
      eng::FileCalls::Close(fd);  // a failed close still frees the descriptor
      return -1;
    }
    return eng::FileCalls::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    if (Faulted(Call::Rename, from)) return -1;
    return eng::FileCalls::Rename(from, to);
  }
  int Flock(int fd, int operation) override {
    if (Faulted(Call::Flock, nullptr)) return -1;
    return eng::FileCalls::Flock(fd, operation);
  }

 private:
  struct Fault {
    Call call;
    int err;
    int times;
    std::string pathPart;
  };

  bool Faulted(Call call, const char* path) {
    ++counts_[static_cast<int>(call)];
    if (watch) watch(call, path);
    for (Fault& f : faults_) {
      if (f.call != call || f.times == 0) continue;
      if (!f.pathPart.empty() && (!path || !std::strstr(path, f.pathPart.c_str()))) continue;
      if (f.times > 0) --f.times;
      errno = f.err;
      return true;
    }
    return false;
  }

  std::vector<Fault> faults_;
  int counts_[kCalls] = {};
};

}  // namespace eng_test
