/*
 * Loads one table of skill looks per engine, checks its rows and answers which look belongs to a
 * skill or to the call that makes its projectile. Of creates the table on first use; Awake runs
 * Check, which resolves the trail and end names and builds both lookups. Until Check has run,
 * ForSkill and ForHandler give null, and it must run again when rows are added, removed or moved,
 * since the lookups hold row positions.
 */
#include "combat/skill_fx_table.h"

#include <algorithm>

namespace bv {
namespace {

struct SkillFxStatics {
  Ref<SkillFxTable> table;
  bool tried = false;
};

constexpr std::pair<std::string_view, TrailKind> kTrails[] = {
    {"none", TrailKind::None},     {"sparks", TrailKind::Sparks}, {"smoke", TrailKind::Smoke},
    {"ribbon", TrailKind::Ribbon}, {"embers", TrailKind::Embers}, {"bubbles", TrailKind::Bubbles},
    {"swing", TrailKind::Swing}};
constexpr std::pair<std::string_view, EndKind> kEnds[] = {{"burst", EndKind::Burst},
                                                          {"ring", EndKind::Ring},
                                                          {"shards", EndKind::Shards},
                                                          {"flash", EndKind::Flash}};

}  // namespace

void SkillFxLook::Describe(Fields<SkillFxLook>& f) {
  f.Field("skill", &SkillFxLook::skill)
      .Field("color", &SkillFxLook::color)
      .Field("size", &SkillFxLook::size)
      .Field("trail", &SkillFxLook::trail)
      .Field("end", &SkillFxLook::end);
}

void SkillFxTable::Describe(Fields<SkillFxTable>& f) { f.Field("looks", &SkillFxTable::looks); }

// Skill 6 names the routine Spawn6, so it yields SpawnBullet5meluncur and not its own
// SpawnBullet6, which ten skills share; skill 1 has no routine and yields SpawnBullet1. A routine
// name that is not found falls back to the spawn call.
std::string_view ProducingCall(int n) {
  const SkillRow& row = SkillRowOf(n);
  if (!row.delayRoutine.empty())
    if (const DelayRoutine* d = FindDelayRoutine(row.delayRoutine)) return d->launchCall;
  return row.spawnCall;
}

SkillFxTable* SkillFxTable::Of(Engine& engine) {
  auto& s = engine.Statics<SkillFxStatics>();
  if (!s.table && !s.tried) {
    s.tried = true;  // a broken template is reported once, not on every shot
    if (GameObject* go = engine.Instantiate("SkillFxTable")) {
      engine.DontDestroyOnLoad(go);
      s.table = go->GetComponent<SkillFxTable>();
    }
    if (!s.table)
      engine.log().Write(LogLevel::Error, "SkillFxTable: the template is missing; skills show plainly");
  }
  return s.table.get();
}

// Rebuilds both lookups from nothing, so it can be called again. A row is indexed only when it
// passes every test, and the first good row for a skill wins.
std::vector<std::string> SkillFxTable::Check() {
  std::vector<std::string> errors;
  index_.fill(0);
  byCall_.clear();
  for (int n = kSkillCount; n >= 1; --n) byCall_[ProducingCall(n)] = n;  // the lowest skill wins
  for (size_t i = 0; i < looks.size(); ++i) {
    SkillFxLook& l = looks[i];
    const std::string at =
        "SkillFxTable: row " + std::to_string(i + 1) + " (skill " + std::to_string(l.skill) + "): ";
    // The skill is used as an index into index_ below, so a number out of range must end the row
    // here.
    if (l.skill < 1 || l.skill > kSkillCount) {
      errors.push_back(at + "the skill must be 1 to " + std::to_string(kSkillCount));
      continue;
    }
    bool ok = true;
    if (index_[static_cast<size_t>(l.skill)] != 0)
      errors.push_back(at + "the skill has a row already"), ok = false;
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(l.size >= kMinSize && l.size <= kMaxSize))
      errors.push_back(at + "size " + std::to_string(l.size) + " is outside 0.3..2.5"), ok = false;
    if (l.color.a < 0.5f)
      errors.push_back(at + "the colour is too faint to read (alpha below 0.5)"), ok = false;
    auto trail =
        std::find_if(std::begin(kTrails), std::end(kTrails), [&](auto& k) { return k.first == l.trail; });
    if (trail == std::end(kTrails)) errors.push_back(at + "unknown trail '" + l.trail + "'"), ok = false;
    auto end = std::find_if(std::begin(kEnds), std::end(kEnds), [&](auto& k) { return k.first == l.end; });
    if (end == std::end(kEnds)) errors.push_back(at + "unknown end effect '" + l.end + "'"), ok = false;
    if (!ok) continue;
    l.trailKind = trail->second;
    l.endKind = end->second;
    index_[static_cast<size_t>(l.skill)] = static_cast<int>(i + 1);
  }
  // A skill whose rows were all rejected above is not reported a second time as missing.
  for (int n = 1; n <= kSkillCount; ++n)
    if (index_[static_cast<size_t>(n)] == 0 &&
        std::none_of(looks.begin(), looks.end(), [n](const SkillFxLook& l) { return l.skill == n; }))
      errors.push_back("SkillFxTable: skill " + std::to_string(n) + " has no row");
  return errors;
}

void SkillFxTable::Awake() {
  for (const std::string& e : Check()) engine().log().Write(LogLevel::Error, e);
}

void SkillFxTable::OnDestroy() {
  auto& s = engine().Statics<SkillFxStatics>();
  // Clear the shared reference only when it is this table, so destroying a spare one leaves the
  // one in use in place.
  if (s.table.get() == this) s.table = nullptr;
}

// The result points into looks, so adding or removing rows can leave it dangling.
const SkillFxLook* SkillFxTable::ForSkill(int n) const {
  if (n < 1 || n > kSkillCount || index_[static_cast<size_t>(n)] == 0) return nullptr;
  return &looks[static_cast<size_t>(index_[static_cast<size_t>(n)] - 1)];
}

const SkillFxLook* SkillFxTable::ForHandler(std::string_view call) const {
  auto it = byCall_.find(call);
  return it == byCall_.end() ? nullptr : ForSkill(it->second);
}

}  // namespace bv
