// Clips made from parameters, so the game ships no audio files. data/audio/clips.json:
//   {"clips": {"jumpp": {"gain": 1, "layers": [
//       {"wave": "square", "freq": 220, "slide": 2.5, "duty": 0.3, "attack": 0, "decay": 0.18}]}}}
// A clip is the sum of its layers, normalised to a peak of 0.9 x "gain". A layer:
//   wave     "sine" | "square" | "triangle" | "saw" | "noise" (noise holds each random value for one
//            period of "freq", so it can be pitched and slid like a tone)
//   freq     Hz at the start (or "note": a MIDI note number); slide: octaves per second
//   vibrato  [depth in semitones, rate in Hz]; tremolo: [depth 0..1, rate in Hz]
//   noise    0..1 white noise mixed into the tone; duty: square pulse width 0..1
//   attack, decay (to "sustain", a level 0..1), hold (at sustain), release: seconds of envelope
//   volume   0..1; delay: seconds before the layer starts; lowpass: cut-off in Hz (0: none)
//   notes    [[semitones, seconds], ...]: the layer plays each note with its own envelope
//            (null semitones: a rest); repeat: times the whole layer plays; gap: seconds between
// Noise is seeded from the clip's name: the same data always gives the same samples.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace bv {

class Engine;
class MixerAudio;

// Synthesises one clip; null with the reason in *error on bad parameters.
ClipPtr SynthesizeClip(const std::string& name, const nlohmann::json& params, int sampleRate,
                       std::string* error);

// Every clip of a clips document by name; bad clips are left out with one error each.
std::map<std::string, ClipPtr> SynthesizeClips(const nlohmann::json& doc, int sampleRate,
                                               std::vector<std::string>* errors);

// Reads <content>/audio/clips.json and adds every clip to the backend; returns how many (errors
// are logged).
int LoadSynthClips(Engine& engine, MixerAudio& backend);

}  // namespace bv
