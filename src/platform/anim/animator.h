// The animator: a state machine per layer, driven by bool and trigger parameters, playing clips
// that key the stick-figure pose, object activation and simple properties, and calling named
// operations at given times. The controller's data format is described in anim_data.h.
//
// In data: {"type": "Animator", "controller": "Fighter"} (data/anim/Fighter.json) or
//          {"type": "Animator", "definition": { ...a controller... }}.
// Game code:
//   anim->SetTrigger("Jump");  anim->SetBool("Grounded", true);
//   if (anim->IsInState("kareg")) ...   // the current state of the first layer
// Unknown parameter names are ignored. A trigger stays set until a transition that tests it fires;
// SetBool on a trigger sets or clears it. Parameters are read when the animator updates (after
// LateUpdate), so a state change shows in CurrentStateName from that update on. Events call
// Engine::SendMessage on the animator's object. The pose goes to the StickFigurePose on the
// animator's object, or the first one among its children, and on to a BodyRenderer beside it; with
// no StickFigurePose, straight to the first BodyRenderer.
// Like the engine the game was designed on, an animator whose object is deactivated starts over
// (default states, default parameter values) when it is activated again.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/anim_data.h"
#include "platform/core/engine.h"
#include "platform/render/stick_pose_component.h"

namespace bv {

class BodyRenderer;

// A controller written inside a scene or template.
struct InlineController {
  nlohmann::json doc;
};
template <>
struct FieldCodec<InlineController> {
  static bool Read(const Json& j, InlineController& v, LoadContext& ctx) {
    if (!j.is_object() && !j.is_null()) return ctx.Error("a controller object", j), false;
    v.doc = j;
    return true;
  }
  static Json Write(const InlineController& v) { return v.doc; }
};

class Animator : public Behaviour {
  BV_BEHAVIOUR(Animator)
 public:
  std::string controller;       // a controller of data/anim/
  InlineController definition;  // or the controller itself
  float speed = 1;
  bool unscaledTime = false;  // keeps playing while the game is paused

  static void Describe(Fields<Animator>& f);

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;  // false for an unknown name
  bool HasParameter(std::string_view name) const;

  // The current state's name on a layer ("" without a controller or such a layer).
  std::string_view CurrentStateName(int layer = 0) const;
  bool IsInState(std::string_view name, int layer = 0) const { return CurrentStateName(layer) == name; }
  // Time in the current state in clip lengths (1 = one pass through the clip).
  float NormalizedTime(int layer = 0) const;
  // Enters a state at once (no cross-fade); an unknown name is ignored with a warning.
  void Play(std::string_view state, int layer = 0);

  // Uses a controller of the library by name, or a parsed one.
  void SetController(std::string_view name);
  void SetController(std::shared_ptr<const AnimController> c);
  const AnimController* controllerData() const { return controller_.get(); }

  // Runs the state machines for dt seconds and applies the clips (the animation system calls it).
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Dump(DumpWriter& out) const override;

 private:
  struct LayerRun {
    int state = 0;
    float time = 0;  // seconds of clip time in the state
    StickPose fadeFrom;
    float fadeElapsed = 0, fadeDuration = 0;
  };
  struct Binding {
    Ref<GameObject> go;
    Ref<Behaviour> behaviour;
    const FieldInfo* field = nullptr;
    bool failed = false;
  };

  void Load();
  void Reset();
  int Param(std::string_view name) const;
  void Enter(int layer, int state, float fade);
  const AnimTransition* Pick(int layer) const;
  bool FireEvents(const AnimState& st, float from, float to);
  void Apply();
  Binding& Bind(const AnimTrack& t);
  void ApplyTrack(const AnimTrack& t, float value);
  StickFigurePose* PoseTarget();
  BodyRenderer* BodyTarget();
  void WarnOnce(const std::string& text);

  std::shared_ptr<const AnimController> controller_;
  std::vector<LayerRun> layers_;
  std::vector<char> values_;  // per parameter
  bool loaded_ = false, wasDisabled_ = false;
  // Found in the children; looked for again only after the object's tree changed.
  Ref<StickFigurePose> pose_;
  uint64_t poseSeen_ = ~uint64_t{0};
  Ref<BodyRenderer> body_;
  uint64_t bodySeen_ = ~uint64_t{0};
  std::vector<Binding> bindings_;  // by track slot
  std::set<std::string, std::less<>> warned_;
};

// Registers Animator and StickFigurePose and adds the system that advances animators after
// LateUpdate.
void InstallAnimation(Engine& engine);

}  // namespace bv
