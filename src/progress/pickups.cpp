/*
 * Turns contact with the object tagged "LocalPlayer" into progress in the GameControl record. One
 * pick-up sets a skill flag and saves, another adds a point, and apaapaanini hides a level's
 * pick-ups at the start when their skills are already held. Without a record, pick-ups still
 * vanish but nothing is stored.
 */
#include "progress/pickups.h"

#include <charconv>

#include "platform/physics/physics.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"
#include "progress/progress_sounds.h"

namespace bv {
namespace {
void Play(std::string_view name) { PlayProgressSound(Engine::Current(), name); }
bool IsLocalFighter(Collider2D& other) { return other.gameObject().CompareTag("LocalPlayer"); }
}  // namespace

// Returns the skill number in a flag name, or 0 if it is none. "b37" gives 37; "b07" fails on the
// leading zero, "b3x" because the digits end too early, and "btncharge" on its length.
int SkillOfFlagName(std::string_view flag) {
  if (flag.size() < 2 || flag.size() > 4 || flag[0] != 'b' || flag[1] == '0') return 0;
  int n = 0;
  auto [end, ec] = std::from_chars(flag.data() + 1, flag.data() + flag.size(), n);
  if (ec != std::errc() || end != flag.data() + flag.size()) return 0;
  return n >= 1 && n <= PlayerData::kSkills ? n : 0;
}

void jikadiamengenai::Describe(Fields<jikadiamengenai>& f) {
  f.Field("buttonapaini", &jikadiamengenai::buttonapaini)
      .Field("buttonya", &jikadiamengenai::buttonya)
      .Method("checkbtn", &jikadiamengenai::checkbtn);
}

void jikadiamengenai::OnTriggerEnter2D(Collider2D& other) {
  // checkbtn deactivates this object, so a further contact in the same step ends here and does not
  // collect twice.
  if (!IsLocalFighter(other) || !gameObject().activeInHierarchy()) return;
  Play("collect");
  checkbtn();
}

void jikadiamengenai::checkbtn() {
  gameObject().SetActive(false);
  GameControl* record = GameControl::control();
  if (int n = SkillOfFlagName(buttonapaini); n > 0) {
    if (record) record->Skill(n) = true;
    if (buttonya)
      if (auto* img = buttonya->GetComponent<Image>()) img->color = Color{1, 1, 1, 1};
  } else {
    engine().log().Write(LogLevel::Warning, "skill pick-up " + gameObject().name +
                                                " names no skill flag: \"" + buttonapaini + "\"");
  }
  // Save writes the whole record, so this also stores points from pointtoadd, which does not save
  // by itself.
  if (record) record->Save();
}

void pointtoadd::OnTriggerEnter2D(Collider2D& other) {
  if (taken_ || !IsLocalFighter(other)) return;
  // Set before Destroy, so another contact arriving while the object still exists adds no second
  // point.
  taken_ = true;
  Play("collect");
  if (GameControl* record = GameControl::control()) ++record->currentScore;
  engine().Destroy(&gameObject());
}

void apaapaanini::Describe(Fields<apaapaanini>& f) {
  f.Field("levelBrapa", &apaapaanini::levelBrapa)
      .Field("satu", &apaapaanini::satu)
      .Field("dua", &apaapaanini::dua)
      .Field("tiga", &apaapaanini::tiga)
      .Field("empat", &apaapaanini::empat)
      .Field("lima", &apaapaanini::lima)
      .Field("enam", &apaapaanini::enam)
      .Field("tujuh", &apaapaanini::tujuh)
      .Field("delapan", &apaapaanini::delapan)
      .Field("sembilan", &apaapaanini::sembilan)
      .Field("sepuluh", &apaapaanini::sepuluh);
}

std::array<GameObject*, 10> apaapaanini::Pickups() const {
  // Order matters: slot j - 1 must hold the pick-up for the level's j-th skill.
  return {satu.get(), dua.get(),   tiga.get(),    empat.get(),    lima.get(),
          enam.get(), tujuh.get(), delapan.get(), sembilan.get(), sepuluh.get()};
}

void apaapaanini::Start() {
  int level = 0;
  // Only an exact "Level1" to "Level10" matches; other text leaves level at 0 and hides nothing.
  for (int k = 1; k <= 10; ++k)
    if (levelBrapa == "Level" + std::to_string(k)) level = k;
  GameControl* record = GameControl::control();
  if (level == 0 || !record) return;
  auto pickups = Pickups();
  // Each level owns ten consecutive skills: for "Level3" and j = 4 the skill is 10 * 2 + 4 = 24,
  // and its pick-up is slot 3, empat.
  for (int j = 1; j <= 10; ++j)
    if (record->Skill(10 * (level - 1) + j) && pickups[j - 1]) pickups[j - 1]->SetActive(false);
}

void disablethisobj::Describe(Fields<disablethisobj>& f) {
  f.Field("apala", &disablethisobj::apala).Method("woyuwwkef", &disablethisobj::woyuwwkef);
}

void disablethisobj::woyuwwkef() {
  // Tests this object's own tag, "Player", not the "LocalPlayer" tag that the pick-ups look for.
  if (gameObject().CompareTag("Player") && apala) apala->SetActive(false);
}

}  // namespace bv
