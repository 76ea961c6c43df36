// The in-match pause menu: Escape shows and hides it; a master-volume slider kept in the preference
// "volume", a mute toggle shown on two buttons, continue, return to the lobby and quit. The match
// goes on behind it.
#pragma once

#include "platform/core/engine.h"
#include "platform/net/net_behaviour.h"
#include "platform/ui/controls.h"
#include "progress/pref_keys.h"

namespace bv {

class MenuManager : public NetBehaviour {
  BV_BEHAVIOUR(MenuManager)
 public:
  Ref<GameObject> menuCanvas;
  Ref<GameObject> muteButton;  // each with an Image whose picture is the face
  Ref<GameObject> muteButton2;
  UISprite mutedButtonSprite;
  UISprite unmutedButtonSprite;
  Ref<Slider> volumeSlider;
  // Whether leaving the room loads the build's first scene. Off in a level whose match manager
  // already loads "Levels" when the room is left, so only one load is asked for.
  bool loadFirstSceneWhenLeft = true;

  bool isMuted = false;

  static void Describe(Fields<MenuManager>& f);

  void Start() override;
  void Update() override;
  void Dump(DumpWriter& out) const override;

  void ToggleMute();
  void Continue();
  void UpdateSoundVolume();
  void ReturnToLoby();
  void QuitToDesktop();
  void OnLeftRoom() override;

 private:
  void SetFace(const Ref<GameObject>& button, bool muted);
};

}  // namespace bv
