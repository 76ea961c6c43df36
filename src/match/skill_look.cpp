/*
 * Derives a skill's look from its row in the skill table: the row decides the family, the family
 * fixes colour and icon, and the dark shade is computed from the colour.
 */
#include "match/skill_look.h"

#include "combat/skill_table.h"

namespace bv {

SkillLook SkillLookOf(int n) {
  SkillLook look;
  SkillFamily f = SkillFamily::Unknown;
  // Numbers outside the range never reach the table and keep the Unknown family.
  if (n >= 1 && n <= kSkillCount) {
    const SkillRow& row = SkillRowOf(n);
    const SpawnHandler* h = FindSpawnHandler(row.spawnCall);
    // The order decides: the name is tested before the delay and the handler, so a sword skill
    // with a delay routine stays Sword. Without a handler, only the name or the delay can give a
    // family.
    if (row.spawnCall.starts_with("SpawnPedang"))
      f = SkillFamily::Sword;
    else if (row.spawnCall.starts_with("SpawnShield"))
      f = SkillFamily::Shield;
    else if (!row.delayRoutine.empty())
      f = SkillFamily::Launch;
    else if (h && h->kind == HandlerKind::Attack)
      f = SkillFamily::Strike;
    else if (h)
      f = SkillFamily::Shot;
  }
  look.family = f;
  switch (f) {
    case SkillFamily::Sword:
      look.color = {1.0f, 0.55f, 0.24f, 1};
      look.icon = "⚔";
      break;
    case SkillFamily::Shield:
      look.color = {0.31f, 0.70f, 1.0f, 1};
      look.icon = "◈";
      break;
    case SkillFamily::Launch:
      look.color = {0.70f, 0.42f, 1.0f, 1};
      look.icon = "☄";
      break;
    case SkillFamily::Strike:
      look.color = {1.0f, 0.31f, 0.42f, 1};
      look.icon = "✸";
      break;
    case SkillFamily::Shot:
      look.color = {1.0f, 0.83f, 0.31f, 1};
      look.icon = "✦";
      break;
    case SkillFamily::Unknown:
      look.color = {0.60f, 0.64f, 0.71f, 1};
      look.icon = "✧";
      break;
  }
  // Each channel is scaled by 0.55 while alpha stays 1, so a red of 1.0 becomes 0.55.
  look.dark = {look.color.r * 0.55f, look.color.g * 0.55f, look.color.b * 0.55f, 1};
  return look;
}

}  // namespace bv
