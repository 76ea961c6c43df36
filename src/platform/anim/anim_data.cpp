/*
 * Turns a controller's JSON document into an AnimController and samples the curves in it.
 * ParseController runs a Parser, which reads parameters, then clips, then layers, because states
 * point at clips and conditions refer to parameters by index. A problem is recorded with its place
 * and parsing goes on with a default or without the bad item, so one run can report many mistakes;
 * a single one makes the result null. Curves leave the parser sorted by time, which
 * AnimCurve::Evaluate relies on for its search. The pose channel functions tie joint names,
 * channel numbers and StickPose members together.
 */
#include "platform/anim/anim_data.h"

#include <algorithm>
#include <cmath>
#include "platform/core/json_text.h"

namespace bv {

using Json = nlohmann::json;

namespace {

// The position in this list is the channel number, so the order must match the cases of
// PoseChannel. The two "hips" entries must stay at 0 and 1, where Clip puts the pair from a "hips"
// key.
constexpr std::array<std::string_view, kPoseChannels> kChannelNames = {
    "hips.x",    "hips.y",    "torso",     "head",      "upperArmL", "lowerArmL",
    "upperArmR", "lowerArmR", "upperLegL", "lowerLegL", "upperLegR", "lowerLegR"};

// The smooth form starts and ends with zero slope, so motion slows into each key: u = 0.25 gives
// 0.15625, while 0.5 stays 0.5. It expects u within 0..1.
float Ease(float u, bool smooth) { return smooth ? u * u * (3 - 2 * u) : u; }

// Holds the state of one parse. The readers below return a usable default after an error, so
// callers carry on without checking; ok_ never goes back to true and decides the outcome at the
// end. The error list belongs to the caller and may be null, in which case only ok_ records the
// failure.
class Parser {
 public:
  Parser(std::string_view name, std::vector<std::string>* errors) : name_(name), errors_(errors) {}

  void Error(const std::string& where, const std::string& what) {
    ok_ = false;
    if (errors_) errors_->push_back(std::string(name_) + ": " + where + ": " + what);
  }
  bool ok() const { return ok_; }

  // A missing key quietly gives the default, while a key that is present with the wrong type, null
  // included, is an error and gives the default too.
  float Number(const Json& j, const char* key, float def, const std::string& where) {
    if (!j.contains(key)) return def;
    const Json& v = j[key];
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
      Error(where + "." + key, "expected a number, found " + JsonText(v));
      return def;
    }
    return v.get<float>();
  }
  bool Bool(const Json& j, const char* key, bool def, const std::string& where) {
    if (!j.contains(key)) return def;
    if (!j[key].is_boolean()) {
      Error(where + "." + key, "expected a bool, found " + JsonText(j[key]));
      return def;
    }
    return j[key].get<bool>();
  }
  // An empty result can mean absent, of the wrong type or really empty, so callers that need a
  // value test for empty. Absence is an error only when the key is required.
  std::string String(const Json& j, const char* key, const std::string& where, bool required) {
    if (!j.contains(key)) {
      if (required) Error(where, std::string("missing \"") + key + "\"");
      return {};
    }
    if (!j[key].is_string()) {
      Error(where + "." + key, "expected a string, found " + JsonText(j[key]));
      return {};
    }
    return j[key].get<std::string>();
  }
  // The pointer leads into the document itself and is good only as long as that lives. Null means
  // absent or not a list; only the second is an error.
  const Json* List(const Json& j, const char* key, const std::string& where) {
    if (!j.contains(key)) return nullptr;
    if (!j[key].is_array()) {
      Error(where + "." + key, "expected a list");
      return nullptr;
    }
    return &j[key];
  }

