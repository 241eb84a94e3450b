// The saved-document reader on arbitrary text: it must never crash, and whatever it reads
// must write out as a document that reads back complete and the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/save_data.h"
#include "core/save_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SaveLoadData first;
  const SaveDocument::ReadResult result = SaveDocument::Read(text, first);
  // A text that is not a document must leave the tree at its defaults.
  if (!result.parsed && SaveDocument::Write(first) != SaveDocument::Write(SaveLoadData{})) {
    std::abort();
  }
  const std::string written = SaveDocument::Write(first);
  SaveLoadData second;
  if (!SaveDocument::Read(written, second).ok()) std::abort();
  if (SaveDocument::Write(second) != written) std::abort();
  return 0;
}
