// The stored form of the saved tree: one compact JSON document.
//
//   {"Game":{"Level":{"Value":0},"Coins":{"Value":0},"TutorialShown":{"Value":false}},
//    "Settings":{"SoundEnabled":{"Value":true},"VibrationEnabled":{"Value":true}},
//    "TutorialData":{"Passed":{"Value":[]}}}
//
// (one line, no spaces). Records are objects with their members in declaration order;
// every stored value is an object with the single member "Value".
//
// Reading is tolerant: it starts from the tree's current (default) values, every member
// the document holds replaces its default, missing members keep theirs, unknown members
// are ignored (and so dropped at the next write). A member that cannot be read (a string, a
// number out of range such as 1e400) keeps its default and the others are still read.
// Reading notifies no one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/save_data.h"

namespace SaveDocument {

std::string Write(const SaveLoadData& data);
// The same document into `out`, reusing its memory: no allocation once it is large enough.
void Write(const SaveLoadData& data, std::string& out);

struct ReadResult {
  // False when the text is not JSON or has no root object: nothing was read.
  bool parsed = false;
  // One line per member that could not be read (wrong type), e.g.
  // "Game.Level.Value is a string, expected an integer". Those members keep defaults.
  std::vector<std::string> problems;
  bool ok() const { return parsed && problems.empty(); }
};

ReadResult Read(std::string_view text, SaveLoadData& data);

}  // namespace SaveDocument
