// A test's own folder under the test run's temporary folder, made empty and removed with
// everything in it at the end (forked children leave by _exit, so only the parent removes),
// and reading a file back whole.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

class TempFolder {
 public:
  // Makes "bubbleride-NAME-XXXXXX"; `made()` says whether that worked.
  explicit TempFolder(const std::string& name) {
    std::string pattern =
        (std::filesystem::path(testing::TempDir()) / ("bubbleride-" + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // A test may have taken away the folder's own permissions to make writes fail.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file's whole content, or empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fixture whose every test gets a fresh TempFolder in `dir_`; a fixture names it:
//   class Prefs : public TempFolderTest { protected: Prefs() : TempFolderTest("prefs") {} };
class TempFolderTest : public testing::Test {
 protected:
  explicit TempFolderTest(const std::string& name) : folder_(name) {}
  void SetUp() override { ASSERT_TRUE(folder_.made()) << "could not make a temporary folder"; }

  TempFolder folder_;
  const std::filesystem::path& dir_ = folder_.path();
};
