// The desktop window really draws the game: the shipped build opens its window on a virtual
// display, renders the first level and writes the last frame as a PNG, which must be the
// window's size and show a picture rather than one flat colour (a renderer that draws
// nothing, or draws everything black, still clears the screen).
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

bool HaveVirtualDisplay() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(WindowScreenshot, FirstLevelIsDrawnAtWindowSize) {
  if (!HaveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("bubbleride-window-test-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path png = dir / "frame.png";
  // The GL driver keeps start-up allocations past exit, which the leak check would report.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24' " +
      std::string(BR_BINARY) + " --data-dir " + (dir / "data").string() +
      " --frames 40 --screenshot " + png.string() + " > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "out.txt");

  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(width, 540);
  EXPECT_EQ(height, 960);
  std::set<int> colours;
  for (int i = 0; i < width * height; i += 7) {
    const unsigned char* p = pixels + 3 * i;
    colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
  }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 40u) << "the frame is (nearly) one flat colour";
}

}  // namespace
