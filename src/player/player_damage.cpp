// Contacts, damage, death, respawn, the magazine display and the hit, health and ammunition effects.
#include "audio/audio_manager.h"
#include "level/fighter_contact.h"
#include "platform/net/client.h"
#include "player/fighter_events.h"
#include "player/fighter_look.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv {

// Each row acts on the fighter that an object of its tag touches; tags not in the table do nothing.
struct PlayerController::ContactEffects {
  using Effect = void (*)(PlayerController&, GameObject&);
  struct Row {
    std::string_view tag;
    Effect effect;
  };

  // A projectile hurts every fighter but its owner's.
  static void Hit(PlayerController& f, GameObject& go) {
    const Damaging* p = Damaging::Tagged(go);
    if (!p || p->DamageOwner() == f.m_Player) return;
    f.SetTrigger("IsHurting");
    f.TakeDamage(p->DamageAmount(), p->DamageOwner());
  }
  static void InstantDeath(PlayerController& f, GameObject&) {
    f.CurrentHealth = 0;
    if (f.IsMine()) f.Send("Die", RpcTarget::All);
  }
  template <int32_t Amount>
  static void Trap(PlayerController& f, GameObject&) {
    f.TrapHit(Amount);
  }
  static void Finish(PlayerController& f, GameObject&) {
    // The finish line ends the player's own level; a bot walking over it would stay frozen there.
    if (f.driven()) return;
    f.Hentikanini();
    f.SetTrigger("Powero");
    if (auto* am = AudioManager::instance()) am->PlaySound("wink");
    GameControl* gc = GameControl::control();
    f.Send("ApaSihWoy", RpcTarget::AllBuffered, {int32_t(gc ? gc->playerLevel : 0)});
    f.Send("Keluarincahaya", RpcTarget::All);
  }

  // clang-format off
  static constexpr Row kTable[] = {
      {"Bullet",        &Hit},           // another fighter's hit box
      {"Ranjau",        &InstantDeath},  // a deadly trap part: no hit effect, no kill credited
      {"Ranjau1",       &Trap<1>},       // trap parts and cannon balls
      {"Ranjau5",       &Trap<5>},
      {"Ranjau10",      &Trap<10>},
      {"BulletStatic",  &Hit},           // launched projectiles
      {"BulletStatic1", &Hit},
      {"BulletStatic2", &Hit},
      {"Finish",        &Finish},
  };
  // clang-format on
  static Effect Find(std::string_view tag) {
    for (const Row& r : kTable)
      if (r.tag == tag) return r.effect;
    return nullptr;
  }
};

void PlayerController::SetBarFill(const Ref<Image>& bar, float fill) {
  if (bar) bar->fillAmount = fill;
}

void PlayerController::SetHealthFill(float fill) { SetBarFill(PlayerHealthBar, fill); }

void PlayerController::ShowParticle(bool show) {
  if (particlefield) particlefield->SetActive(show);
}

void PlayerController::SetCollidersEnabled(bool on) {
  for (auto& c : myColliders)
    if (c) c->SetEnabled(on);
  if (m_FootColider) m_FootColider->SetEnabled(on);
}

bool PlayerController::FirstTouch(GameObject& other) {
  std::erase_if(touching_, [](const Touch& t) { return !t.projectile; });
  for (auto& t : touching_)
    if (t.projectile.get() == &other) return ++t.colliders == 1;
  touching_.push_back({&other, 1});
  return true;
}

void PlayerController::OnTriggerExit2D(Collider2D& other) {
  for (auto& t : touching_)
    if (t.projectile.get() == &other.gameObject()) --t.colliders;
  std::erase_if(touching_, [](const Touch& t) { return !t.projectile || t.colliders <= 0; });
}

void PlayerController::OnTriggerEnter2D(Collider2D& other) {
  GameObject& go = other.gameObject();
  if (ContactEffects::Effect effect = ContactEffects::Find(go.tag))
    if (FirstTouch(go)) effect(*this, go);
}

void PlayerController::TrapHit(int32_t amount) {
  CurrentHealth -= amount;
  if (auto* look = GetComponent<FighterLook>()) look->Hurt(amount);
  Send("GetDamageEffect", RpcTarget::All);
  SetHealthFill(static_cast<float>(CurrentHealth) / static_cast<float>(MaxHealth));
  checkifdeath();
}

void PlayerController::TakeDamage(int32_t damage, PlayerRef bulletOwner) {
  CurrentHealth -= damage;
  if (auto* look = GetComponent<FighterLook>()) look->Hurt(damage);
  Send("GetDamageEffect", RpcTarget::All);
  SetHealthFill(static_cast<float>(CurrentHealth) / static_cast<float>(MaxHealth));
  if (CurrentHealth > 0) return;
  // Only the victim's owner decides a death by a hit, once per life: another copy's health is a
  // guess until the owner's stream corrects it. The kill goes to the killer's own client, the one
  // writer of its "Kills", so no two clients write the counter from different views of it.
  if (!IsMine() || isDead) return;
  Send("KilledBy", RpcTarget::All, {bulletOwner});
  checkifdeath();
}

void PlayerController::KilledBy(PlayerRef killer) {
  FighterEvents* events = FighterEvents::Of(engine());
  if (!events) return;
  events->Defeated(killer, FightsAs(), IsMine() && !driven_);
  // The killer's client counts it: the local player's, or a bot this client drives (offline,
  // every player is this client's own).
  const NetworkClient& net = NetworkClient::Of(engine());
  if (killer != LocalPlayer() && net.ControllerOf(killer) != LocalPlayer() && !net.offlineMode()) return;
  events->KillCredited(killer);
}

