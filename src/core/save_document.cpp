/*
 * Turns the saved tree into compact JSON text and reads such text back into a tree. Writing
 * appends straight to a string through the Append overloads and Member, while reading parses the
 * whole text first and then walks it with Reader. Both directions spell out the member names by
 * hand, so a member added to the tree needs a line in Write and one in Read under the same name.
 * Reader puts its complaints into the ReadResult that Read returns and goes on with the next
 * member.
 */
#include "core/save_document.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/json_text.h"

namespace SaveDocument {
namespace {

void Append(std::string& out, int v) {
  // Into a fixed buffer: a save in the middle of a battle takes nothing from the heap.
  char digits[16];
  // to_chars writes no terminating zero, so `end` marks where the text stops. With a 32-bit int
  // the longest text, -2147483648, takes 11 of the 16 characters.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  (void)ec;  // an int always fits
  out.append(digits, end);
}
void Append(std::string& out, bool v) {
  out += v ? "true" : "false";
}
void Append(std::string& out, const std::vector<int>& v) {
  out += '[';
  for (size_t i = 0; i < v.size(); ++i) {
    // The comma goes before every item but the first: {3, 5} gives [3,5] and an empty list gives
    // [].
    if (i) out += ',';
    Append(out, v[i]);
  }
  out += ']';
}

// Appends one member with its "Value" wrapper: Coins at 7, not first, gives ,"Coins":{"Value":7}.
// The name is written without escaping, so it must need none. `first` must be true for the opening
// member of each record and false for the others, or the commas break the JSON.
template <class T>
void Member(std::string& out, const char* name, const StoredValue<T>& value, bool first) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":{\"Value\":";
  Append(out, value.Value());
  out += '}';
}

const char* TypeName(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a flag";
  // Tested before the general number cases, so those below see floating-point numbers only.
  if (j.is_number_integer()) return "an integer";
  if (j.is_number() && !std::isfinite(j.get<double>())) return "a number out of range";
  if (j.is_number()) return "a number with a fraction";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array";
  return "an object";
}

class Reader {
 public:
  // Keeps a reference, so the result must outlive the reader.
  explicit Reader(ReadResult& result) : result_(result) {}

  // The record member `name` of `parent`, if present and an object.
  const nlohmann::json* Record(const nlohmann::json& parent, const char* name,
                               const std::string& path) {
    auto it = parent.find(name);
    // An absent member is normal and gives null silently; one of the wrong type gives null too,
    // but is reported.
    if (it == parent.end()) return nullptr;
    if (!it->is_object()) {
      Problem(path + name, *it, "an object");
      return nullptr;
    }
    return &*it;
  }

  // Goes down two levels, to the record's member `name` and then to its "Value". `path` serves the
  // messages only: "Game." and "Level" give "Game.Level.Value".
  template <class T>
  void Value(const nlohmann::json& record, const char* name, const std::string& path,
             StoredValue<T>& target) {
    const nlohmann::json* holder = Record(record, name, path);
    if (!holder) return;
    auto it = holder->find("Value");
    if (it == holder->end()) return;
    const std::string where = path + name + ".Value";
    T v{};
    // The target is touched only after a successful conversion, so a failure leaves its default.
    // Load is used because SetValue would request a save while the tree is only partly read.
    if (Convert(*it, where, v)) target.Load(std::move(v));
  }

