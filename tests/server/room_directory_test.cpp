// Where the directory sends players: users on their way to a host count against it until it shows
// them, and those on the way to another process's host are counted once when its state lists them.
#include <gtest/gtest.h>

#include "server/room_directory.h"

namespace bv::server {
namespace {

HostState Remote(const std::string& id, int inRooms, std::vector<DirectoryRoom> rooms = {}) {
  HostState h;
  h.id = id;
  h.address = "10.0.0.2";
  h.port = 1;
  h.capacity = 10;
  h.inRooms = inRooms;
  h.rooms = std::move(rooms);
  return h;
}

TEST(RoomDirectoryTest, UsersOnTheirWayToAnotherProcessAreCountedOnceItListsThem) {
  RoomDirectory dir;
  dir.SetRemote({Remote("B/shard1", 0)});
  ASSERT_EQ(dir.Place("1.0", "R")->id, "B/shard1");
  for (int i = 0; i < 4; ++i) dir.Expect("B/shard1", "1.0", "R");
  // Not listed there yet: the room is found by the players on their way, who count.
  auto owner = dir.Owner("1.0", "R");
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->id, "B/shard1");
  EXPECT_EQ(owner->load, 5);
  // Its state shows the five: counted there, not again.
  dir.SetRemote({Remote("B/shard1", 5, {{"1.0", "R", 5, 5, true}})});
  EXPECT_EQ(dir.Owner("1.0", "R")->load, 5);
  // A second host of no load takes the next room; full hosts take none.
  dir.SetRemote({Remote("B/shard1", 5, {{"1.0", "R", 5, 5, true}}), Remote("C/shard1", 0)});
  EXPECT_EQ(dir.Place("1.0", "S")->id, "C/shard1");
  dir.SetRemote({Remote("B/shard1", 10), Remote("C/shard1", 10)});
  EXPECT_FALSE(dir.Place("1.0", "T"));
  EXPECT_FALSE(dir.HasRoom());
}

}  // namespace
}  // namespace bv::server
