#include <gtest/gtest.h>

#include "fighter_fixture.h"

namespace bv::test {
namespace {

TEST_F(FighterTest, StreamWritesSixValuesInOrderAndAbortsOnAWrongKind) {
  PlayerController* p = Spawn();
  Frames(2);
  p->m_Player = PlayerRef(4);
  p->CurrentHealth = 3;
  p->CurrentBullets = 2;
  p->PlayerNameRect->SetLocalScale({-1, 1, 1});
  StreamWriter w;
  p->WriteStream(w);
  const std::vector<NetValue> expected = {NetValue(PlayerRef(4)),  NetValue(int32_t{3}),
                                          NetValue(int32_t{2}),    NetValue(Vec3{-1, 1, 1}),
                                          NetValue(Vec3{1, 1, 1}), NetValue(Vec3{1, 1, 1})};
  EXPECT_EQ(w.values(), expected);

  PlayerController* copy = Spawn(5);
  Frames(2);
  StreamReader r(w.values(), PlayerRef(4));
  copy->ReadStream(r);
  EXPECT_EQ(copy->m_Player, PlayerRef(4));
  EXPECT_EQ(copy->CurrentHealth, 3);
  EXPECT_FLOAT_EQ(copy->PlayerNameRect->localScale().x, -1);
  EXPECT_FALSE(copy->AmmoMagazie->GetChild(2)->gameObject().activeSelf());  // redrawn for the change

  // A value of the wrong kind in place of a scale stops the read; what came before stays.
  std::vector<NetValue> bad = expected;
  bad[1] = NetValue(int32_t{1});
  bad[4] = NetValue(std::string("oops"));
  StreamReader rb(bad, PlayerRef(4));
  EXPECT_THROW(copy->ReadStream(rb), StreamError);
  EXPECT_EQ(copy->CurrentHealth, 1);
}

}  // namespace
}  // namespace bv::test
