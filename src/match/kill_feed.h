// The kill feed: one line per kill ("Rin defeated Kai"), the newest on top, each name in its
// player's colour, fading after a few seconds. Every client adds the line when the victim's owner
// says who dealt the last blow; the names are the room's own, looked up by player.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/net/value.h"
#include "platform/ui/graphics.h"

namespace bv {

class KillFeed : public Graphic {
  BV_BEHAVIOUR(KillFeed)
 public:
  int maxLines = 4;
  float lineTime = 6;     // seconds a line shows, the last of them fading
  float fontSize = 17;    // canvas units
  float lineHeight = 28;  // canvas units
  static void Describe(Fields<KillFeed>& f);
  // The live feed of this engine's scene, or null.
  static KillFeed* Instance();

  void Awake() override;
  void Update() override;
  void DrawUI(DrawTarget& canvas) override;
  bool Look(LookHash& h) const override;
  void Dump(DumpWriter& out) const override;

  // A kill of `victim` by `killer`; ignored (with a log line) when the room knows either not.
  void Add(PlayerRef killer, PlayerRef victim);
  // The lines shown, newest first.
  std::vector<std::string> lines() const;

 private:
  struct Line {
    std::string killer, victim;
    Color killerColor, victimColor;
    float age = 0;
  };
  std::vector<Line> lines_;
};

// The name the room knows a player by, this player's own included; empty for a stranger.
std::string RoomNickName(Engine& engine, PlayerRef p);

}  // namespace bv
