// A music track as a few parameters (data/audio/music.json) and the arrangement they make: a key,
// a chord progression and a tempo, played by pad, bass, drums, lead and arpeggio voices whose parts
// are composed bar by bar from the track's seed. Sections of eight bars rise and fall in intensity;
// lead phrases of four bars come in pairs (call and answer). The whole arrangement is `bars` bars
// long, a few minutes, and starts again after its last bar, which leads back into the first.
//
//   {"tracks": {"menu": {"seed": 7, "tempo": 88, "root": 57, "scale": "minor",
//                        "progression": [1, 6, 3, 7], "chordBars": 2, "bars": 72, ...}}}
//
// Keys: seed (int), tempo (beats a minute, 50..180), root (MIDI note of the tonic, 36..72), scale
// ("major" | "minor" | "dorian" | "mixolydian" | "phrygian" | "lydian" | "harmonic"), progression
// (scale degrees 1..7, one chord per chordBars bars), chordBars (1, 2 or 4), bars (a multiple of 8
// and of the progression's length in bars), swing (0..0.5 of a sixteenth), brightness (0..1),
// sevenths (bool), drums ("steady" | "half" | "drive" | "sparse"), lead, arp, pad ("sine" |
// "triangle" | "square" | "saw"), levels of the voices padLevel, bassLevel, drumLevel, leadLevel,
// arpLevel (0..1), gain (0..1).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bv {

enum class MusicWave { Sine, Triangle, Square, Saw };
enum class DrumStyle { Steady, Half, Drive, Sparse };
enum class MusicPart { Pad, Bass, Lead, Arp, Kick, Snare, Hat, OpenHat };

struct MusicTrack {
  std::string name;
  uint32_t seed = 1;
  float tempo = 100;
  int root = 57;
  std::array<int, 7> scale{0, 2, 3, 5, 7, 8, 10};
  std::vector<int> progression{1, 6, 3, 7};
  int chordBars = 1;
  int bars = 64;
  float swing = 0;
  float brightness = 0.5f;
  bool sevenths = false;
  DrumStyle drums = DrumStyle::Steady;
  MusicWave lead = MusicWave::Triangle, arp = MusicWave::Square, pad = MusicWave::Saw;
  float padLevel = 0.5f, bassLevel = 0.6f, drumLevel = 0.5f, leadLevel = 0.45f, arpLevel = 0.3f;
  float gain = 0.8f;

  double seconds() const { return bars * 4 * 60.0 / tempo; }
};

// One note of the arrangement: at a sixteenth of its bar (plus a fraction of one, for swing), for a
// number of sixteenths; `note` is a MIDI note number (drums ignore it).
struct MusicEvent {
  int step = 0;
  float offset = 0;
  MusicPart part = MusicPart::Pad;
  int note = 0;
  float steps = 1;
  float velocity = 1;
};

// How busy section s (eight bars) is: 0 a breakdown (pad and a sparse lead), 1 light (pad, bass,
// hats, arpeggio), 2 full (drums and lead), 3 fullest. The first and last sections are light, so
// the return to the start is no jump.
int SectionIntensity(const MusicTrack& t, int section);

// The notes of bar b (0..bars-1), ordered by time; the same bar always gives the same notes.
void ComposeBar(const MusicTrack& t, int bar, std::vector<MusicEvent>& out);

// Reads one track; false with the reason in *error.
bool ParseMusicTrack(const std::string& name, const nlohmann::json& j, MusicTrack* out, std::string* error);

// Every track of a music document by name; bad tracks are left out with one error each.
std::map<std::string, MusicTrack> ParseMusicTracks(const nlohmann::json& doc,
                                                   std::vector<std::string>* errors);

}  // namespace bv
