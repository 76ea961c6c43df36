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

// A room that filled at once does not make its host look emptier than one whose rooms have players
// still to come: rooms go where all their places fit, so every room placed can fill.
TEST(RoomDirectoryTest, ARoomsPlacesAreKeptForItsLaterPlayers) {
  RoomDirectory dir;
  dir.SetRemote({Remote("A/shard1", 0), Remote("B/shard1", 0)});  // ten users each
  std::vector<std::pair<std::string, std::string>> rooms;
  auto place = [&](const std::string& name) {
    auto h = dir.Place("1.0", name, 5);
    ASSERT_TRUE(h);
    rooms.emplace_back(name, h->id);
  };
  place("R1");
  for (int i = 0; i < 4; ++i) dir.Expect(rooms[0].second, "1.0", "R1");
  place("R2");
  place("R3");
  place("R4");
  for (size_t r = 1; r < rooms.size(); ++r)
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(rooms[r].first);
      auto owner = dir.Owner("1.0", rooms[r].first);
      ASSERT_TRUE(owner);
      EXPECT_EQ(owner->id, rooms[r].second);
      EXPECT_LT(owner->load, owner->capacity);
      dir.Expect(owner->id, "1.0", rooms[r].first);
    }
  EXPECT_FALSE(dir.HasRoom());
}

}  // namespace
}  // namespace bv::server
