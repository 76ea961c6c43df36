// The spawn and launch handlers of the skill table and the delay routines that send launch calls.
#include "combat/skill_fx.h"
#include "combat/skill_table.h"
#include "level/bullet.h"
#include "player/player_controller.h"

namespace bv {

namespace {

// Initialises the named projectile behaviour of an object; false when it has none.
bool InitializeAs(GameObject& go, ProjectileClass c, float direction, PlayerRef owner) {
  switch (c) {
    case ProjectileClass::Bullet:
      if (auto* b = go.GetComponent<Bullet>()) return b->Initialize(direction, owner), true;
      return false;
    case ProjectileClass::BulletStatic:
      if (auto* b = go.GetComponent<BulletStatic>()) return b->Initialize(direction, owner), true;
      return false;
    case ProjectileClass::BulletStatic1:
      if (auto* b = go.GetComponent<BulletStatic1>()) return b->Initialize(direction, owner), true;
      return false;
    case ProjectileClass::BulletStatic2:
      if (auto* b = go.GetComponent<BulletStatic2>()) return b->Initialize(direction, owner), true;
      return false;
  }
  return false;
}

const SkillFxLook* LookOf(Engine& engine, std::string_view call) {
  const SkillFxTable* table = SkillFxTable::Of(engine);
  return table ? table->ForHandler(call) : nullptr;
}

}  // namespace

void PlayerController::RunSpawnHandler(const SpawnHandler& h, PlayerRef owner, bool facedRight) {
  // The copy's own scale comes by the unreliable stream and may not show the turn made just before
  // the shot; the shot and the anchors it leaves from must be on the firing player's side.
  if (!IsMine()) FaceTo(facedRight);
  if (h.kind != HandlerKind::Launch) SetTrigger(h.trigger);
  if (h.kind == HandlerKind::TriggerOnly) return;
  const float direction = transform().localScale().x;
  const SkillObject* obj = Object(h.object);
  if (h.kind == HandlerKind::Attack) {
    if (!obj || !obj->object) return;
    if (!InitializeAs(*obj->object, h.behaviour, direction, owner))
      LogWarning(std::string(h.name) + ": attack object has no " +
                 std::string(ProjectileClassName(h.behaviour)));
    else if (const SkillFxLook* look = LookOf(engine(), h.name))
      StrikeSkillFx(engine(), *look, obj->object->transform().position(), direction);
    return;
  }
  Transform* anchor = Anchor(AnchorName(h.anchor));
  if (!obj || obj->templ.empty() || !anchor) return;
  GameObject* copy = engine().Instantiate(obj->templ, anchor->position(), 0);
  if (copy && !InitializeAs(*copy, h.behaviour, direction, owner))
    LogWarning(std::string(h.name) + ": " + obj->templ.name + " has no " +
               std::string(ProjectileClassName(h.behaviour)));
  else if (const SkillFxLook* look = copy ? LookOf(engine(), h.name) : nullptr)
    DressSkillCopy(engine(), *look, *copy, direction);
}

Routine PlayerController::DelayLaunch(const DelayRoutine* d) {
  co_await WaitForSeconds{d->wait};
  Send(d->launchCall, RpcTarget::All, {Firer(), Facing()});
}

void PlayerController::StartDelayRoutine(const DelayRoutine& d) {
  StartRoutine(DelayLaunch(&d), std::string(d.name));
}

}  // namespace bv