void PlayerController::checkifdeath() {
  if (CurrentHealth > 0 || !IsMine()) return;
  SetTrigger("IsDead");
  Send("Die", RpcTarget::All);
  SetCollidersEnabled(false);
  if (m_Renderer) m_Renderer->SetEnabled(false);
}

void PlayerController::Die() {
  // Several clients may send "Die" for one death: one death per life.
  if (isDead) return;
  if (IsMine())
    if (FighterEvents* events = FighterEvents::Of(engine())) events->DeathCredited(Firer());
  SetTrigger("IsDead");
  StartRoutine(DoDie(), "DoDie");
}

Routine PlayerController::DoDie() {
  SetCollidersEnabled(false);
  isDead = true;
  canFire = false;
  canMove = false;
  CurrentHealth = 0;
  SetHealthFill(0);
  if (m_Body) {
    m_Body->SetVelocity({0, 0});
    m_Body->SetKinematic(true);
  }
  if (m_Renderer) m_Renderer->SetEnabled(false);
  BreakIt();
  co_await WaitForSeconds{0.1f};
  if (IsMine() && (driven_ || driver_)) {
    if (driver_) driver_->Down(*this);
  } else if (IsMine()) {
    if (FighterEvents* events = FighterEvents::Of(engine())) events->OwnFighterDown(*this);
  }
  SetBool("Live", false);
  SetTrigger("IsDead");
}

void PlayerController::BreakIt() {
  if (auto* am = AudioManager::instance()) am->PlaySound("daraha");
  if (pointCollect.empty()) return;
  GameObject* pieces = engine().Instantiate(pointCollect, transform().position(), 0);
  if (!pieces) return;
  for (Transform* c : pieces->transform().children())
    if (auto* rb = c->gameObject().GetComponent<Rigidbody2D>())
      rb->SetVelocity({engine().random().Range(-5.0f, 5.0f), 5});
  if (auto* look = GetComponent<FighterLook>()) look->ColourPieces(*pieces);
}

void PlayerController::Respawn() {
  SetBool("Live", true);
  Send("DoRespawn", RpcTarget::AllBuffered);
}

void PlayerController::DoRespawn() {
  Vec2 p = transform().position().xy();
  if (FighterEvents* events = FighterEvents::Of(engine()))
    if (auto point = events->RespawnPoint()) p = *point;
  transform().SetPosition({p.x, p.y, 0});
  CurrentHealth = MaxHealth;
  SetHealthFill(1);
  CurrentBullets = MaxBullets;
  Send("UpdateMagazine", RpcTarget::AllBuffered);
  isDead = false;
  canFire = true;
  canMove = true;
  // "Die" took every copy out of "Live"; the owner's Respawn only brings back its own.
  SetBool("Live", true);
  if (m_Renderer) m_Renderer->SetEnabled(true);
  SetCollidersEnabled(true);
  if (m_Body) m_Body->SetKinematic(false);
}

void PlayerController::UpdateMagazine() {
  if (!AmmoMagazie) return;
  const int count = AmmoMagazie->childCount();
  for (int i = 0; i < CurrentBullets && i < count; ++i)
    AmmoMagazie->GetChild(i)->gameObject().SetActive(true);
  // Every slot past the rounds held is hidden, also those a full charge showed beyond MaxBullets.
  for (int i = std::max(0, CurrentBullets); i < count; ++i)
    AmmoMagazie->GetChild(i)->gameObject().SetActive(false);
}

void PlayerController::OnCollisionEnter2D(const Collision2D& c) {
  GameObject* other = c.gameObject;
  if (!other) return;
  if (other->CompareTag("Supply")) {
    if (const Restock* s = other->GetComponent<Restock>()) {
      if (s->RestockKind() == Restock::Kind::Health) {
        CurrentHealth = std::min(MaxHealth, CurrentHealth + s->RestockAmount());
        Send("GetHealthEffect", RpcTarget::All);
        SetHealthFill(static_cast<float>(CurrentHealth) / static_cast<float>(MaxHealth));
      } else if (s->RestockKind() == Restock::Kind::Ammo) {
        CurrentBullets = std::min(MaxBullets, CurrentBullets + s->RestockAmount());
        Send("GetAmmoEffect", RpcTarget::All);
        Send("UpdateMagazine", RpcTarget::AllBuffered);
      }
    }
  }
  if (other->CompareTag("Collect")) {
    engine().Destroy(other);
    return;
  }
  if (other->CompareTag("MovingPlatform")) transform().SetParent(&other->transform());
}

void PlayerController::OnCollisionExit2D(const Collision2D& c) {
  if (c.gameObject && c.gameObject->CompareTag("MovingPlatform")) transform().SetParent(nullptr);
}

Routine PlayerController::PlayEffect(TemplateRef effect) {
  if (effect.empty()) co_return;
  Ref<GameObject> copy = engine().Instantiate(effect, transform().position(), 0, &transform());
  co_await WaitForSeconds{1.0f};
  if (copy) engine().Destroy(copy.get());
}

Routine PlayerController::GetDamageEffect() { return PlayEffect(PlayerHit); }
Routine PlayerController::GetHealthEffect() { return PlayEffect(PlayerGetHealth); }
Routine PlayerController::GetAmmoEffect() { return PlayEffect(PlayerGetAmmo); }

}  // namespace bv
