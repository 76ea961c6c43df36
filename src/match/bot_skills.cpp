/*
 * Works out how far each requested skill carries, so a bot can judge its distance. A skill number
 * leads through its table row to a spawn handler, and from there to the object or template the
 * fighter holds for it. An attack is measured from its hit box, anything else from the flight of
 * its projectile.
 */
#include "match/bot_skills.h"

#include <algorithm>
#include <cmath>

#include "combat/skill_table.h"
#include "platform/physics/physics.h"
#include "player/player_controller.h"

namespace bv {

namespace {

constexpr float kNearReach = 1.2f;  // a copy that does not fly (a shield, a blade at the feet)
constexpr float kFarthest = 12;     // beyond this a shot is a guess

// BulletSpeed times LifeTime of the template's projectile; 0 when it has none or does not move.
float FlightOf(Engine& engine, const TemplateRef& templ) {
  if (templ.empty()) return 0;
  std::string error;
  const Content::Doc* doc = engine.content().Template(templ.name, &error);
  if (!doc || !doc->json.contains("components") || !doc->json["components"].is_array()) return 0;
  for (const Json& c : doc->json["components"]) {
    if (!c.is_object()) continue;
    const auto speed = c.find("BulletSpeed");
    const auto life = c.find("LifeTime");
    // A component missing either number is passed over; the first one that has both decides the
    // result.
    if (speed == c.end() || life == c.end() || !speed->is_number() || !life->is_number()) continue;
    // A negative speed still covers ground and a negative life covers none: speed -10 with life
    // 0.5 gives 5.
    return std::fabs(speed->get<float>()) * std::max(0.0f, life->get<float>());
  }
  return 0;
}

BotSkill Reach(Engine& engine, const PlayerController& fighter, int number) {
  BotSkill s{number, kNearReach, false};
  const SkillRow& row = SkillRowOf(number);
  const SpawnHandler* h = FindSpawnHandler(row.spawnCall);
  // A trigger-only handler may leave the launch to the row's delay routine, so the lookup moves on
  // to the handler of that routine's launch call. If that call has no handler, the default reach
  // is returned.
  if (h && h->kind == HandlerKind::TriggerOnly && !row.delayRoutine.empty())
    if (const DelayRoutine* d = FindDelayRoutine(row.delayRoutine)) h = FindSpawnHandler(d->launchCall);
  if (!h) return s;
  const SkillObject* obj = fighter.Object(h->object);
  if (h->kind == HandlerKind::Attack) {
    s.melee = true;
    if (obj && obj->object) {
      const Transform& t = obj->object->transform();
      float half = 0.3f;
      if (auto* box = obj->object->GetComponent<BoxCollider2D>())
        half = std::fabs(box->size.x) / 2 + box->offset.x;
      s.reach = std::fabs(t.localPosition().x) + half;
    }
    return s;
  }
  const float flight = obj ? FlightOf(engine, obj->templ) : 0;
  // Speed 10 for 2 seconds gives 20, cut to 12 and ranged; speed 5 for 0.2 seconds gives 1, which
  // keeps the default 1.2 and counts as melee.
  if (flight > kNearReach) s.reach = std::min(flight, kFarthest);
  s.melee = flight <= kNearReach;
  return s;
}

}  // namespace

std::vector<BotSkill> BotSkillReach(Engine& engine, const PlayerController& fighter,
                                    const std::vector<int>& skills) {
  std::vector<BotSkill> out;
  for (int n : skills)
    if (n >= 1 && n <= kSkillCount) out.push_back(Reach(engine, fighter, n));
  return out;
}

}  // namespace bv
