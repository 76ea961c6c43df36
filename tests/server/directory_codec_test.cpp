// What one server writes to the shared room directory reads back the same, and what another wrote
// is checked before use: a bad host is left out with the reason, the good ones are kept.
#include <gtest/gtest.h>

#include "server/directory_codec.h"
#include "server/redis_store.h"

namespace bv::server {
namespace {

// A host with two versions in its user counts and two rooms that differ in their flag, one with a
// space in its name, so a round trip has something to lose in each list. ownsRooms keeps its
// default here.
HostState Shard(const std::string& id) {
  HostState h;
  h.id = id;
  h.address = "10.0.0.7";
  h.port = 24171;
  h.capacity = 500;
  h.inRooms = 3;
  h.users = {{"1.0", 3}, {"1.1", 1}};
  h.rooms = {{"1.0", "Level1", 2, 5, true}, {"1.0", "Level2 fun", 1, 5, false}};
  return h;
}

// Whole hosts are compared, so a field lost on the way shows as soon as its value differs from the
// default. The first host covers the bare end of the range: zero capacity, nobody in rooms and an
// empty room list, but with user counts still present.
TEST(DirectoryCodecTest, HostsReadBackAsWritten) {
  HostState front = Shard("srv:1/front");
  front.ownsRooms = false;
  front.capacity = 0;
  front.inRooms = 0;
  front.rooms.clear();
  std::vector<HostState> hosts{front, Shard("srv:1/shard1")};
  std::string problem;
  EXPECT_EQ(DirectoryCodec::Decode(DirectoryCodec::Encode(hosts), &problem), hosts);
  EXPECT_EQ(problem, "");
}

TEST(DirectoryCodecTest, BadHostsAreLeftOutAndTheOthersKept) {
  const std::string good = DirectoryCodec::Encode({Shard("good")});
  // Cuts the single host object out of the encoded text, from after the first '[' to before the
  // last ']'. The search for the end has to run backwards because the host's own room list closes
  // with a ']' too. This holds only while the list of hosts is the first bracket in the text.
  const std::string goodHost = good.substr(good.find('[') + 1, good.rfind(']') - good.find('[') - 1);
  struct Case {
    const char* what;
    std::string host;
  };
  std::vector<Case> cases = {
      {"not an object", "17"},
      {"no id",
       R"({"address":"a","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[]})"},
      {"empty address",
       R"({"id":"x","address":"","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[]})"},
      {"address with a slash",
       R"({"id":"x","address":"a/b","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[]})"},
      {"port 0",
       R"({"id":"x","address":"a","port":0,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[]})"},
      {"port too big",
       R"({"id":"x","address":"a","port":70000,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[]})"},
      {"negative capacity",
       R"({"id":"x","address":"a","port":1,"ownsRooms":true,"capacity":-5,"inRooms":0,"users":{},"rooms":[]})"},
      {"capacity as text",
       R"({"id":"x","address":"a","port":1,"ownsRooms":true,"capacity":"9","inRooms":0,"users":{},"rooms":[]})"},
      {"huge user count",
       R"({"id":"x","address":"a","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{"1.0":99999999999},"rooms":[]})"},
      {"room of too many players",
       R"({"id":"x","address":"a","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[["1.0","R",2,99,true]]})"},
      {"room without a name",
       R"({"id":"x","address":"a","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[["1.0","",1,5,true]]})"},
      {"room name with a control character",
       R"({"id":"x","address":"a","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[["1.0","a\u0001",1,5,true]]})"},
      {"room as an object",
       R"({"id":"x","address":"a","port":1,"ownsRooms":true,"capacity":1,"inRooms":0,"users":{},"rooms":[{}]})"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string problem;
    // The bad host goes first: the message must then name index 0, and the good one is only found
    // if decoding carries on after a rejection.
    auto hosts = DirectoryCodec::Decode("{\"hosts\":[" + c.host + "," + goodHost + "]}", &problem);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].id, "good");
    EXPECT_NE(problem.find("host 0"), std::string::npos) << problem;
  }
}

// The inputs fail at different depths: no text, no JSON, JSON of the wrong outer type, a hosts
// value that is a number, and a text one byte over the size limit. Each must give an empty list
// and a reason.
TEST(DirectoryCodecTest, EntriesThatAreNoListOfHostsAreRefusedWhole) {
  for (std::string text : {std::string(""), std::string("notjson"), std::string("[]"),
                           std::string("{\"hosts\":3}"), std::string(DirectoryCodec::kMaxBytes + 1, ' ')}) {
    // Cut short so that the oversized text does not fill the failure output.
    SCOPED_TRACE(text.substr(0, 20));
    std::string problem;
    EXPECT_TRUE(DirectoryCodec::Decode(text, &problem).empty());
    EXPECT_NE(problem, "");
  }
}

TEST(DirectoryCodecTest, OnlyPlainRedisAddressesAreTaken) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    uint16_t port;
  };
  // A missing port becomes 6379 and one trailing slash is accepted. Port 0, 70000 (above 65535),
  // digits followed by a letter, and a user with password before the host are all refused.
  for (auto& c : std::vector<Case>{{"redis://127.0.0.1:6380", true, "127.0.0.1", 6380},
                                   {"redis://cache.example", true, "cache.example", 6379},
                                   {"redis://db:7000/", true, "db", 7000},
                                   {"http://db:7000", false, "", 0},
                                   {"redis://", false, "", 0},
                                   {"redis://db:0", false, "", 0},
                                   {"redis://db:70000", false, "", 0},
                                   {"redis://db:12x", false, "", 0},
                                   {"redis://user:pw@db:6379", false, "", 0}}) {
    SCOPED_TRACE(c.url);
    RedisStore::Address a;
    std::string error;
    EXPECT_EQ(RedisStore::ParseUrl(c.url, &a, &error), c.ok) << error;
    // Host and port are compared only for accepted addresses; the refused rows carry fillers
    // there.
    if (c.ok) {
      EXPECT_EQ(a.host, c.host);
      EXPECT_EQ(a.port, c.port);
    } else {
      EXPECT_NE(error, "");
    }
  }
}

}  // namespace
}  // namespace bv::server