  // Fills the track's curve from [time, value] pairs, storing bools as 1 and 0 so that both kinds
  // share one curve type. The first well-formed key decides which kind the track has, and later
  // ones must agree.
  void Keys(AnimClip& clip, const std::string& where, const Json& j, AnimTrack& track) {
    if (!j.is_array() || j.empty()) return Error(where, "\"keys\" must be a non-empty list of [time, value]");
    bool first = true;
    for (size_t i = 0; i < j.size(); ++i) {
      const Json& k = j[i];
      std::string w = where + ".keys[" + std::to_string(i) + "]";
      if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !(k[1].is_number() || k[1].is_boolean())) {
        Error(w, "expected [time, number or bool], found " + JsonText(k));
        continue;
      }
      bool isBool = k[1].is_boolean();
      if (first) track.boolValue = isBool;
      if (isBool != track.boolValue) Error(w, "mixes bools and numbers");
      first = false;
      float v = isBool ? (k[1].get<bool>() ? 1.f : 0.f) : k[1].get<float>();
      track.curve.keys.push_back({k[0].get<float>(), v});
    }
    if (track.target == TrackTarget::Active && !track.boolValue) Error(where, "\"active\" takes bool keys");
    // Bools must not be blended, as a value halfway between 0 and 1 would mean nothing.
    track.curve.step = track.boolValue;
    Sort(track.curve, where);
    // Relies on Sort having put the latest key at the back. The length only grows here, since
    // other tracks and poses may reach further.
    if (!track.curve.empty()) clip.length = std::max(clip.length, track.curve.keys.back().t);
  }

