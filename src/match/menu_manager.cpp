/*
 * Runs the pause menu and the master volume. The preference kPrefVolume holds the chosen level and
 * the audio listener the level in force; muting changes only the listener, so the chosen level
 * survives it. Start brings the two together before the player can change either. Leaving takes
 * two steps: ReturnToLoby asks to leave the room, and the next scene is loaded only from
 * OnLeftRoom.
 */
#include "match/menu_manager.h"

#include "platform/audio/audio.h"
#include "platform/core/dump.h"

namespace bv {

void MenuManager::Describe(Fields<MenuManager>& f) {
  f.Field("menuCanvas", &MenuManager::menuCanvas)
      .Field("muteButton", &MenuManager::muteButton)
      .Field("muteButton2", &MenuManager::muteButton2)
      .Field("mutedButtonSprite", &MenuManager::mutedButtonSprite)
      .Field("unmutedButtonSprite", &MenuManager::unmutedButtonSprite)
      .Field("volumeSlider", &MenuManager::volumeSlider)
      .Field("loadFirstSceneWhenLeft", &MenuManager::loadFirstSceneWhenLeft)
      .Method("ToggleMute", &MenuManager::ToggleMute)
      .Method("Continue", &MenuManager::Continue)
      .Method("UpdateSoundVolume", &MenuManager::UpdateSoundVolume)
      .Method("ReturnToLoby", &MenuManager::ReturnToLoby)
      .Method("QuitToDesktop", &MenuManager::QuitToDesktop);
}

void MenuManager::Start() {
  isMuted = false;
  Prefs& prefs = engine().prefs();
  // Asked before the slider moves: its change handler stores "volume" too.
  if (prefs.HasKey(kPrefVolume)) {
    float stored = prefs.GetFloat(kPrefVolume, 0);
    if (volumeSlider) volumeSlider->SetValue(stored);
    // The stored volume holds from the start, not only once the slider reports a change.
    AudioListener::SetVolume(stored);
    return;
  }
  // No level stored yet: half volume becomes the stored level, the one in force and the slider's
  // position.
  prefs.SetFloat(kPrefVolume, 0.5f);
  AudioListener::SetVolume(0.5f);
  if (volumeSlider) volumeSlider->SetValue(0.5f);
}

void MenuManager::Update() {
  if (!engine().input().GetKeyDown("Escape") || !menuCanvas) return;
  if (menuCanvas->activeSelf()) {
    menuCanvas->SetActive(false);
  } else {
    menuCanvas->SetActive(true);
    // Start does not touch the button pictures, so the face is matched to isMuted as the menu
    // opens.
    SetFace(muteButton, isMuted);
  }
}

void MenuManager::SetFace(const Ref<GameObject>& button, bool muted) {
  if (!button) return;
  if (auto* image = button->GetComponent<Image>())
    image->sprite = muted ? mutedButtonSprite : unmutedButtonSprite;
}

void MenuManager::ToggleMute() {
  if (isMuted) {
    SetFace(muteButton, false);
    SetFace(muteButton2, false);
    // Muting left the preference alone, so it gives back the earlier level: 0.3 muted to 0 returns
    // as 0.3.
    AudioListener::SetVolume(engine().prefs().GetFloat(kPrefVolume, 0));
    isMuted = false;
  } else {
    SetFace(muteButton, true);
    SetFace(muteButton2, true);
    AudioListener::SetVolume(0);
    isMuted = true;
  }
}

// Moving the slider also ends a mute: the new level is heard at once and stored, and isMuted is
// cleared so that the next ToggleMute mutes again.
void MenuManager::UpdateSoundVolume() {
  if (!volumeSlider) return;
  float v = volumeSlider->value();
  AudioListener::SetVolume(v);
  engine().prefs().SetFloat(kPrefVolume, v);
  SetFace(muteButton, false);
  isMuted = false;
}

void MenuManager::Continue() {
  if (menuCanvas) menuCanvas->SetActive(false);
}

void MenuManager::ReturnToLoby() { net().LeaveRoom(true); }

void MenuManager::OnLeftRoom() {
  const auto& build = engine().content().buildScenes();
  // The list is tested first because front() on an empty one is undefined.
  if (loadFirstSceneWhenLeft && !build.empty()) net().LoadLevel(build.front());
}

void MenuManager::QuitToDesktop() { engine().Quit(); }

void MenuManager::Dump(DumpWriter& out) const {
  out.Set("isMuted", isMuted).Set("menuShown", menuCanvas && menuCanvas->activeSelf());
}

}  // namespace bv
