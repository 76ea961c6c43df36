/*
 * Runs a controller's layered state machines and writes the clips they play into poses, objects
 * and behaviour fields. Advance moves each layer's clock, fires the events it passed and takes at
 * most one picked transition; then Apply evaluates the clips in layer order, so a later layer
 * overwrites an earlier one where both key the same thing. The per-layer, per-parameter and
 * per-track tables are indexed by the controller's own numbering, so they are rebuilt when the
 * controller is set. Event handlers may call back into the animator, which is why the current
 * state is read again after events.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/anim_library.h"
#include "platform/anim/anim_system.h"
#include "platform/core/dump.h"
#include "platform/render/body.h"

namespace bv {

namespace {
// A state without a clip counts as one second long, so exit times still work there: at speed 1, an
// exitTime of 0.5 is reached after half a second.
float ClipLength(const AnimState& st) { return st.clip ? st.clip->length : 1.f; }
// An event may fire at most this often per update, however long the frame.
constexpr int kMaxLoopsPerUpdate = 4;
}  // namespace

void Animator::Describe(Fields<Animator>& f) {
  f.Field("controller", &Animator::controller)
      .Field("definition", &Animator::definition)
      .Field("speed", &Animator::speed)
      .Field("unscaledTime", &Animator::unscaledTime);
}

void Animator::Awake() { Load(); }

void Animator::OnEnable() {
  // Only an enable that follows a disable starts over; on the first one, parameters set since
  // loading are kept.
  if (wasDisabled_) Reset();
  wasDisabled_ = false;
  AnimationSystem::Of(engine()).Add(*this);
}

void Animator::OnDisable() {
  wasDisabled_ = true;
  AnimationSystem::Of(engine()).Remove(*this);
}

// Runs once, even when loading fails. Advance calls it as well as Awake, and SetController marks
// the animator as loaded, so a controller set from code is not replaced by the data fields. An
// inline definition wins over a controller name.
void Animator::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (!definition.doc.is_null()) {
    std::vector<std::string> errors;
    auto c = ParseController(definition.doc, gameObject().name + ".Animator", &errors);
    for (auto& e : errors) engine().log().Write(LogLevel::Error, "Animator: " + e);
    SetController(c);
  } else if (!controller.empty()) {
    SetController(AnimLibrary::Of(engine()).Get(engine(), controller));
  }
}

void Animator::SetController(std::string_view name) {
  loaded_ = true;
  controller = std::string(name);
  SetController(AnimLibrary::Of(engine()).Get(engine(), name));
}

void Animator::SetController(std::shared_ptr<const AnimController> c) {
  loaded_ = true;
  controller_ = std::move(c);
  // The bindings belong to the old controller's track slots. Emptying the table also forgets
  // failed tracks, so they are looked up again.
  bindings_.clear();
  if (controller_) bindings_.resize(static_cast<size_t>(controller_->trackCount));
  Reset();
}

void Animator::Reset() {
  layers_.clear();
  values_.clear();
  if (!controller_) return;
  for (auto& p : controller_->params) values_.push_back(p.defaultValue);
  for (auto& l : controller_->layers) {
    LayerRun r;
    r.state = l.defaultState;
    r.time = -1;  // entry: events at 0 fire on the first update
    layers_.push_back(r);
  }
}

int Animator::Param(std::string_view name) const {
  if (!controller_) return -1;
  return controller_->FindParam(name);
}

// A parameter of another type keeps its value, as does an unknown name.
void Animator::SetTrigger(std::string_view name) {
  if (int p = Param(name); p >= 0)
    values_[p] = controller_->params[p].type == ParamType::Trigger ? 1 : values_[p];
}

void Animator::ResetTrigger(std::string_view name) {
  if (int p = Param(name); p >= 0 && controller_->params[p].type == ParamType::Trigger) values_[p] = 0;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int p = Param(name); p >= 0) values_[p] = value;
}

bool Animator::GetBool(std::string_view name) const {
  int p = Param(name);
  return p >= 0 && values_[p];
}

bool Animator::HasParameter(std::string_view name) const { return Param(name) >= 0; }

std::string_view Animator::CurrentStateName(int layer) const {
  if (!controller_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  return controller_->layers[layer].states[layers_[layer].state].name;
}

// Not capped at 1: five seconds into a two-second clip gives 2.5. The entry time of -1 reads as 0.
float Animator::NormalizedTime(int layer) const {
  if (!controller_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  const LayerRun& r = layers_[layer];
  return std::max(0.f, r.time) / ClipLength(controller_->layers[layer].states[r.state]);
}

void Animator::Play(std::string_view state, int layer) {
  if (!controller_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return;
  int s = controller_->layers[layer].FindState(state);
  if (s < 0)
    return WarnOnce("Animator on " + gameObject().Path() + ": no state '" + std::string(state) + "'");
  Enter(layer, s, 0);
}

// Takes a copy of the pose shown at this moment, which Apply blends from. The old clip does not
// run on during the fade, and a transition that interrupts another fade starts from the
// half-blended pose. Without any target the copy is a default pose.
void Animator::Enter(int layer, int state, float fade) {
  LayerRun& r = layers_[layer];
  r.state = state;
  r.time = -1;
  StickFigurePose* p = PoseTarget();
  BodyRenderer* body = p ? nullptr : BodyTarget();
  r.fadeFrom = p ? p->pose : body ? body->pose : StickPose{};
  r.fadeElapsed = 0;
  r.fadeDuration = fade;
}

// Returns the first transition that holds, trying the any-state ones before the state's own, each
// in listed order. It changes nothing; Advance clears the triggers of the transition it takes.
const AnimTransition* Animator::Pick(int layer) const {
  const AnimLayer& l = controller_->layers[layer];
  const LayerRun& r = layers_[layer];
  float normalized = std::max(0.f, r.time) / ClipLength(l.states[r.state]);
  auto holds = [&](const AnimTransition& t) {
    if (t.exitTime >= 0 && normalized < t.exitTime) return false;
    for (auto& c : t.when) {
      bool v = values_[c.param] != 0;
      // A trigger condition only asks that the trigger is set and ignores c.is; a bool has to
      // equal c.is.
      if (controller_->params[c.param].type == ParamType::Trigger ? !v : v != c.is) return false;
    }
    return true;
  };
  auto waitsForTrigger = [&](const AnimTransition& t) {
    for (auto& c : t.when)
      if (controller_->params[c.param].type == ParamType::Trigger) return true;
    return false;
  };
  // During the first pass of a playsOut state, an any-state transition can interrupt only if it
  // tests a trigger. The state's own transitions are not held back.
  const bool playingOut = l.states[r.state].playsOut && normalized < 1;
  for (int i : l.anyState) {
    const AnimTransition& t = l.transitions[i];
    // Without this, an any-state transition whose bool stays true would enter its own state again
    // on each update and hold it at its start.
    if (t.to == r.state && !t.toSelf) continue;
    if (playingOut && !waitsForTrigger(t)) continue;
    if (holds(t)) return &t;
  }
  for (int i : l.states[r.state].transitions)
    if (holds(l.transitions[i])) return &l.transitions[i];
  return nullptr;
}

// Returns false when a handler ended or disabled the animator, and the caller must then stop the
// update. Events go out in the clip's listed order, not by time: in a looping clip one event fires
// for all its passes before the next event is looked at.
bool Animator::FireEvents(const AnimState& st, float from, float to) {
  if (!st.clip || st.clip->events.empty()) return true;
  const AnimClip& c = *st.clip;
  // An event may destroy this animator; its memory stays until the frame ends.
  for (const AnimEvent& e : c.events) {
    // Times the event falls on: e.t, and for a loop e.t + k * length, inside (from, to].
    float k = !c.loop || from < e.t ? 0.f : std::floor((from - e.t) / c.length) + 1;
    // With length 2, e.t 0.5, from 1 and to 5, k starts at floor(0.25) + 1 = 1: the event fires at
    // 2.5 and 4.5, and 6.5 ends the loop. Times beyond the cap are dropped, since the next update
    // starts from this one's end.
    for (int fired = 0; fired < kMaxLoopsPerUpdate; ++fired, ++k) {
      float at = e.t + k * c.length;
      // For a clip that does not loop k is 0, so the second test skips an event that fired in an
      // earlier update.
      if (at > to || at <= from) break;
      if (!engine().SendMessage(gameObject(), e.call))
        WarnOnce("Animator on " + gameObject().Path() + ": nothing receives event '" + e.call + "'");
      if (lifetime().Ended() || !isActiveAndEnabled() || destroyPending()) return false;
      if (!c.loop) break;
    }
  }
  return true;
}

void Animator::Advance(float dt) {
  Load();
  if (!controller_ || layers_.empty()) return;
  dt = std::max(0.f, dt);
  for (size_t li = 0; li < layers_.size(); ++li) {
    const AnimLayer& l = controller_->layers[li];
    int state = layers_[li].state;
    float from = layers_[li].time;
    // The entry time of -1 counts as 0 here, while from keeps it: a first step of 0.02 covers (-1,
    // 0.02] and so includes events at 0. Negative speeds stop the clock instead of turning it
    // back.
    float to = std::max(0.f, from) + dt * std::max(0.f, speed * l.states[state].speed);
    layers_[li].time = to;
    layers_[li].fadeElapsed += dt;
    if (!FireEvents(l.states[state], from, to)) return;
    if (layers_[li].state != state) continue;  // an event played another state
    if (const AnimTransition* t = Pick(static_cast<int>(li))) {
      // Cleared before the new state's events fire, so a trigger set by one of those handlers
      // survives. Triggers the transition does not test stay set.
      for (auto& c : t->when)
        if (controller_->params[c.param].type == ParamType::Trigger) values_[c.param] = 0;
      Enter(static_cast<int>(li), t->to, t->duration);
      // The range (-1, 0] fires the events at 0 in the same update as the transition. Setting the
      // time to 0 afterwards keeps the next update from firing them again; if a handler played
      // another state, that state keeps its -1.
      if (!FireEvents(l.states[t->to], -1, 0)) return;
      if (layers_[li].state == t->to) layers_[li].time = 0;
    }
    // Clears the triggers for the whole animator, so layers later in this loop no longer see them
    // in this update.
    if (l.states[layers_[li].state].resetTriggers)
      for (size_t p = 0; p < values_.size(); ++p)
        if (controller_->params[p].type == ParamType::Trigger) values_[p] = 0;
  }
  if (!lifetime().Ended()) Apply();
}

StickFigurePose* Animator::PoseTarget() {
  if (!pose_ && poseSeen_ != gameObject().treeVersion()) {
    poseSeen_ = gameObject().treeVersion();
    pose_ = gameObject().GetComponentInChildren<StickFigurePose>(true);
  }
  return pose_.get();
}

// Unlike PoseTarget, which keeps a pose for as long as it exists, this searches again after each
// tree change even while it holds a renderer.
BodyRenderer* Animator::BodyTarget() {
  if (bodySeen_ != gameObject().treeVersion()) {
    bodySeen_ = gameObject().treeVersion();
    body_ = gameObject().GetComponentInChildren<BodyRenderer>(true);
  }
  return body_.get();
}

void Animator::Apply() {
  StickFigurePose* component = PoseTarget();
  BodyRenderer* body = component ? component->GetComponent<BodyRenderer>() : BodyTarget();
  StickPose* pose = component ? &component->pose : body ? &body->pose : nullptr;
  bool posed = false;
  for (size_t li = 0; li < layers_.size(); ++li) {
    const LayerRun& r = layers_[li];
    const AnimState& st = controller_->layers[li].states[r.state];
    if (!st.clip) continue;
    const AnimClip& c = *st.clip;
    float t = std::max(0.f, r.time);
    // A clip that does not loop holds its last frame; a looping one passes its unwrapped time on
    // to Evaluate.
    if (!c.loop) t = std::min(t, c.length);
    if (pose && c.hasPose) {
      float fade = r.fadeDuration > 0 ? Clamp01(r.fadeElapsed / r.fadeDuration) : 1.f;
      // Eases the blend in and out: a quarter of the way gives about 0.16, half gives 0.5.
      fade = fade * fade * (3 - 2 * fade);
      for (int ch = 0; ch < kPoseChannels; ++ch) {
        // Channels without keys keep what the pose already has, so layers can each key a different
        // part of the body.
        if (c.pose[ch].empty()) continue;
        float v = c.pose[ch].Evaluate(t, c.length, c.loop, c.smooth);
        if (fade < 1) v = Lerp(PoseChannel(r.fadeFrom, ch), v, fade);
        PoseChannel(*pose, ch) = v;
      }
      posed = true;
    }
    for (const AnimTrack& track : c.tracks)
      ApplyTrack(track, track.curve.Evaluate(t, c.length, c.loop, false));
  }
  // Copied only when some clip had a pose, so a body drawn without one is left as it is.
  if (posed && component && body) body->pose = component->pose;
}

// Looks a track's target up once and keeps it by slot. The lookup repeats when the object, or for
// a field track its behaviour, is gone; a failed binding is returned as it is and not tried again.
Animator::Binding& Animator::Bind(const AnimTrack& t) {
  Binding& b = bindings_[static_cast<size_t>(t.slot)];
  bool stale = b.go.get() == nullptr || (t.target == TrackTarget::Field && !b.behaviour);
  if (!stale || b.failed) return b;
  b = Binding{};
  Transform* target = t.path.empty() ? &transform() : transform().Find(t.path);
  auto fail = [&](const std::string& why) -> Binding& {
    b.failed = true;
    WarnOnce("Animator on " + gameObject().Path() + ": track '" + t.path + ":" + t.property + "' " + why);
    return b;
  };
  if (!target) return fail("has no object at that path");
  b.go = &target->gameObject();
  if (t.target != TrackTarget::Field) return b;
  Behaviour* beh = b.go->GetComponentByName(t.typeName);
  const TypeInfo* info = engine().registry().Find(t.typeName);
  const FieldInfo* field = info ? info->Find(t.fieldName) : nullptr;
  if (!beh || !field) return fail("finds no such behaviour field");
  // The field's present value shows whether the track fits: an element track needs an array long
  // enough with a number at that index, any other track a single bool or number.
  Json current = field->write(beh);
  bool fits = t.element >= 0 ? current.is_array() && static_cast<int>(current.size()) > t.element &&
                                   current[static_cast<size_t>(t.element)].is_number()
                             : (t.boolValue ? current.is_boolean() : current.is_number());
  if (!fits) return fail("does not key a " + std::string(t.boolValue ? "bool" : "number") + " field");
  b.behaviour = beh;
  b.field = field;
  return b;
}

void Animator::ApplyTrack(const AnimTrack& t, float value) {
  Binding& b = Bind(t);
  if (b.failed || !b.go) return;
  Transform& tr = b.go->transform();
  switch (t.target) {
    case TrackTarget::Active:
      // The track is evaluated on each update, so SetActive is called only when the state really
      // changes.
      if (b.go->activeSelf() != (value > 0.5f)) b.go->SetActive(value > 0.5f);
      return;
    case TrackTarget::PositionX: {
      Vec3 p = tr.localPosition();
      return tr.SetLocalPosition({value, p.y, p.z});
    }
    case TrackTarget::PositionY: {
      Vec3 p = tr.localPosition();
      return tr.SetLocalPosition({p.x, value, p.z});
    }
    case TrackTarget::Rotation:
      return tr.SetLocalRotation(value);
    case TrackTarget::ScaleX: {
      Vec3 s = tr.localScale();
      return tr.SetLocalScale({value, s.y, s.z});
    }
    case TrackTarget::ScaleY: {
      Vec3 s = tr.localScale();
      return tr.SetLocalScale({s.x, value, s.z});
    }
    case TrackTarget::Field:
      break;
  }
  Behaviour* beh = b.behaviour.get();
  if (!beh) return;
  // A float is keyed in place (a fading colour every frame); the rest through the field's data form.
  if (!t.boolValue && b.field->number && std::fabs(value) <= kMaxContentNumber)
    if (float* f = b.field->number(beh, t.element)) {
      *f = value;
      return;
    }
  // Writes the whole field out, replaces one value and reads it back, so the other elements of an
  // array keep theirs. Integer values are rounded: 2.6 is stored as 3.
  Json j = b.field->write(beh);
  Json& slot = t.element >= 0 ? j[static_cast<size_t>(t.element)] : j;
  if (t.boolValue)
    slot = value > 0.5f;
  else if (slot.is_number_integer())
    slot = std::lround(value);
  else
    slot = value;
  LoadContext ctx(&engine(), "animation");
  // Marking the binding as failed stops the track from being tried again on the following updates.
  if (!b.field->read(beh, j, ctx)) {
    b.failed = true;
    WarnOnce("Animator on " + gameObject().Path() + ": cannot key '" + t.property + "'");
  }
}

// The text itself is the key, so each distinct message is logged once per animator.
void Animator::WarnOnce(const std::string& text) {
  if (warned_.insert(text).second) engine().log().Write(LogLevel::Warning, text);
}

void Animator::Dump(DumpWriter& out) const {
  out.Set("state", std::string(CurrentStateName(0))).Set("time", NormalizedTime(0));
}

void InstallAnimation(Engine& engine) {
  engine.registry().Register<Animator>();
  engine.registry().Register<StickFigurePose>();
  AnimationSystem::Of(engine);
}

}  // namespace bv