  // The sort is stable, so keys at the same time keep their document order and can make a sudden
  // jump: with [0.5, 0] then [0.5, 1], the curve arrives at 0 and reads 1 from 0.5 on. After
  // sorting, looking at the first key is enough to find a negative time.
  void Sort(AnimCurve& c, const std::string& where) {
    std::stable_sort(c.keys.begin(), c.keys.end(),
                     [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
    if (!c.keys.empty() && c.keys.front().t < 0) Error(where, "a key has a negative time");
  }

  // Works out what a track drives. Names in the table are matched whole, before any splitting,
  // because "position.x" would otherwise read as a field of a type called "position". Anything
  // else splits at the first dot: "SpriteRenderer.color.a" gives type SpriteRenderer, field color
  // and element 3. Whether such a type or field exists is not checked here.
  bool Property(const std::string& where, const std::string& p, AnimTrack& t) {
    static const std::pair<std::string_view, TrackTarget> kTransform[] = {
        {"active", TrackTarget::Active},        {"position.x", TrackTarget::PositionX},
        {"position.y", TrackTarget::PositionY}, {"rotation", TrackTarget::Rotation},
        {"scale.x", TrackTarget::ScaleX},       {"scale.y", TrackTarget::ScaleY}};
    for (auto& [n, target] : kTransform)
      if (p == n) return t.target = target, true;
    size_t dot = p.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == p.size()) {
      Error(where, "unknown property \"" + p + "\"");
      return false;
    }
    t.target = TrackTarget::Field;
    t.typeName = p.substr(0, dot);
    std::string rest = p.substr(dot + 1);
    size_t dot2 = rest.find('.');
    if (dot2 != std::string::npos) {
      // Vector and colour letters share indexes, so "x" and "r" both mean element 0. A further
      // dot, as in "T.f.x.y", leaves "x.y" as the element, which matches nothing and is refused.
      static const std::pair<std::string_view, int> kElements[] = {{"x", 0}, {"y", 1}, {"z", 2}, {"r", 0},
                                                                   {"g", 1}, {"b", 2}, {"a", 3}};
      std::string el = rest.substr(dot2 + 1);
      rest = rest.substr(0, dot2);
      for (auto& [n, i] : kElements)
        if (el == n) t.element = i;
      if (t.element < 0 || rest.empty()) {
        Error(where, "unknown property \"" + p + "\"");
        return false;
      }
    }
    t.fieldName = rest;
    return true;
  }

  // Reads one clip. Its length starts at 0 and is pushed out by the latest pose, track key or
  // event, so the "length" key has to be looked at last. A clip is returned even after errors,
  // which lets the layers still find it by name.
  std::unique_ptr<AnimClip> Clip(const std::string& clipName, const Json& j) {
    std::string where = "clips." + clipName;
    auto clip = std::make_unique<AnimClip>();
    clip->name = clipName;
    if (!j.is_object()) {
      Error(where, "expected an object");
      return clip;
    }
    clip->length = 0;
    clip->loop = Bool(j, "loop", false, where);
    std::string ease = String(j, "ease", where, false);
    if (!ease.empty() && ease != "smooth" && ease != "linear")
      Error(where + ".ease", "expected smooth or linear");
    // Leaving "ease" out means smooth; only "linear" turns it off.
    clip->smooth = ease != "linear";
    if (const Json* poses = List(j, "poses", where)) {
      for (size_t i = 0; i < poses->size(); ++i) {
        const Json& k = (*poses)[i];
        std::string w = where + ".poses[" + std::to_string(i) + "]";
        if (!k.is_object() || !k.contains("t")) {
          Error(w, "expected an object with \"t\"");
          continue;
        }
        // Taken before the walk over the joints because every key made from this pose shares the
        // one time.
        float t = Number(k, "t", 0, w);
        for (auto& [key, v] : k.items()) {
          if (key == "t") continue;
          if (key == "hips") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
              Error(w + ".hips", "expected [x, y]");
              continue;
            }
            // One "hips" pair feeds two curves, channel 0 for x and channel 1 for y.
            clip->pose[0].keys.push_back({t, v[0].get<float>()});
            clip->pose[1].keys.push_back({t, v[1].get<float>()});
            continue;
          }
          int c = PoseChannelIndex(key);
          if (c < 0) {
            Error(w, "unknown joint \"" + key + "\"");
            continue;
          }
          if (!v.is_number()) {
            Error(w + "." + key, "expected a number of degrees");
            continue;
          }
          clip->pose[c].keys.push_back({t, v.get<float>()});
        }
        // A pose counts towards the length even if it names no joint, so a bare {"t": 2} stretches
        // the clip to two seconds.
        clip->length = std::max(clip->length, t);
      }
      // Poses may be listed in any order, as each channel is sorted once all of them are in. A
      // channel that no pose named stays empty.
      for (auto& c : clip->pose) {
        Sort(c, where + ".poses");
        clip->hasPose = clip->hasPose || !c.empty();
      }
    }
    if (const Json* tracks = List(j, "tracks", where)) {
      for (size_t i = 0; i < tracks->size(); ++i) {
        const Json& tj = (*tracks)[i];
        std::string w = where + ".tracks[" + std::to_string(i) + "]";
        if (!tj.is_object()) {
          Error(w, "expected an object");
          continue;
        }
        AnimTrack t;
        t.path = String(tj, "path", w, false);
        t.property = String(tj, "property", w, true);
        if (t.property.empty() || !Property(w, t.property, t)) continue;
        if (!tj.contains("keys")) {
          Error(w, "missing \"keys\"");
          continue;
        }
        Keys(*clip, w, tj["keys"], t);
        clip->tracks.push_back(std::move(t));
      }
    }
    if (const Json* events = List(j, "events", where)) {
      for (size_t i = 0; i < events->size(); ++i) {
        const Json& e = (*events)[i];
        std::string w = where + ".events[" + std::to_string(i) + "]";
        if (!e.is_object()) {
          Error(w, "expected an object");
          continue;
        }
        AnimEvent ev{Number(e, "t", 0, w), String(e, "call", w, true)};
        if (ev.t < 0) Error(w, "negative time");
        if (!ev.call.empty()) clip->events.push_back(ev);
        clip->length = std::max(clip->length, ev.t);
      }
      // Events at the same time keep the order they were written in.
      std::stable_sort(clip->events.begin(), clip->events.end(),
                       [](const AnimEvent& a, const AnimEvent& b) { return a.t < b.t; });
    }
    // Without a "length" the clip ends at its latest key, or lasts one second if nothing lies
    // beyond time 0. A longer length holds or wraps after the last key; a shorter one is an error
    // because it would cut keys off.
    float length = Number(j, "length", clip->length > 0 ? clip->length : 1, where);
    if (length < clip->length) Error(where + ".length", "shorter than its last key");
    // Kept above zero because Evaluate takes the time modulo the length for looping clips; a
    // written length of 0 on an empty clip becomes 0.001.
    clip->length = std::max(length, 1e-3f);
    return clip;
  }

  // Resolves the parameter name to its index, so the parameters must have been read already. False
  // tells Transition to leave the condition out; a trigger with "is" is refused, since a trigger
  // is only ever tested for being set.
  bool Condition(const AnimController& c, const Json& j, const std::string& w, AnimCondition& out) {
    if (!j.is_object()) return Error(w, "expected an object"), false;
    std::string p = String(j, "param", w, true);
    if (p.empty()) return false;
    out.param = c.FindParam(p);
    if (out.param < 0) return Error(w, "unknown parameter \"" + p + "\""), false;
    if (c.params[out.param].type == ParamType::Trigger && j.contains("is"))
      return Error(w, "a trigger takes no \"is\""), false;
    out.is = Bool(j, "is", true, w);
    return true;
  }

  // Adds a transition to the layer's list and its index to the state it leaves, or to anyState
  // when any is set, in which case from stays -1. The layer's states must all be in place, since
  // both ends are looked up by name.
  void Transition(const AnimController& c, AnimLayer& layer, const Json& j, const std::string& w, bool any) {
    if (!j.is_object()) return Error(w, "expected an object");
    AnimTransition t;
    if (!any) {
      std::string from = String(j, "from", w, true);
      t.from = layer.FindState(from);
      if (t.from < 0 && !from.empty()) Error(w, "unknown state \"" + from + "\"");
    }
    std::string to = String(j, "to", w, true);
    t.to = layer.FindState(to);
    if (t.to < 0 && !to.empty()) Error(w, "unknown state \"" + to + "\"");
    if (const Json* when = List(j, "when", w))
      for (size_t i = 0; i < when->size(); ++i) {
        AnimCondition cond;
        if (Condition(c, (*when)[i], w + ".when[" + std::to_string(i) + "]", cond)) t.when.push_back(cond);
      }
    t.exitTime = Number(j, "exitTime", -1, w);
    t.duration = std::max(0.f, Number(j, "duration", 0, w));
    t.toSelf = Bool(j, "toSelf", false, w);
    // With neither, nothing would ever hold the transition back.
    if (t.when.empty() && t.exitTime < 0) Error(w, "needs a condition or an exit time");
    // An end that was not found is -1 and must not be used as an index below.
    if (t.to < 0 || (!any && t.from < 0)) return;
    // Taken before the push, so it is the place the new transition will have.
    int index = static_cast<int>(layer.transitions.size());
    layer.transitions.push_back(t);
    if (any)
      layer.anyState.push_back(index);
    else
      layer.states[t.from].transitions.push_back(index);
  }

  // Reads states first and transitions after, so a transition may name a state listed further
  // down. The layer is built on the side and joins the controller only at the end.
  void Layer(AnimController& c, const Json& j, const std::string& w) {
    AnimLayer layer;
    if (!j.is_object()) return Error(w, "expected an object");
    layer.name = String(j, "name", w, false);
    const Json* states = List(j, "states", w);
    if (!states || states->empty()) return Error(w, "needs at least one state");
    for (size_t i = 0; i < states->size(); ++i) {
      const Json& s = (*states)[i];
      std::string sw = w + ".states[" + std::to_string(i) + "]";
      if (!s.is_object()) {
        Error(sw, "expected an object");
        continue;
      }
      AnimState st;
      st.name = String(s, "name", sw, true);
      if (layer.FindState(st.name) >= 0) Error(sw, "state \"" + st.name + "\" appears twice");
      std::string clip = String(s, "clip", sw, false);
      if (!clip.empty()) {
        // The state keeps a plain pointer. The clip is owned through a unique_ptr in the
        // controller, so it does not move when the vector does, and it lives as long as the
        // controller.
        for (auto& cl : c.clips)
          if (cl->name == clip) st.clip = cl.get();
        if (!st.clip) Error(sw, "unknown clip \"" + clip + "\"");
      }
      st.speed = Number(s, "speed", 1, sw);
      st.resetTriggers = Bool(s, "resetTriggers", false, sw);
      st.playsOut = Bool(s, "playsOut", false, sw);
      layer.states.push_back(std::move(st));
    }
    std::string def = String(j, "default", w, false);
    // With no "default" the first state in the list is the one to start in.
    layer.defaultState = def.empty() ? 0 : layer.FindState(def);
    if (layer.defaultState < 0) {
      Error(w, "unknown default state \"" + def + "\"");
      layer.defaultState = 0;
    }
    // The list was not empty, but every entry in it may have been malformed; such a layer is not
    // added.
    if (layer.states.empty()) return;
    // These are read before the ordinary transitions, so they take the lowest indexes in the
    // layer's list.
    if (const Json* any = List(j, "anyState", w))
      for (size_t i = 0; i < any->size(); ++i)
        Transition(c, layer, (*any)[i], w + ".anyState[" + std::to_string(i) + "]", true);
    if (const Json* ts = List(j, "transitions", w))
      for (size_t i = 0; i < ts->size(); ++i)
        Transition(c, layer, (*ts)[i], w + ".transitions[" + std::to_string(i) + "]", false);
    c.layers.push_back(std::move(layer));
  }

  // Builds the whole controller in dependency order. It returns an object even when something
  // failed; ParseController is what turns that into null.
  std::shared_ptr<AnimController> Controller(const Json& doc) {
    auto c = std::make_shared<AnimController>();
    c->name = name_;
    if (!doc.is_object()) {
      Error("document", "expected an object");
      return c;
    }
    static const char* kKeys[] = {"parameters", "layers", "clips"};
    // An unknown top-level key is an error, so a misspelt "layer" is named in the messages.
    for (auto& item : doc.items()) {
      const std::string& k = item.key();
      if (std::find_if(std::begin(kKeys), std::end(kKeys), [&k](const char* n) { return k == n; }) ==
          std::end(kKeys))
        Error("document", "unknown key \"" + k + "\"");
    }
    if (const Json* params = List(doc, "parameters", "document")) {
      for (size_t i = 0; i < params->size(); ++i) {
        const Json& p = (*params)[i];
        std::string w = "parameters[" + std::to_string(i) + "]";
        if (!p.is_object()) {
          Error(w, "expected an object");
          continue;
        }
        AnimParam param;
        param.name = String(p, "name", w, true);
        std::string type = String(p, "type", w, true);
        if (type == "trigger")
          param.type = ParamType::Trigger;
        else if (type != "bool")
          Error(w + ".type", "expected bool or trigger");
        param.defaultValue = Bool(p, "default", false, w);
        if (c->FindParam(param.name) >= 0) Error(w, "parameter \"" + param.name + "\" appears twice");
        c->params.push_back(std::move(param));
      }
    }
    if (doc.contains("clips")) {
      if (!doc["clips"].is_object())
        Error("clips", "expected an object of clips by name");
      else
        for (auto& [k, v] : doc["clips"].items()) c->clips.push_back(Clip(k, v));
      // Slots run on across clips: if the first clip has two tracks and the second has one, they
      // get 0, 1 and 2, and trackCount ends at 3.
      for (auto& clip : c->clips)
        for (AnimTrack& t : clip->tracks) t.slot = c->trackCount++;
    }
    const Json* layers = List(doc, "layers", "document");
    if (!layers || layers->empty()) Error("layers", "needs at least one layer");
    if (layers)
      for (size_t i = 0; i < layers->size(); ++i)
        Layer(*c, (*layers)[i], "layers[" + std::to_string(i) + "]");
    return c;
  }

 private:
  std::string_view name_;
  std::vector<std::string>* errors_;
  bool ok_ = true;
};

}  // namespace

