// `bubbleride --check-assets`: loads the build list, every scene in it and every object
// template under templates/, and prints one line per problem. Returns the number of
// problems (the process exits 1 when there are any).
#pragma once

#include <cstdio>
#include <filesystem>

int CheckAssets(const std::filesystem::path& assetsRoot, std::FILE* out);
