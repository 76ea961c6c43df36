// Fighting as players do it, two and three clients on the real server: blows between fighters that
// stand still, deaths and respawns every copy agrees on, late joiners, shots fired while turning,
// blinks, the magazine after a full charge, the respawn countdown and the rope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fight_fixture.h"
#include "platform/render/camera.h"

namespace bv::test {
namespace {

TEST_F(FightTest, APunchLandsWhenBothFightersStandStill) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  Pump(90);  // long enough for every body to fall asleep
  Fire(a, 1);
  PlayerController* bob = b.Mine();
  PlayerController* bobOnA = a.FighterOf(b.me());
  EXPECT_TRUE(PumpUntil([&] { return bob->CurrentHealth == bob->MaxHealth - 1; }, 120))
      << "health " << bob->CurrentHealth;
  EXPECT_TRUE(PumpUntil([&] { return bobOnA->CurrentHealth == bob->MaxHealth - 1; }, 120))
      << "health " << bobOnA->CurrentHealth;
}

}  // namespace
}  // namespace bv::test
