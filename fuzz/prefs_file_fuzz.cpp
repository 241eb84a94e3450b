// The preference file reader on arbitrary bytes: it must never crash, a rejected file must
// say why, and what it kept must write out as a file that reads back complete and the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::PreferenceMap values;
  std::string problem;
  const bool complete = eng::ParsePreferences(text, values, problem);
  if (complete != problem.empty()) std::abort();

  const std::string written = eng::FormatPreferences(values);
  eng::PreferenceMap again;
  std::string againProblem;
  if (!eng::ParsePreferences(written, again, againProblem)) std::abort();
  if (again != values) std::abort();
  return 0;
}
