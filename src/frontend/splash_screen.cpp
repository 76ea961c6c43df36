#include "frontend/splash_screen.h"

#include "audio/audio_manager.h"

namespace bv {

void SplashScreen::Describe(Fields<SplashScreen>& f) {
  f.Field("scene", &SplashScreen::scene).Method("TapToStart", &SplashScreen::TapToStart);
}

void SplashScreen::TapToStart() {
  if (AudioManager* audio = AudioManager::instance()) audio->PlaySound("click");
  // The sound table survives the load, so the click goes on across the change.
  engine().LoadScene(scene);
}

}  // namespace bv
