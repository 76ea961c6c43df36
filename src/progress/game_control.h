// The progress record: one per engine, kept across scene loads. Every part of the game reads and
// writes its fields directly (GameControl::control()->b37, ->playerLevel ...); only Save and Load
// touch the disk.
#pragma once

#include <filesystem>

#include "platform/core/engine.h"
#include "progress/player_data.h"

namespace bv {

// Behaviour comes first so the component registry's object pointer is the GameControl's.
class GameControl : public Behaviour, public PlayerData {
  BV_BEHAVIOUR(GameControl)
 public:
  static void Describe(Fields<GameControl>& f);

  // The live record of the running engine; null until the first GameControl wakes.
  static GameControl* control();

  // The first copy becomes the record and survives scene loads; a later copy removes itself.
  void Awake() override;
  void Start() override;  // Load
  void Dump(DumpWriter& out) const override;

  // Writes all 112 values to the save file atomically. A failure is logged; the old file stays.
  void Save();
  // Replaces all 112 values with the file's. No file: nothing changes. A damaged file: logged,
  // every value kept, and the file set aside so the next Save does not destroy it.
  void Load();

  std::filesystem::path SavePath() const;
};

}  // namespace bv
