// An engine with the recording audio backend and the game's real sound table template.
#pragma once

#include <memory>
#include <string>

#include "../support/game_fixture.h"
#include "audio/audio_manager.h"

namespace bv::test {

class AudioTest : public GameTest {
 protected:
  AudioTest() : GameTest(11) {}
  // A started table from a template; `sounds` and `bgms` are lists of [name, clip] pairs.
  AudioManager& Table(const Json& sounds, const Json& bgms, const std::string& name = "T") {
    Json s = Json::array(), b = Json::array();
    for (auto& e : sounds)
      s.push_back({{"name", e[0]}, {"clip", {{"name", e[1]}}}, {"randomVolume", 0}, {"randomPitch", 0}});
    for (auto& e : bgms) b.push_back({{"name", e[0]}, {"clip", {{"name", e[1]}}}});
    engine->content().AddTemplate(
        name,
        {{"name", name},
         {"components",
          {{{"type", "AudioSource"}},
           {{"type", "AudioManager"}, {"bgmAudioSource", {{"ref", "."}}}, {"sounds", s}, {"bgms", b}}}}});
    GameObject* go = engine->Instantiate(name);
    EXPECT_TRUE(go);
    engine->Frame(1.0f / 60);
    return *go->GetComponent<AudioManager>();
  }
  AudioSource& Channel(AudioManager& m, int i) {
    return *m.transform().GetChild(i)->gameObject().GetComponent<AudioSource>();
  }
  AudioSource& Music(AudioManager& m) { return *m.bgmAudioSource; }
  bool Warned(const std::string& text) const {
    for (auto& l : engine->log().Captured())
      if (l.level == LogLevel::Warning && l.text == text) return true;
    return false;
  }

};

}  // namespace bv::test
