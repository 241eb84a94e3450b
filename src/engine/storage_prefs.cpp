/*
 * Loads one storage item into the in-memory preferences at construction, and writes the whole set
 * back when Persist is called. What the load finds decides how the session goes on: damaged text
 * is first copied under a name from FreeName, and if that copy is refused, leaveItem_ turns
 * Persist into a plain refusal. KeepAside uses the same name search for text handed in from
 * outside.
 */
#include "engine/storage_prefs.h"

#include "engine/log.h"

namespace eng {

StoragePreferenceStore::StoragePreferenceStore(KeyValueStorage& storage, std::string item)
    : storage_(storage), item_(std::move(item)) {
  std::string text;
  if (!storage_.Read(item_, text)) return;
  PreferenceMap values;
  std::string problem;
  const bool complete = ParsePreferences(text, values, problem);
  // Installed even after a partial parse, so the recovered entries are readable whether or not the
  // copy below succeeds.
  ReplaceValues(std::move(values));
  if (complete) return;
  const std::string aside = FreeName(".corrupt", text);
  if (storage_.Write(aside, text)) {
    log::Error("The saved preferences in " + item_ + " " + problem + "; kept aside as " + aside);
    MarkDirty();  // write what was recovered soon, not only at the next change
    return;
  }
  leaveItem_ = true;
  log::Error("The saved preferences in " + item_ + " " + problem +
             "; the browser refused to store a copy as " + aside +
             ", so they stay where they are and this session does not write over them");
}

std::string StoragePreferenceStore::FreeName(std::string_view suffix, std::string_view text) {
  std::string name = item_ + std::string(suffix);
  std::string held;
  // Finding the same text ends the search too, so loading the same damage twice reuses one name
  // instead of filling the quota.
  for (int n = 1; n < 1000 && storage_.Read(name, held) && held != text; ++n) {
    name = item_ + std::string(suffix) + "." + std::to_string(n);
  }
  return name;
}

bool StoragePreferenceStore::KeepAside(std::string_view text, std::string& where) {
  const std::string name = FreeName(".unreadable", text);
  if (!storage_.Write(name, text)) {
    where = "the browser refused to store " + name;
    return false;
  }
  where = name;
  return true;
}

bool StoragePreferenceStore::Persist(const PreferenceMap& values) {
  if (leaveItem_) return false;  // said once when it was found
  if (storage_.Write(item_, FormatPreferences(values, /*compact=*/true))) {
    if (writeFailing_) log::Info("The preferences are stored again");
    writeFailing_ = false;
    return true;
  }
  // The flag is still false on the first failure of a run, so repeated retries stay quiet until a
  // write succeeds.
  if (!writeFailing_) log::Error("The browser refused to store the preferences; retrying");
  writeFailing_ = true;
  return false;
}

}  // namespace eng
