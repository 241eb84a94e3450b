#include "app/app_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What ParseAppOptions says on its error stream for `args`, and whether it accepted them.
bool Parse(std::vector<std::string> args, std::string& said) {
  args.insert(args.begin(), "bubbleride");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::FILE* err = std::tmpfile();
  AppOptions options;
  const bool ok = ParseAppOptions(static_cast<int>(argv.size()), argv.data(), options, err);
  std::rewind(err);
  said.clear();
  for (int ch; (ch = std::fgetc(err)) != EOF;) said += static_cast<char>(ch);
  std::fclose(err);
  return ok;
}

// A command line that could only play a session that saves nothing, or that names something
// that is not there, is refused with one line that says what is wrong.
TEST(AppOptions, BadFoldersAndNumbersAreRefusedWithALineThatSaysWhy) {
  std::string pattern = (fs::path(testing::TempDir()) / "bubbleride-options-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const std::string file = (root / "a-file").string();
  std::ofstream(file) << "x";
  struct Case {
    std::vector<std::string> args;
    std::string said;  // part of the first line; empty: accepted
  };
  const Case cases[] = {
      {{"--data-dir", file}, "is a file, not a folder"},
      {{"--data-dir", file + "/data"}, "cannot be made: " + file + " is a file"},
      {{"--data-dir", ""}, "--data-dir wants a path, not an empty text"},
      {{"--data-dir", "--headless"}, "--data-dir wants a path, not the option '--headless'"},
      {{"--assets", (root / "nonexistent").string()}, "there is no such folder"},
      {{"--screenshot", "--frames"}, "not the option '--frames'"},
      {{"--level", "100001"}, "--level wants a saved level index from 0 to 100000"},
      {{"--level", "-1"}, "from 0 to 100000"},
      {{"--frames", "0"}, "--frames wants a whole number from 1 to 100000000"},
      {{"--rounds", "x"}, "--rounds wants a whole number from 1 to 100000"},
      {{"--data-dir", (root / "new" / "data").string(), "--level", "100000"}, ""},
      {{"--data-dir", root.string(), "--assets", root.string()}, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += "'" + a + "' ";
    SCOPED_TRACE(line);
    std::string said;
    const bool ok = Parse(c.args, said);
    EXPECT_EQ(ok, c.said.empty()) << said;
    if (!c.said.empty()) {
      EXPECT_NE(said.substr(0, said.find('\n')).find(c.said), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
