// Plays one clip, chosen at random, from a list; called by name from the content that carries it.
#pragma once

#include <vector>

#include "platform/audio/audio.h"

namespace bv {

class specialkentut : public Behaviour {
  BV_BEHAVIOUR(specialkentut)
 public:
  Ref<AudioSource> randomSound;
  std::vector<AudioClip> audioSources;
  static void Describe(Fields<specialkentut>& f) {
    f.Field("randomSound", &specialkentut::randomSound)
        .Field("audioSources", &specialkentut::audioSources)
        .Method("bunyikankentut", &specialkentut::bunyikankentut);
  }
  void bunyikankentut();
};

}  // namespace bv
