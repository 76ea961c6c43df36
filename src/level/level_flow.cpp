/*
 * Carries the local fighter from a touched finish line out of the match, and the player from a
 * level button into the lobby. The finish raises the player's level in memory at once; a routine
 * saves it three seconds later and leaves the room.
 */
#include "level/level_flow.h"

#include "audio/audio_manager.h"
#include "platform/anim/animator.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"
#include "progress/game_control.h"
#include "progress/pref_keys.h"

namespace bv {

bool IsLocalFighter(const Collider2D& other) {
  if (other.gameObject().CompareTag("LocalPlayer")) return true;
  // A collider on an untagged child still counts when the body it hangs on has the tag.
  Rigidbody2D* body = other.attachedRigidbody();
  return body && body->gameObject().CompareTag("LocalPlayer");
}

void scenechanger::Describe(Fields<scenechanger>& f) {
  f.Field("isian", &scenechanger::isian)
      .Method("sceneChanger", &scenechanger::sceneChanger)
      .NamedRoutine("ayolah", &scenechanger::ayolah);
}

void scenechanger::OnTriggerEnter2D(Collider2D& other) {
  if (!IsLocalFighter(other)) return;
  StartRoutine("ayolah");
  GameControl* record = GameControl::control();
  // With playerLevel 3 and isian 3 the level becomes 4; a second touch no longer matches, so it
  // counts once. The routine's wait lets Save see the new value.
  if (record && FinishOpensNext(record->playerLevel, isian)) ++record->playerLevel;
}

void scenechanger::sceneChanger() { engine().LoadScene(engine().sceneBuildIndex()); }

Routine scenechanger::ayolah() {
  co_await WaitForSeconds{3};
  if (GameControl* record = GameControl::control()) record->Save();
  // The match manager loads "Levels" once the room is left.
  NetworkClient& net = NetworkClient::Of(engine());
  // The objects go first, while the client is still in the room.
  net.DestroyPlayerObjects(net.localPlayer());
  net.LeaveRoom(true);
}

void finishanim::Describe(Fields<finishanim>& f) { f.Field("anima", &finishanim::anima); }

void finishanim::Start() { anima = gameObject().GetComponentInChildren<Animator>(); }

void finishanim::OnTriggerEnter2D(Collider2D& other) {
  if (anima && IsLocalFighter(other)) anima->SetTrigger("nyentuh");
}

void PindahLevel::Describe(Fields<PindahLevel>& f) {
  f.Field("valuea", &PindahLevel::valuea).Method("pindahLevelnya", &PindahLevel::pindahLevelnya);
}

void PindahLevel::pindahLevelnya() {
  engine().prefs().SetString(kPrefLevel, valuea);
  engine().LoadScene("Home1");
  if (AudioManager* audio = AudioManager::instance()) audio->PlaySound("click");
}

}  // namespace bv
