/*
 * Copies the current framebuffer into memory as tightly packed RGBA, turns the rows over, makes
 * every pixel opaque and encodes the result as a PNG, leaving the error text untouched on success.
 */
#include "frontend/screenshot.h"

#include <cstring>
#include <vector>

#include "render/gl.h"

// A third-party single-file library: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

bool WriteScreenshot(const std::filesystem::path& file, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "nothing to capture: the framebuffer is empty";
    return false;
  }
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> pixels(row * static_cast<size_t>(height));
  // Rows must follow each other without padding to fit the buffer: at an alignment of 8, a width
  // of 3 would take 16 bytes a row, not 12. The setting stays in the context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < height; ++y) {
    // With a height of 3, output row 0 comes from row 2, row 1 stays and row 2 comes from row 0.
    std::memcpy(&flipped[static_cast<size_t>(y) * row],
                &pixels[static_cast<size_t>(height - 1 - y) * row], row);
  }
  // The framebuffer's alpha is whatever blending left there; a screenshot is opaque.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (!stbi_write_png(file.string().c_str(), width, height, 4, flipped.data(),
                      static_cast<int>(row))) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}
