// A preference store kept as one item of a key-value storage: the browser's localStorage.
//
// Every key sits in one JSON object under the item (FormatPreferences, on one line), so a
// write is one item and can never be half done. An item that does not read whole
// (ParsePreferences) is copied to `<item>.corrupt` (or a numbered name when that holds other
// text) with an error logged, and whatever could be read is kept and written back soon. When
// the storage refuses the copy (its quota is full), the damaged item stays where it is and
// this store never writes over it, so nothing of it is lost; the error says so. A refused
// write logs one error for a run of failures and the schedule retries; the game goes on.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/prefs.h"

namespace eng {

// Items of text under names, as the browser keeps them.
class KeyValueStorage {
 public:
  virtual ~KeyValueStorage() = default;
  // True with the item's text; false when there is none or the storage is out of reach.
  virtual bool Read(std::string_view key, std::string& text) = 0;
  // True when the item was stored; false when the storage refused it (quota, private mode).
  virtual bool Write(std::string_view key, std::string_view text) = 0;
};

class StoragePreferenceStore : public BufferedPreferenceStore {
 public:
  // Reads `item` once; later reads come from memory.
  StoragePreferenceStore(KeyValueStorage& storage, std::string item);

  const std::string& Item() const { return item_; }
  // The item is damaged and could not be copied: this store never writes over it.
  bool LeavesItemAlone() const { return leaveItem_; }

  // Stores `text` as `<item>.unreadable` (or `.unreadable.N` when that holds other text).
  bool KeepAside(std::string_view text, std::string& where) override;

 protected:
  bool Persist(const PreferenceMap& values) override;

 private:
  // The first of `<item><suffix>`, `<item><suffix>.1`, ... that is free or holds `text`.
  std::string FreeName(std::string_view suffix, std::string_view text);

  KeyValueStorage& storage_;
  std::string item_;
  bool leaveItem_ = false;
  bool writeFailing_ = false;  // the last write failed and was logged
};

}  // namespace eng