// Needs sorted keys and, for a looping curve, a length above zero. An empty curve gives 0 and a
// single key is constant. For a looping curve that is not stepped, the gap from the last key round
// to the first is one blend: with keys at 0.2 and 0.8 and length 1 the gap is 0.4, so time 0.9 is
// a quarter of the way through and time 0.1 three quarters. Otherwise the nearest end key is held.
float AnimCurve::Evaluate(float t, float length, bool loop, bool smooth) const {
  if (keys.empty()) return 0;
  if (keys.size() == 1) return keys[0].v;
  if (loop) t = std::fmod(t, length);
  if (t < keys.front().t) {
    if (!loop || step) return keys.front().v;
    // Wrap: blend from the last key (one length earlier) into the first.
    const AnimKey& a = keys.back();
    float span = keys.front().t + length - a.t;
    float u = span > 0 ? (t + length - a.t) / span : 1;
    return Lerp(a.v, keys.front().v, Ease(std::clamp(u, 0.f, 1.f), smooth));
  }
  // Finds the first key later than t, so a key exactly at t counts as reached. There is always a
  // key before it, because times ahead of the first key have returned already.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const AnimKey& k) { return x < k.t; });
  if (it == keys.end()) {
    const AnimKey& a = keys.back();
    if (!loop || step) return a.v;
    float span = keys.front().t + length - a.t;
    float u = span > 0 ? (t - a.t) / span : 1;
    return Lerp(a.v, keys.front().v, Ease(std::clamp(u, 0.f, 1.f), smooth));
  }
  const AnimKey& b = *it;
  const AnimKey& a = *(it - 1);
  if (step) return a.v;
  float u = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1;
  return Lerp(a.v, b.v, Ease(u, smooth));
}

