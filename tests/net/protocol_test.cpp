/*
 * Checks the message codec and the server's room store without a network in between. The codec
 * tests append messages to a Writer and pass its buffer to Decode, which fills a list of messages
 * or an error text, while Validate judges a single message and answers with an empty string if it
 * accepts it. The room tests drive a server::Room directly and read back its cache, its master and
 * its players' properties.
 */
#include <gtest/gtest.h>

#include "platform/net/protocol.h"
#include "server/room.h"

namespace bv::net {
namespace {

TEST(Protocol, EveryValueTypeComesBackAsSent) {
  const NetValue values[] = {NetValue(),
                             NetValue(true),
                             NetValue(-7),
                             NetValue(INT32_MAX),
                             NetValue(1.5f),
                             NetValue(std::string("Typing...")),
                             NetValue(PlayerRef(3)),
                             NetValue(Vec2(1, -2)),
                             NetValue(Vec3(1, 2, 3)),
                             NetValue(std::vector<int32_t>{0, 2, 1}),
                             NetValue(std::vector<Vec2>{{1, 2}, {3, 4}})};
  Writer w;
  // All eleven calls go into one buffer, so Decode also has to find where each message ends. The
  // view id 70000 needs more than 16 bits, which would expose one cut to a short.
  for (auto& v : values) w.Add(Call{70000, 2, 1, {v}});
  std::vector<Message> out;
  std::string err;
  ASSERT_TRUE(Decode(w.data(), w.size(), out, &err)) << err;
  ASSERT_EQ(out.size(), std::size(values));
  for (size_t i = 0; i < out.size(); ++i) {
    auto& c = std::get<Call>(out[i]);
    EXPECT_EQ(c.viewId, 70000u);
    ASSERT_EQ(c.args.size(), 1u);
    EXPECT_EQ(c.args[0], values[i]) << NetTypeName(values[i]);
  }
}

TEST(Protocol, IdleCallIsSmall) {
  Writer w;
  w.Add(Call{65537, 3, 0, {}});
  EXPECT_LE(w.size(), 10u);
}

TEST(Protocol, MalformedPayloadsAreRefused) {
  // Built byte by byte because some payloads contain zeros, at which a string made from a plain
  // literal would end.
  auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(static_cast<char>(x));
    return s;
  };
  Writer ok;
  ok.Add(SetScene{"Arena"});
  std::string okBytes(ok.data(), ok.size());
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"kind out of range", bytes({0x7f, 0x90})},
      {"kind without fields", bytes({0x01})},
      {"fields not an array", bytes({0x01, 0x01})},
      {"negative kind", bytes({0xff, 0x90})},
      {"wrong field type", bytes({0x0d, 0x91, 0x05})},
      {"truncated", okBytes.substr(0, okBytes.size() - 2)},
      {"bad ext size", bytes({0x0b, 0x94, 0x01, 0x01, 0x00, 0x91, 0xd4, 0x03, 0x00})},
      {"huge array claimed", bytes({0x0b, 0xdd, 0x7f, 0xff, 0xff, 0xff})},
      {"deep nesting", std::string("\x0b") + std::string(40, '\x91')},
  };
  for (auto& c : cases) {
    std::vector<Message> out;
    std::string err;
    EXPECT_FALSE(Decode(c.data.data(), c.data.size(), out, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

TEST(Protocol, ValidateChecksNamesAndSizes) {
  // The one message here that must pass. It shows that 5 and 2 are fine, so the empty,
  // 65-character and line-break names below are refused for the name alone.
  EXPECT_EQ(Validate(EnterRoom{"Level1 fun", 5, 2}), "");
  EXPECT_NE(Validate(EnterRoom{"", 5, 2}), "");
  EXPECT_NE(Validate(EnterRoom{std::string(65, 'a'), 5, 2}), "");
  EXPECT_NE(Validate(EnterRoom{"a\nb", 5, 2}), "");
  EXPECT_NE(Validate(EnterRoom{"a", 99, 2}), "");
  EXPECT_NE(Validate(Call{1, 1, 9, {}}), "");
  EXPECT_NE(Validate(Call{1, 1, 0, std::vector<NetValue>(17)}), "");
  Properties many;
  for (int i = 0; i < 17; ++i) many["k" + std::to_string(i)] = NetValue(i);
  EXPECT_NE(Validate(SetProps{1, many}), "");
}

TEST(RoomStore, KeepsOnlyTheLatestCallPerObjectAndMethodInOrder) {
  server::Room room("1.0", "R", 5);
  int32_t a = room.Add(1, "a")->actor, b = room.Add(2, "b")->actor;
  // Dividing a view id by kViewsPerActor gives back its actor, which is how the order list below
  // gets its 1 and 2.
  uint32_t va = static_cast<uint32_t>(a) * kViewsPerActor + 1,
           vb = static_cast<uint32_t>(b) * kViewsPerActor + 1;
  ASSERT_TRUE(room.AddSpawn(a, va, "stickman", {}, 0));
  ASSERT_TRUE(room.AddSpawn(b, vb, "stickman", {}, 0));
  for (int i = 0; i < 1000; ++i) room.Buffer(a, va, "DoRespawn", {});
  room.Buffer(a, va, "SetupPlayerName", {NetValue(std::string("a"))});
  room.Buffer(b, va, "UpdateMagazine", {});
  // The repeat drops the DoRespawn already stored and goes to the end, so it lands behind
  // UpdateMagazine, which b sent on a's object.
  room.Buffer(a, va, "DoRespawn", {NetValue(1)});
  room.Buffer(b, vb, "SetupPlayerName", {NetValue(std::string("b"))});
  std::vector<std::string> order;
  for (auto& e : room.cache())
    order.push_back(std::to_string(e.viewId / kViewsPerActor) + ":" + (e.isSpawn ? "spawn" : e.name));
  EXPECT_EQ(order, (std::vector<std::string>{"1:spawn", "2:spawn", "1:SetupPlayerName", "1:UpdateMagazine",
                                             "1:DoRespawn", "2:SetupPlayerName"}));

  room.RemoveObject(vb);  // destroyed: its calls go
  EXPECT_EQ(room.cache().size(), 4u);
  EXPECT_EQ(room.Remove(b), std::nullopt);  // b leaves: the call it sent goes, a stays master
  order.clear();
  for (auto& e : room.cache()) order.push_back(e.isSpawn ? "spawn" : e.name);
  EXPECT_EQ(order, (std::vector<std::string>{"spawn", "SetupPlayerName", "DoRespawn"}));
  // The last player leaves: 0 stands for no master, unlike nullopt, which means that the master
  // did not change.
  EXPECT_EQ(room.Remove(a), std::optional<int32_t>(0));
  EXPECT_TRUE(room.cache().empty());
}

TEST(RoomStore, MasterIsTheEarliestRemainingJoiner) {
  server::Room room("1.0", "R", 5);
  // The players get actors 1 to 4, while the first argument runs from 0 to 3; Remove takes the
  // actor.
  for (int i = 0; i < 4; ++i) room.Add(static_cast<uint32_t>(i), "p");
  EXPECT_EQ(room.master(), 1);
  EXPECT_EQ(room.Remove(3), std::nullopt);
  EXPECT_EQ(room.Remove(1), std::optional<int32_t>(2));
  // Actor 3 has already gone, so the role passes from 2 to 4.
  EXPECT_EQ(room.Remove(2), std::optional<int32_t>(4));
}

TEST(RoomStore, PropertyWritesMergeAndStayBounded) {
  server::Room room("1.0", "R", 5);
  int32_t a = room.Add(1, "a")->actor;
  EXPECT_TRUE(room.MergeProps(a, {{"Kills", NetValue(1)}, {"Death", NetValue(0)}}));
  EXPECT_TRUE(room.MergeProps(a, {{"Kills", NetValue()}}));  // null removes
  EXPECT_EQ(room.Find(a)->props.size(), 1u);
  Properties big;
  for (int i = 0; i < 8; ++i) big["s" + std::to_string(i)] = NetValue(std::string(1000, 'x'));
  // About 8000 characters are too much, and the refusal is whole: the size below still counts
  // Death alone, with none of the eight keys added.
  EXPECT_FALSE(room.MergeProps(a, big));
  EXPECT_EQ(room.Find(a)->props.size(), 1u);
}

}  // namespace
}  // namespace bv::net
