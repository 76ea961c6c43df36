// Stream messages met in one pass: each receiver gets every one, whole and in its sender's order,
// whether its copy is the packet shared with the other receivers or its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raw_client.h"
#include "server/room_server.h"

namespace bv::server {
namespace {

using test::RawPeer;

class StreamRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_.bind = "127.0.0.1";
    cfg_.port = 0;
    cfg_.logLevel = "off";
    server_ = std::make_unique<RoomServer>(cfg_);
    ASSERT_TRUE(server_->Start(nullptr));
  }
  // A peer in room "r", its actor known.
  RawPeer& Join() {
    auto& p = *peers_.emplace_back(std::make_unique<RawPeer>("127.0.0.1:" + std::to_string(server_->port())));
    bool said = false;
    for (int i = 0; i < 500 && !p.Find<net::RoomJoined>(); ++i) {
      server_->Poll(1);
      p.Poll(1);
      if (p.connected() && !said) {
        p.Send(net::Hello{net::kProtocolVersion, "test", "relay"},
               net::EnterRoom{"r", 5, static_cast<uint8_t>(net::JoinMode::JoinOrCreate)});
        said = true;
      }
    }
    EXPECT_NE(p.Find<net::RoomJoined>(), nullptr);
    return p;
  }
  static uint32_t ViewOf(const RawPeer& p) {
    return static_cast<uint32_t>(p.Find<net::RoomJoined>()->actor) * net::kViewsPerActor + 1;
  }
  // The values of the streams a peer received, by view, in arrival order.
  static std::vector<std::pair<uint32_t, int32_t>> Streams(const RawPeer& p) {
    std::vector<std::pair<uint32_t, int32_t>> got;
    for (auto& m : p.received)
      if (auto* s = std::get_if<net::Streamed>(&m))
        got.emplace_back(s->viewId, s->values.empty() ? -1 : std::get<int32_t>(s->values[0]));
    return got;
  }
  static std::vector<std::pair<uint32_t, int32_t>> From(std::vector<std::pair<uint32_t, int32_t>> all,
                                                        uint32_t view) {
    std::erase_if(all, [view](auto& e) { return e.first != view; });
    return all;
  }

  ServerConfig cfg_;
  std::unique_ptr<RoomServer> server_;
  std::vector<std::unique_ptr<RawPeer>> peers_;
};

TEST_F(StreamRelay, StreamsMetInOnePassReachEachReceiverWholeAndInOrder) {
  RawPeer& a = Join();
  RawPeer& b = Join();
  RawPeer& c = Join();
  for (int i = 0; i < 20; ++i) {  // the entries' news settle before the streams
    server_->Poll(1);
    for (auto& p : peers_) p->Poll(1);
  }
  const uint32_t va = ViewOf(a), vb = ViewOf(b);
  // All waiting before the server's next pass: c's stream gets a's first message shared, then
  // b's and a's second as copies; b's gets a's first shared and a's second as a copy.
  a.Send(net::Stream{va, {NetValue(int32_t{1})}});
  b.Send(net::Stream{vb, {NetValue(int32_t{2})}});
  a.Send(net::Stream{va, {NetValue(int32_t{3})}});
  const std::vector<std::pair<uint32_t, int32_t>> fromA = {{va, 1}, {va, 3}}, fromB = {{vb, 2}};
  for (int i = 0; i < 200 && !(Streams(c).size() == 3 && Streams(b).size() == 2 && Streams(a).size() == 1);
       ++i) {
    server_->Poll(1);
    for (auto& p : peers_) p->Poll(1);
  }
  EXPECT_EQ(From(Streams(c), va), fromA);
  EXPECT_EQ(From(Streams(c), vb), fromB);
  EXPECT_EQ(Streams(b), fromA);
  EXPECT_EQ(Streams(a), fromB);
}

}  // namespace
}  // namespace bv::server
