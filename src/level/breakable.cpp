/*
 * A trigger contact with a listed tag leads to Break, which plays the sound, switches the object
 * off and scatters the pieces of a separate template.
 */
#include "level/breakable.h"

#include "audio/audio_manager.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace bv {

bool breakableobject::BreaksOn(std::string_view tag) {
  return tag == "Bullet" || tag == "Ranjau10" || tag == "BulletStatic" || tag == "BulletStatic1";
}

void breakableobject::OnTriggerEnter2D(Collider2D& other) {
  if (BreaksOn(other.gameObject().tag)) Break();
}

void breakableobject::Break() {
  // Two hits in one physics step reach it before it is switched off.
  if (broken_) return;
  broken_ = true;
  if (AudioManager* audio = AudioManager::instance()) audio->PlaySound("break");
  gameObject().SetActive(false);
  // With no template set, the object just disappears.
  if (brokenbits.empty()) return;
  GameObject* bits = engine().Instantiate(brokenbits, transform().position(), 0);
  if (!bits) return;
  Random& rnd = engine().random();
  for (Transform* piece : bits->transform().children()) {
    // Every piece flies upward at 5 to 10 and drifts sideways by up to 2 either way. A piece
    // without a body is logged and stays where it was created, while the others still fly.
    if (auto* rb = piece->gameObject().GetComponent<Rigidbody2D>())
      rb->SetVelocity({rnd.Range(-2.0f, 2.0f), rnd.Range(5.0f, 10.0f)});
    else
      LogError("breakable " + gameObject().Path() + ": piece '" + piece->gameObject().name + "' has no body");
  }
}

}  // namespace bv
