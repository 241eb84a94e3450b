// Writes what the current GL framebuffer shows as a PNG file.
#pragma once

#include <filesystem>
#include <string>

// Reads `width` x `height` pixels of the framebuffer being drawn (call before swapping) and
// writes them top row first, as viewers expect (GL reads rows bottom-up). False with `error`
// set when the file cannot be written.
bool WriteScreenshot(const std::filesystem::path& file, int width, int height, std::string& error);
