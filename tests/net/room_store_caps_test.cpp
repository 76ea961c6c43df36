// The room's replay store and actor numbers stay bounded whatever its players send.
#include <gtest/gtest.h>

#include "server/room.h"

namespace bv::net {
namespace {

TEST(RoomStore, BufferedCallsStayUnderTheByteCapOldestFirst) {
  server::Room room("1.0", "R", 5);
  int32_t a = room.Add(1, "a")->actor;
  uint32_t view = static_cast<uint32_t>(a) * kViewsPerActor + 1;
  ASSERT_TRUE(room.AddSpawn(a, view, "stickman", {}, 0));
  // Many methods on one object, each with a kilobyte of text: far more than the cap in all.
  std::string kilobyte(1000, 'x');
  for (int i = 0; i < 3000; ++i)
    ASSERT_TRUE(room.Buffer(a, view, "m" + std::to_string(i), {NetValue(kilobyte)}));
  EXPECT_LE(room.cacheBytes(), server::Room::kMaxCacheBytes);
  ASSERT_GT(room.cache().size(), 500u);
  // The object stays first, the newest calls stay, the oldest went.
  EXPECT_TRUE(room.cache().front().isSpawn);
  EXPECT_EQ(room.cache().back().name, "m2999");
  EXPECT_EQ(std::next(room.cache().begin())->name, "m" + std::to_string(3000 - (room.cache().size() - 1)));
  // The latest-per-object rule still holds: a repeat replaces, it does not add.
  size_t n = room.cache().size();
  room.Buffer(a, view, "m2999", {NetValue(kilobyte)});
  EXPECT_EQ(room.cache().size(), n);
  room.RemoveObject(view);
  EXPECT_EQ(room.cacheBytes(), 0u);
}

TEST(RoomStore, ActorNumbersStayWithinWhatViewIdsHold) {
  server::Room room("1.0", "R", 16);
  int32_t first = room.Add(1, "a")->actor;
  room.SetNextActorForTest(server::Room::kMaxActor);
  EXPECT_EQ(room.Add(2, "b")->actor, server::Room::kMaxActor);
  // Past the largest number, the counter starts over and skips numbers still in use.
  EXPECT_EQ(room.Add(3, "c")->actor, first + 1);
  room.Remove(first);
  room.SetNextActorForTest(server::Room::kMaxActor);
  EXPECT_EQ(room.Add(4, "d")->actor, first);
  for (auto& p : room.players())
    EXPECT_EQ(ViewOwnerActor(static_cast<uint32_t>(p.actor) * kViewsPerActor + 1), p.actor);
}

}  // namespace
}  // namespace bv::net
