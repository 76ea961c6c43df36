/*
 * Runs the screen between the local fighter's death and its respawn. OnPlayerDie hands out the
 * Countdown routine, which swaps the controls for the respawn panel and unlocks the button at its
 * end; OnPlayerRespawn reverses that, removes the traps and revives the fighter. Both raise
 * countdown_, and a running countdown stops once its own number is no longer the current one. The
 * advertisement is requested at Start and again at each respawn, so a death only shows what was
 * asked for earlier.
 */
#include "match/ui_manager.h"

#include <string>

#include "audio/audio_manager.h"
#include "match/kill_feed.h"
#include "platform/core/dump.h"
#include "platform/services/services.h"
#include "player/fighter_colors.h"
#include "player/player_controller.h"

namespace bv {
namespace {

struct UIManagerStatics {
  Ref<UIManager> instance;
};

// Does nothing while there is no AudioManager, so the sound hooks can be called without one.
void Play(std::string_view name) {
  if (auto* audio = AudioManager::instance()) audio->PlaySound(name);
}

// A countdown that is no longer the latest stops without touching the screen: one countdown per
// death, ten steps, whatever ran before it.
Routine Countdown(Ref<UIManager> self, uint64_t generation) {
  if (!self) co_return;
  self->ShowInterstitial();
  if (self->respawnPanel) self->respawnPanel->SetActive(true);
  if (self->controlPanel) self->controlPanel->SetActive(false);
  if (self->respawnButton) self->respawnButton->interactable = false;
  // Read once, so changing deadDuration during a countdown does not alter it. With 10 the text
  // runs from 10 down to 1, a second each; with 0 or less the loop is skipped and the button
  // unlocks at once.
  const int passes = self->deadDuration;
  int value = passes;
  for (int pass = 0; pass < passes; ++pass) {
    if (self->respawnText) self->respawnText->text = std::to_string(value);
    --value;
    co_await WaitForSeconds{1};
    // The manager may have gone or the player respawned during the wait, so both are checked
    // before the screen is touched again. If this is countdown 1 and a respawn has raised
    // countdown_ to 2, it ends here and leaves the button alone.
    if (!self || !self->IsCountdown(generation)) co_return;
  }
  if (self->respawnText) self->respawnText->text.clear();
  if (self->respawnButton) self->respawnButton->interactable = true;
}

}  // namespace

void UIManager::Describe(Fields<UIManager>& f) {
  f.Field("respawnPanel", &UIManager::respawnPanel)
      .Field("controlPanel", &UIManager::controlPanel)
      .Field("respawnButton", &UIManager::respawnButton)
      .Field("respawnText", &UIManager::respawnText)
      .Field("killerText", &UIManager::killerText)
      .Field("deadDuration", &UIManager::deadDuration)
      .Method("OnPlayerRespawn", &UIManager::OnPlayerRespawn)
      .Method("RequestInterstitial", &UIManager::RequestInterstitial)
      .Method("ShowInterstitial", &UIManager::ShowInterstitial)
      .Method("PlaySoundClick", &UIManager::PlaySoundClick)
      .Method("PlaySoundShot", &UIManager::PlaySoundShot)
      .Method("PlaySoundwus", &UIManager::PlaySoundwus)
      .NamedRoutine("OnPlayerDie", &UIManager::OnPlayerDie);
}

UIManager* UIManager::Instance() {
  Engine* e = Engine::TryCurrent();
  return e ? e->Statics<UIManagerStatics>().instance.get() : nullptr;
}

void UIManager::Awake() {
  auto& slot = engine().Statics<UIManagerStatics>().instance;
  // The first manager keeps the slot and a later duplicate removes itself, leaving the slot as it
  // was.
  if (slot && slot.get() != this) {
    engine().Destroy(this);
    return;
  }
  slot = this;
}

void UIManager::Start() { RequestInterstitial(); }

void UIManager::OnDestroy() {
  if (interstitial) interstitial->Destroy();
}

// The number goes up as the call is made, so an older countdown is already outdated when the new
// one gets its own.
Routine UIManager::OnPlayerDie() { return Countdown(Ref<UIManager>(this), ++countdown_); }

void UIManager::OnPlayerRespawn() {
  ++countdown_;  // a countdown still running belongs to a death that is over
  // Emptied first, so that the list holds just the traps found by this respawn.
  kunais.clear();
  for (GameObject* trap : engine().FindGameObjectsWithTag("Ranjau1")) {
    kunais.emplace_back(trap);
    // Out of play at once, so it cannot touch the fighter before the end-of-frame removal.
    trap->SetActive(false);
    engine().Destroy(trap);
  }
  if (GameObject* fighter = PlayerController::LocalPlayerInstance())
    if (auto* pc = fighter->GetComponent<PlayerController>()) pc->Respawn();
  // Asked for now so that it has the whole of the next life to load.
  RequestInterstitial();
  if (respawnPanel) respawnPanel->SetActive(false);
  if (controlPanel) controlPanel->SetActive(true);
  if (killerText) killerText->text.clear();
  Play("respawn");
}

void UIManager::ShowKiller(PlayerRef killer) {
  if (!killerText) return;
  std::string name = RoomNickName(engine(), killer);
  killerText->text = name.empty() ? std::string() : "by " + name;
  killerText->color = FighterColorOf(engine(), killer).body;
}

void UIManager::RequestInterstitial() {
  Services& services = Services::Of(engine());
  // The previous one is let go, not destroyed.
  interstitial = services.ads().CreateInterstitial(services.settings().ads.interstitialUnitId);
  if (interstitial) interstitial->LoadAd(services.settings().MakeAdRequest());
}

void UIManager::ShowInterstitial() {
  if (interstitial) interstitial->Show();
}
void UIManager::PlaySoundClick() { Play("click"); }
void UIManager::PlaySoundShot() { Play("shot"); }
void UIManager::PlaySoundwus() { Play("wus"); }

void UIManager::Dump(DumpWriter& out) const {
  out.Set("deathScreen", respawnPanel && respawnPanel->activeSelf())
      .Set("countdown", respawnText ? respawnText->text : std::string())
      .Set("respawnReady", respawnButton && respawnButton->interactable)
      .Set("killer", killerText ? killerText->text : std::string());
}

}  // namespace bv
