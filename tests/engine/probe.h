// A recording probe for lifecycle tests: every hook call is appended to a shared journal as
// "Label.Hook" (the label defaults to the object's name), and an optional action runs after
// the entry, so a test can act from inside a given hook and compare the recorded sequence.
//
// The journal and label are designer fields, so template copies record into the same
// journal. Keep the journal alive longer than the world: the world's teardown records too.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace probe {

using Journal = std::vector<std::string>;

class Probe : public eng::Component {
  BR_COMPONENT(Probe)
 public:
  using Action = std::function<void(std::string_view hook)>;
  Probe() = default;
  // Set up before AddComponent returns: on a live object OnCreate runs inside that call.
  explicit Probe(Journal* j, std::string l = {}, Action a = {})
      : journal(j), label(std::move(l)), action(std::move(a)) {}

  Journal* journal = nullptr;
  std::string label;
  // Runs after the entry is recorded, with the hook's name ("OnFrame", ...).
  Action action;

  template <class T>
  static void DescribeFields(eng::Fields<T>& f) {
    f.template Add<&Probe::journal>("journal").template Add<&Probe::label>("label");
  }

  std::string Label() const { return label.empty() ? name() : label; }

 protected:
  void OnCreate() override { Record("OnCreate"); }
  void OnEnable() override { Record("OnEnable"); }
  void OnFirstFrame() override { Record("OnFirstFrame"); }
  void OnFrame() override { Record("OnFrame"); }
  void OnPhysicsStep() override { Record("OnPhysicsStep"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void OnQuit() override { Record("OnQuit"); }

 private:
  void Record(std::string_view hook) {
    if (journal) journal->push_back(Label() + "." + std::string(hook));
    if (action) action(hook);
  }
};

// Created before every default-order component of the same batch.
class EarlyProbe : public Probe {
  BR_COMPONENT(EarlyProbe)
 public:
  using Probe::Probe;
  static constexpr int kCreationOrder = -100;
};

// Adds a probe recording into `journal`.
template <class P = Probe>
P& Attach(eng::SceneObject& object, Journal& journal, std::string label = {},
          Probe::Action action = {}) {
  return object.AddComponent<P>(&journal, std::move(label), std::move(action));
}

inline bool IsHook(std::string_view entry, std::string_view hook) {
  return entry.size() > hook.size() && entry.substr(entry.size() - hook.size()) == hook &&
         entry[entry.size() - hook.size() - 1] == '.';
}

// The journal without the entries of one hook, e.g. without every "X.OnPhysicsStep".
inline Journal Without(const Journal& journal, std::string_view hook) {
  Journal out;
  for (const std::string& e : journal) {
    if (!IsHook(e, hook)) out.push_back(e);
  }
  return out;
}

}  // namespace probe
