#include "level/level_music.h"

#include "audio/audio_manager.h"

namespace bv {

void LevelMusic::Describe(Fields<LevelMusic>& f) { f.Field("cue", &LevelMusic::cue); }

void LevelMusic::Start() {
  if (AudioManager* audio = AudioManager::instance(); audio && !cue.empty()) audio->PlayBgm(cue);
}

}  // namespace bv
