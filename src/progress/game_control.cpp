/*
 * Keeps one progress record per engine and moves it between memory and disk. Awake claims the
 * engine's slot or destroys the duplicate, Start loads only for the slot's holder, and control()
 * hands that holder out. Save and Load deal with the PlayerData part alone, and both give up when
 * the engine has no persistent data path.
 */
#include "progress/game_control.h"

#include "platform/core/dump.h"
#include "progress/save_file.h"

namespace bv {
namespace {
// Kept in the engine's statics rather than in a C++ global, so each engine has its own record.
struct GameControlStatics {
  Ref<GameControl> control;
};
}  // namespace

void GameControl::Describe(Fields<GameControl>& f) {
  f.Field("CurrentHealth", &PlayerData::CurrentHealth)
      .Field("currentScore", &PlayerData::currentScore)
      .Field("awalan", &PlayerData::awalan)
      .Field("telahdiberinama", &PlayerData::telahdiberinama)
      .Field("notigagal", &PlayerData::notigagal)
      .Field("btncharge", &PlayerData::btncharge)
      .Field("setcontrol", &PlayerData::setcontrol)
      .Field("guider", &PlayerData::guider)
      .Field("playerLevel", &PlayerData::playerLevel)
      .Field("flymode", &PlayerData::flymode)
      .Field("showed", &PlayerData::showed)
      .Field("controlbtn", &PlayerData::controlbtn);
  // Registers the skill flags by name pattern, a 'b' followed by a digit from 1 to 9: "b37"
  // passes, while "btncharge", already listed above, does not.
  for (auto& m : Members())
    if (m.name.size() > 1 && m.name[0] == 'b' && m.name[1] >= '1' && m.name[1] <= '9')
      f.Field(m.name.data(), m.flag);
  f.Method("Save", &GameControl::Save).Method("Load", &GameControl::Load);
}

GameControl* GameControl::control() { return Engine::Current().Statics<GameControlStatics>().control.get(); }

void GameControl::Awake() {
  auto& slot = engine().Statics<GameControlStatics>().control;
  if (!slot) {
    engine().DontDestroyOnLoad(&gameObject());
    slot = this;
  } else if (slot.get() != this) {
    engine().Destroy(&gameObject());
  }
}

void GameControl::Start() {
  if (control() == this) Load();
}

std::filesystem::path GameControl::SavePath() const { return SaveFilePath(engine().persistentDataPath()); }

void GameControl::Save() {
  if (engine().persistentDataPath().empty()) {
    engine().log().Write(LogLevel::Error, "progress not saved: the engine has no persistent data path");
    return;
  }
  // Copies only the PlayerData base, leaving the Behaviour part out of what is written.
  PlayerData data = *this;
  std::string err = WriteSaveFile(SavePath(), data);
  if (!err.empty()) engine().log().Write(LogLevel::Error, "progress not saved: " + err);
}

void GameControl::Load() {
  if (engine().persistentDataPath().empty()) return;
  auto path = SavePath();
  SaveFileRead r = ReadSaveFile(path);
  switch (r.status) {
    case SaveFileRead::Missing:
      return;
    case SaveFileRead::Loaded:
      // Assigning through the base reference replaces the progress values and leaves the component
      // itself alone.
      static_cast<PlayerData&>(*this) = r.data;
      return;
    // The file stays where it is; only a damaged one is moved.
    case SaveFileRead::Unreadable:
      engine().log().Write(LogLevel::Error, "progress not loaded: " + r.error);
      return;
    case SaveFileRead::Damaged: {
      std::string err;
      // An empty path means the move failed; the log line then carries err in place of the new
      // location.
      auto aside = SetAsideDamaged(path, &err);
      engine().log().Write(LogLevel::Error,
                           "progress not loaded, the save file is damaged: " + r.error +
                               (aside.empty() ? "; " + err : "; moved to " + aside.string()));
      return;
    }
  }
}

void GameControl::Dump(DumpWriter& out) const {
  int unlocked = 0;
  // Skill numbers start at 1, not 0.
  for (int n = 1; n <= kSkills; ++n) unlocked += Skill(n) ? 1 : 0;
  out.Set("playerLevel", playerLevel)
      .Set("currentScore", currentScore)
      .Set("guider", guider)
      .Set("skills", unlocked);
}

}  // namespace bv