// A number outside 0..11 throws std::out_of_range; a negative one turns into a huge index and does
// the same.
std::string_view PoseChannelName(int channel) { return kChannelNames.at(static_cast<size_t>(channel)); }

int PoseChannelIndex(std::string_view name) {
  for (int i = 0; i < kPoseChannels; ++i)
    if (kChannelNames[i] == name) return i;
  return -1;
}

// Returns a reference so that a channel can be written as well as read. The channel must be within
// 0..11: the default case serves 11 but also takes any other number.
float& PoseChannel(StickPose& p, int channel) {
  switch (channel) {
    case 0:
      return p.hips.x;
    case 1:
      return p.hips.y;
    case 2:
      return p.torso;
    case 3:
      return p.head;
    case 4:
      return p.upperArmL;
    case 5:
      return p.lowerArmL;
    case 6:
      return p.upperArmR;
    case 7:
      return p.lowerArmR;
    case 8:
      return p.upperLegL;
    case 9:
      return p.lowerLegL;
    case 10:
      return p.upperLegR;
    default:
      return p.lowerLegR;
  }
}

// Casting const away lets both overloads share one switch; the pose is only read here.
float PoseChannel(const StickPose& p, int channel) { return PoseChannel(const_cast<StickPose&>(p), channel); }

// Gives the first match or -1. Layer uses it before adding a state to notice a repeated name.
int AnimLayer::FindState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

int AnimController::FindParam(std::string_view n) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == n) return static_cast<int>(i);
  return -1;
}

// Even with a null errors pointer, bad data gives null. The name is only viewed during the call,
// and the controller keeps its own copy.
std::shared_ptr<const AnimController> ParseController(const Json& doc, std::string_view name,
                                                      std::vector<std::string>* errors) {
  Parser p(name, errors);
  auto c = p.Controller(doc);
  if (!p.ok()) return nullptr;
  return c;
}

}  // namespace bv
