// The in-match screen manager: the death screen (a full-screen advertisement, the respawn panel in
// place of the on-screen controls and a countdown before the respawn button can be pressed), the
// respawn button's action and three UI sound hooks. One per scene.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/net/value.h"
#include "platform/services/ads.h"
#include "platform/ui/controls.h"

namespace bv {

class UIManager : public Behaviour {
  BV_BEHAVIOUR(UIManager)
 public:
  Ref<GameObject> respawnPanel;
  Ref<GameObject> controlPanel;
  Ref<Button> respawnButton;
  Ref<Text> respawnText;
  Ref<Text> killerText;  // who took this player's fighter down, on the death screen
  int deadDuration = 10;
  std::vector<Ref<GameObject>> kunais;
  std::shared_ptr<InterstitialAd> interstitial;  // the advertisement for the next death  // the "Ranjau1"
                                                 // objects removed at the last respawn

  static void Describe(Fields<UIManager>& f);
  static UIManager* Instance();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Dump(DumpWriter& out) const override;

  // The death-screen countdown; the local fighter's death starts it on the fighter's own object.
  // It stops by itself if this manager goes away meanwhile.
  // A newer death screen, or a respawn, ends an older countdown still running.
  Routine OnPlayerDie();
  bool IsCountdown(uint64_t generation) const { return generation == countdown_; }
  void OnPlayerRespawn();
  // Names the player who dealt the last blow ("by Rin", in the player's colour) on the death screen
  // until the next respawn; nothing for a player the room does not know.
  void ShowKiller(PlayerRef killer);
  void RequestInterstitial();
  void ShowInterstitial();
  void PlaySoundClick();
  void PlaySoundShot();
  void PlaySoundwus();

 private:
  uint64_t countdown_ = 0;  // the latest countdown
};

}  // namespace bv
