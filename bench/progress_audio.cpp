// The sound table's request path (a linear scan of the game's 58 names) and the save file's
// encode and decode. Goals: a request well under a microsecond; a save encoded or read in
// a few microseconds (the file is under a kilobyte and written from button handlers).
#include <benchmark/benchmark.h>

#include "audio/audio_manager.h"
#include "game_registry.h"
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

}  // namespace

BENCHMARK_MAIN();