 private:
  bool Convert(const nlohmann::json& j, const std::string& where, int& out) {
    // Unsigned first: is_number_integer() holds for unsigned numbers too, and reading one
    // above the signed range as signed would wrap it (2^64 - 1 became -1).
    if (j.is_number_unsigned()) {
      const auto wide = j.get<unsigned long long>();
      if (wide <= static_cast<unsigned long long>(INT_MAX)) {
        out = static_cast<int>(wide);
        return true;
      }
      result_.problems.push_back(where + " is out of the integer range");
      return false;
    }
    // The library stores parsed non-negative integers as unsigned, so parsed text brings only
    // negative ones here, such as -5.
    if (j.is_number_integer()) {
      const auto wide = j.get<long long>();
      if (wide >= INT_MIN && wide <= INT_MAX) {
        out = static_cast<int>(wide);
        return true;
      }
      result_.problems.push_back(where + " is out of the integer range");
      return false;
    }
    Problem(where, j, "an integer");
    return false;
  }
  // Numbers are not taken as flags: a 1 is reported as an integer where a flag was expected.
  bool Convert(const nlohmann::json& j, const std::string& where, bool& out) {
    if (j.is_boolean()) {
      out = j.get<bool>();
      return true;
    }
    Problem(where, j, "a flag");
    return false;
  }
  bool Convert(const nlohmann::json& j, const std::string& where, std::vector<int>& out) {
    if (!j.is_array()) {
      Problem(where, j, "an array of integers");
      return false;
    }
    // Items that are not integers are left out; the rest of the list is kept.
    for (size_t i = 0; i < j.size(); ++i) {
      int v = 0;
      // [1,"x",3] yields {1, 3} and one problem naming item [1]. The conversion of the list still
      // counts as successful, so the good items reach the target.
      if (Convert(j[i], where + "[" + std::to_string(i) + "]", v)) out.push_back(v);
    }
    return true;
  }

  void Problem(const std::string& where, const nlohmann::json& j, const char* expected) {
    result_.problems.push_back(where + " is " + TypeName(j) + ", expected " + expected);
  }

  ReadResult& result_;
};

}  // namespace

std::string Write(const SaveLoadData& data) {
  std::string out;
  // The default document is 198 characters long, so it fits without growing the string.
  out.reserve(200);
  Write(data, out);
  return out;
}

void Write(const SaveLoadData& data, std::string& out) {
  out.clear();
  out += "{\"Game\":{";
  Member(out, "Level", data.Game.Level, true);
  Member(out, "Coins", data.Game.Coins, false);
  Member(out, "TutorialShown", data.Game.TutorialShown, false);
  out += "},\"Settings\":{";
  Member(out, "SoundEnabled", data.Settings.SoundEnabled, true);
  Member(out, "VibrationEnabled", data.Settings.VibrationEnabled, false);
  out += "},\"TutorialData\":{";
  Member(out, "Passed", data.TutorialData.Passed, true);
  out += "}}";
}

ReadResult Read(std::string_view text, SaveLoadData& data) {
  ReadResult result;
  std::string error;
  const nlohmann::json root = eng::ReadJson(text, error);
  // Returns before `data` is touched, with `parsed` still false.
  if (root.is_discarded() || !root.is_object()) return result;
  result.parsed = true;
  // The document holds names and numbers only, so bad bytes mean damage even where they
  // spoil no member.
  if (!eng::IsValidUtf8(text)) result.problems.push_back("the text is not valid UTF-8");

  Reader r(result);
  if (const nlohmann::json* game = r.Record(root, "Game", "")) {
    r.Value(*game, "Level", "Game.", data.Game.Level);
    r.Value(*game, "Coins", "Game.", data.Game.Coins);
    r.Value(*game, "TutorialShown", "Game.", data.Game.TutorialShown);
  }
  if (const nlohmann::json* settings = r.Record(root, "Settings", "")) {
    r.Value(*settings, "SoundEnabled", "Settings.", data.Settings.SoundEnabled);
    r.Value(*settings, "VibrationEnabled", "Settings.", data.Settings.VibrationEnabled);
  }
  if (const nlohmann::json* tutorial = r.Record(root, "TutorialData", "")) {
    // The items fill the list the default tree already holds.
    std::vector<int>& passed = data.TutorialData.Passed.ValueInPlace();
    // Read into a temporary because Load would replace the list. The items are appended instead: a
    // held {1} and a stored [2,3] give {1, 2, 3}. Nothing removes duplicates, so reading twice
    // into one tree would repeat the items.
    StoredValue<std::vector<int>> read;
    r.Value(*tutorial, "Passed", "TutorialData.", read);
    passed.insert(passed.end(), read.Value().begin(), read.Value().end());
  }
  return result;
}

}  // namespace SaveDocument
