/*
 * Runs the home screen's cover fades, click sound and character animation. Start launches the
 * fade-out, which disables the cover at the end; FadeScreen launches the fade-in, which enables it
 * again.
 */
#include "frontend/home_manager.h"

#include "audio/audio_manager.h"
#include "frontend/animate_controller.h"
#include "platform/ui/graphics.h"

namespace bv {

void HomeManager::Describe(Fields<HomeManager>& f) {
  f.Field("fadeScreenImage", &HomeManager::fadeScreenImage)
      .Field("fadeTimeDuration", &HomeManager::fadeTimeDuration)
      .Method("PlaySoundClick", &HomeManager::PlaySoundClick)
      .Method("FadeScreen", &HomeManager::FadeScreen);
}

void HomeManager::Start() { StartRoutine(FadeOut(), "FadeOut"); }

void HomeManager::PlaySoundClick() {
  if (AudioManager* audio = AudioManager::instance()) audio->PlaySound("click");
}

void HomeManager::FadeScreen() { StartRoutine(FadeIn(), "FadeIn"); }

Routine HomeManager::FadeOut() {
  co_await WaitForSeconds{0.1f};
  if (fadeScreenImage) fadeScreenImage->CrossFadeAlpha(0, fadeTimeDuration, false);
  // Waits for as long as the fade takes, so the cover is not disabled halfway through.
  co_await WaitForSeconds{fadeTimeDuration};
  if (fadeScreenImage) fadeScreenImage->SetEnabled(false);
}

Routine HomeManager::FadeIn() {
  if (fadeScreenImage) {
    fadeScreenImage->SetEnabled(true);
    // The zero-length fade makes the cover transparent at once, so the next one starts from 0
    // rather than from the current alpha.
    fadeScreenImage->CrossFadeAlpha(0, 0, true);
    fadeScreenImage->CrossFadeAlpha(1, fadeTimeDuration, false);
  }
  co_await WaitForSeconds{fadeTimeDuration};
}

Routine HomeManager::CharacterSpring(Ref<GameObject> character) {
  while (character) {
    // One round takes about 0.7 s. If the character goes away midway, both scale routines return
    // early on the empty reference and the loop ends.
    Ref<Transform> tr = &character->transform();
    co_await AnimateController::AnimateLocalScale(tr, {1, 1, 0}, {1, 0.98f, 0}, 0.5f, 0);
    co_await AnimateController::AnimateLocalScale(tr, {1, 0.98f, 0}, {1, 1, 0}, 0.2f, 0);
  }
}

}  // namespace bv
