// The sound table's request path (a linear scan of the game's 58 names) and the save file's
// encode and decode. Goals: a request well under a microsecond; a save encoded or read in
// a few microseconds (the file is under a kilobyte and written from button handlers).
// The music made as it plays: goal at most 10 ms of one core per second of audio (1 percent
// of one core), for the busiest track; a new track starts in well under 1 ms.
#include <benchmark/benchmark.h>

#include <fstream>

#include "audio/audio_manager.h"
#include "game_registry.h"
#include "platform/audio/music_stream.h"
#include "progress/player_data.h"

namespace {

using namespace bv;

// Plays nothing, so only the table's own work is measured.
class SilentAudio : public AudioBackend {
 public:
  void Play(AudioSource& s) override { s.playing = true; }
  void Stop(AudioSource& s) override { s.playing = false; }
  bool IsPlaying(const AudioSource& s) const override { return s.playing; }
  void PlayOneShot(AudioSource&, const AudioClip&, float) override {}
  bool HasClip(const std::string&) const override { return true; }
};

void BM_PlaySoundLastOf58(benchmark::State& state) {
  EngineConfig cfg;
  cfg.contentDir = BV_CONTENT_DIR;
  cfg.echoLog = false;
  Engine e(cfg);
  EngineScope scope(e);
  e.AddSystem(std::make_unique<SilentAudio>());
  InstallGame(e);
  e.Instantiate("AudioManager");
  e.Frame(1.0f / 60);
  AudioManager* m = AudioManager::instance();
  std::string last = m->sounds.back().name;
  for (auto _ : state) m->PlaySound(last);
}
BENCHMARK(BM_PlaySoundLastOf58);

PlayerData Sample() {
  PlayerData d;
  d.playerLevel = 7;
  d.currentScore = 1234;
  for (int n = 1; n <= 100; n += 3) d.Skill(n) = true;
  return d;
}

void BM_EncodeSave(benchmark::State& state) {
  PlayerData d = Sample();
  for (auto _ : state) benchmark::DoNotOptimize(EncodePlayerData(d));
}
BENCHMARK(BM_EncodeSave);

void BM_DecodeSave(benchmark::State& state) {
  std::string bytes = EncodePlayerData(Sample());
  std::string err;
  for (auto _ : state) benchmark::DoNotOptimize(DecodePlayerData(bytes, &err));
}
BENCHMARK(BM_DecodeSave);

MusicTrack Track(const std::string& name) {
  std::ifstream in(std::string(BV_CONTENT_DIR) + "/audio/music.json");
  auto tracks = ParseMusicTracks(nlohmann::json::parse(in), nullptr);
  return tracks.count(name) ? tracks[name] : MusicTrack{};
}

// One second of a track at 44.1 kHz in the device's blocks of 1024 frames (the time shown is the
// cost of one second of audio); the track plays on
// from one iteration to the next, so every part of the arrangement is measured over a run.
void BM_MusicSecond(benchmark::State& state, const char* name) {
  MusicStream s(Track(name), 44100);
  std::vector<float> block(1024);
  for (auto _ : state) {
    for (int f = 0; f < 44100; f += 1024) s.Render(block.data(), std::min(1024, 44100 - f));
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK_CAPTURE(BM_MusicSecond, menu, "menu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicSecond, volcano, "volcano")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicSecond, skyfort, "skyfort")->Unit(benchmark::kMillisecond);

void BM_MusicStart(benchmark::State& state) {
  MusicTrack t = Track("menu");
  for (auto _ : state) benchmark::DoNotOptimize(std::make_shared<MusicStream>(t, 44100));
}
BENCHMARK(BM_MusicStart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
