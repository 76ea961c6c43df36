// Animator controllers and their clips as data.
//
// A controller is one JSON document: a file data/anim/<Name>.json, or the "definition" field of an
// Animator in a scene or template.
//   {"parameters": [{"name": "Grounded", "type": "bool", "default": true},
//                   {"name": "Jump", "type": "trigger"}],
//    "layers": [{"name": "Base", "default": "Idle",
//                "states": [{"name": "Idle", "clip": "Idle", "speed": 1}, {"name": "Air"}],
//                "anyState": [{"to": "Hurt", "when": [{"param": "IsHurting"}], "duration": 0.05}],
//                "transitions": [{"from": "Idle", "to": "Air", "when": [{"param": "Grounded", "is": false}],
//                                 "exitTime": 0.5, "duration": 0.1}]}],
//    "clips": {"Idle": {"length": 1, "loop": true, "ease": "smooth",
//                       "poses": [{"t": 0, "torso": 3, "hips": [0, 0]}, {"t": 0.5, "torso": -2}],
//                       "tracks": [{"path": "Aura", "property": "active", "keys": [[0, true], [0.8, false]]},
//                                  {"property": "SpriteRenderer.color.a", "keys": [[0, 1], [1, 0]]}],
//                       "events": [{"t": 0.25, "call": "jumpp"}]}}}
//
// Conditions: a trigger is met while it is set; a bool compares with "is" (default true). A
// transition fires when all its conditions hold and, if it has an "exitTime" (normalised: 1 = one
// clip length), once the state's normalised time has reached it; one with only an exit time is
// automatic. A state with "resetTriggers": true drops triggers set while it plays (a dead fighter
// does not act out what it was told while dead). A state with "playsOut": true is left early only by
// a transition that waits for a trigger: a bool that stays set (a charge pose) cannot cut a move
// short before its events have run. "anyState" transitions are checked first and never re-enter
// the state they lead to unless "toSelf" is true. "duration" (seconds) cross-fades the pose.
//
// Clips: "poses" are key frames of the stick-figure pose (joint names of StickPose, "hips" as [x, y]
// or "hips.x"/"hips.y"); a joint that no key names is left alone, so layers can animate parts of the
// body. "tracks" key other properties of the object at "path" (relative to the animator's object, ""
// for itself): "active", "position.x", "position.y", "rotation", "scale.x", "scale.y", or
// "<Behaviour>.<field>" for a number or bool field, with ".x"/".y"/".z" or ".r"/".g"/".b"/".a" to
// pick one element of a vector or colour field. Numbers are interpolated, bools and "active" step.
// "events" call the named argument-less operation on the animator's object when the clip's time
// passes "t" (every loop for a looping clip; "t": 0 fires on entering the state).
#pragma once

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/pose.h"

namespace bv {

struct AnimKey {
  float t;
  float v;
};

struct AnimCurve {
  std::vector<AnimKey> keys;  // by ascending time
  bool step = false;          // bools: hold each key until the next
  bool empty() const { return keys.empty(); }
  // Value at time t; a looping clip of the given length blends its last key back into the first.
  float Evaluate(float t, float length, bool loop, bool smooth) const;
};

// The stick-figure pose as numbered channels.
constexpr int kPoseChannels = 12;
std::string_view PoseChannelName(int channel);
int PoseChannelIndex(std::string_view name);  // -1 when unknown
float& PoseChannel(StickPose& p, int channel);
float PoseChannel(const StickPose& p, int channel);

enum class TrackTarget { Active, PositionX, PositionY, Rotation, ScaleX, ScaleY, Field };

struct AnimTrack {
  std::string path;
  std::string property;  // as written, for messages
  TrackTarget target = TrackTarget::Field;
  std::string typeName, fieldName;  // Field: the behaviour type and its field
  int element = -1;                 // Field: index into a vector or colour, or -1
  bool boolValue = false;           // the keys are bools
  AnimCurve curve;
  int slot = 0;  // unique among the controller's tracks, 0..trackCount-1
};

struct AnimEvent {
  float t;
  std::string call;
};

struct AnimClip {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  bool smooth = true;  // ease in and out between pose keys
  std::array<AnimCurve, kPoseChannels> pose;
  bool hasPose = false;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // by ascending time
};

enum class ParamType { Bool, Trigger };

struct AnimParam {
  std::string name;
  ParamType type = ParamType::Bool;
  bool defaultValue = false;
};

struct AnimCondition {
  int param = -1;
  bool is = true;  // bools only
};

struct AnimTransition {
  int from = -1;  // -1: from any state
  int to = -1;
  std::vector<AnimCondition> when;
  float exitTime = -1;  // < 0: none
  float duration = 0;
  bool toSelf = false;
};

struct AnimState {
  std::string name;
  const AnimClip* clip = nullptr;  // null: an empty state one second long
  float speed = 1;
  bool resetTriggers = false;    // triggers set while in this state are dropped
  bool playsOut = false;         // only triggers take it away before its clip has played once
  std::vector<int> transitions;  // indices into the layer's transitions, in data order
};

struct AnimLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;  // from states and (first) from any state
  std::vector<int> anyState;
  int FindState(std::string_view n) const;
};

struct AnimController {
  std::string name;
  std::vector<AnimParam> params;
  std::vector<AnimLayer> layers;
  std::vector<std::unique_ptr<AnimClip>> clips;
  int trackCount = 0;
  int FindParam(std::string_view n) const;
};

// Parses a controller; null with every problem in *errors (each naming where it is) on bad data.
std::shared_ptr<const AnimController> ParseController(const nlohmann::json& doc, std::string_view name,
                                                      std::vector<std::string>* errors);

}  // namespace bv
