// A bare protocol client for tests: it speaks to a room server directly, to send what a
// well-behaved game client never would.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "platform/net/link.h"
#include "platform/net/protocol.h"

namespace bv::test {

// Messages pile up in received and the two flags stay set once raised, but new ones arrive only
// inside Poll: a test has to poll before it looks.
class RawPeer {
 public:
  explicit RawPeer(const std::string& address) { link_.Connect(address, {.validate = false}, nullptr); }
  bool WaitConnected() {
    // The count bounds the wait, so a server that does not answer gives false instead of a hang.
    for (int i = 0; i < 200 && !connected_; ++i) Poll(10);
    return connected_;
  }
  void SendBytes(const std::string& bytes, uint8_t channel = net::kReliableChannel) {
    link_.SendBytes(bytes.data(), bytes.size(), channel);
    link_.Flush();
  }
  template <class... M>
  void Send(const M&... m) {
    net::Writer w;
    (w.Add(m), ...);
    // The messages share one buffer and so one channel: a single net::Stream among them sends the
    // whole batch on the stream channel.
    bool stream = (std::is_same_v<M, net::Stream> || ...);
    SendBytes(std::string(w.data(), w.size()), stream ? net::kStreamChannel : net::kReliableChannel);
  }
  void Poll(int ms) {
    link_.Service(
        ms,
        [this](net::LinkEvent& e) {
          if (e.kind == net::LinkEvent::Kind::Connected) connected_ = true;
          if (e.kind == net::LinkEvent::Kind::Disconnected) disconnected_ = true;
          for (auto& m : e.messages) received.push_back(std::move(m));
        },
        net::Link::Reads::UntilQuiet);
  }
  template <class M>
  const M* Find() const {
    // Gives the oldest match. The pointer goes into received, so a later Poll that appends can
    // leave it dangling.
    for (auto& m : received)
      if (auto* x = std::get_if<M>(&m)) return x;
    return nullptr;
  }
  bool connected() const { return connected_; }
  bool disconnected() const { return disconnected_; }
  std::vector<net::Message> received;

 private:
  net::Link link_;
  bool connected_ = false, disconnected_ = false;
};

}  // namespace bv::test
