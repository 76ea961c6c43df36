/*
 * Hands the level's cue to the engine's music player once, at level start.
 */
#include "level/level_music.h"

#include "audio/music_player.h"

namespace bv {

void LevelMusic::Describe(Fields<LevelMusic>& f) { f.Field("cue", &LevelMusic::cue); }

void LevelMusic::Start() { MusicPlayer::Of(engine()).Play(cue); }

}  // namespace bv
