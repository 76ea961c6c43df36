// What a hostile peer can put in a message and what the checks every receiver runs make of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/net/protocol.h"
#include "platform/net/wire_checks.h"

namespace bv::net {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each row goes through Validate, for messages a client sends as well as for the relayed kinds.
// Being finite is not enough: 1e7 as a coordinate and 3e38, still below the largest float, are
// refused too. In the drop points only the second one is bad, so a check that stopped at the first
// element would miss it.
TEST(WireChecks, NumbersThatCannotReachPhysicsOrDrawingAreRefused) {
  const struct {
    const char* what;
    Message m;
    bool ok;
  } cases[] = {
      {"spawn at a point", Spawn{65537, "stickman", {1, -2, 0}, 90}, true},
      {"spawn at NaN", Spawn{65537, "stickman", {kNaN, 0, 0}, 0}, false},
      {"spawn at infinity", Spawn{65537, "stickman", {0, -kInf, 0}, 0}, false},
      {"spawn far out", Spawn{65537, "stickman", {0, 0, 1e7f}, 0}, false},
      {"spawn turned by NaN", Spawn{65537, "stickman", {}, kNaN}, false},
      {"relayed spawn at NaN", Spawned{1, 65537, "stickman", {kNaN, 0, 0}, 0}, false},
      {"call with a float", Call{65537, 1, 0, {NetValue(2.5f)}}, true},
      {"call with NaN", Call{65537, 1, 0, {NetValue(kNaN)}}, false},
      {"call with a far point", Call{65537, 1, 0, {NetValue(Vec3(0, 3e38f, 0))}}, false},
      {"drop points with infinity", Call{65537, 1, 2, {NetValue(std::vector<Vec2>{{1, 1}, {kInf, 0}})}},
       false},
      {"relayed call with NaN", Called{1, 65537, 1, {NetValue(Vec2(kNaN, 0))}}, false},
      {"stream of NaN", Stream{65537, {NetValue(Vec3(kNaN, 0, 0))}}, false},
      {"relayed stream of infinity", Streamed{1, 65537, {NetValue(-kInf)}}, false},
      {"property NaN", SetProps{1, {{"Speed", NetValue(kNaN)}}}, false},
      {"player reference below zero", Call{65537, 1, 0, {NetValue(PlayerRef(-4))}}, false},
      {"joined as an actor past 16 bits", RoomJoined{"R", 5, 70000, 1, false, "", {}}, false},
      {"a player past 16 bits", PlayerEntered{{65536, "x", {}}}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // When the two disagree, the printed text is the reason for the refusal, or empty if the
    // message was wrongly let through.
    EXPECT_EQ(Validate(c.m).empty(), c.ok) << Validate(c.m);
  }
}

TEST(WireChecks, TextMustBeUtf8AndNamesCarryNoDirectionOverrides) {
  // The literal in the right-to-left row is split because c and d are hex digits and would
  // otherwise be read as part of the escape before them.
  const struct {
    const char* what;
    std::string text;
    bool utf8, name;
  } cases[] = {
      {"plain", "Bob", true, true},
      {"accents and other scripts", "Zo\xc3\xab \xe5\x90\x8d\xe5\x89\x8d \xf0\x9f\x98\x80", true, true},
      {"lone continuation byte", "a\x80", false, false},
      {"overlong slash", "\xc0\xaf", false, false},
      {"overlong three bytes", "\xe0\x80\xaf", false, false},
      {"surrogate half", "\xed\xa0\x80", false, false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false, false},
      {"cut short", "ab\xe5\x90", false, false},
      {"right-to-left override",
       "ab\xe2\x80\xae"
       "cd",
       true, false},
      {"left-to-right isolate", "\xe2\x81\xa6x", true, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8Ok(c.text), c.utf8);
    // The other fields stay valid throughout, so the text alone decides. The call argument follows
    // the utf8 column and the names follow the name column: the override row passes as an argument
    // and is refused as a nick.
    EXPECT_EQ(Validate(Hello{kProtocolVersion, "1.0", c.text}).empty(), c.name);
    EXPECT_EQ(Validate(SetNick{c.text}).empty(), c.name);
    EXPECT_EQ(Validate(EnterRoom{"Level1 " + c.text, 5, 2}).empty(), c.name);
    EXPECT_EQ(Validate(Call{65537, 1, 0, {NetValue(c.text)}}).empty(), c.utf8);
    EXPECT_EQ(Validate(PlayerEntered{{2, c.text, {}}}).empty(), c.name);
  }
}

}  // namespace
}  // namespace bv::net
