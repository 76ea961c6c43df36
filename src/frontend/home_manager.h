// The home screen: a full-screen cover fades away when it opens and can fade back in before the
// screen is left; its buttons play the click.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class Image;

class HomeManager : public Behaviour {
  BV_BEHAVIOUR(HomeManager)
 public:
  Ref<Image> fadeScreenImage;  // enabled and opaque when the scene opens
  float fadeTimeDuration = 0.5f;

  static void Describe(Fields<HomeManager>& f);

  void Start() override;  // the opening fade-out
  void PlaySoundClick();
  void FadeScreen();  // the fade-in; the button's other actions load the next scene
  // Squashes the character by 2 % and springs it back, forever (on this object).
  Routine CharacterSpring(Ref<GameObject> character);

 private:
  Routine FadeOut();
  Routine FadeIn();
};

}  // namespace bv
