// A bare protocol client for tests: it speaks to a room server directly, to send what a
// well-behaved game client never would.
#pragma once

#include <enet/enet.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/net/protocol.h"

namespace bv::test {

class RawPeer {
 public:
  explicit RawPeer(const std::string& address) {
    enet_initialize();
    host_ = enet_host_create(nullptr, 1, net::kChannelCount, 0, 0);
    ENetAddress a{};
    auto colon = address.rfind(':');
    enet_address_set_host(&a, address.substr(0, colon).c_str());
    a.port = static_cast<uint16_t>(std::stoi(address.substr(colon + 1)));
    peer_ = enet_host_connect(host_, &a, net::kChannelCount, 0);
  }
  ~RawPeer() { enet_host_destroy(host_); }
  bool WaitConnected() {
    for (int i = 0; i < 200 && !connected_; ++i) Poll(10);
    return connected_;
  }
  void SendBytes(const std::string& bytes, uint8_t channel = net::kReliableChannel) {
    ENetPacket* p =
        enet_packet_create(bytes.data(), bytes.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer_, channel, p);
    enet_host_flush(host_);
  }
  template <class... M>
  void Send(const M&... m) {
    net::Writer w;
    (w.Add(m), ...);
    bool stream = (std::is_same_v<M, net::Stream> || ...);
    SendBytes(std::string(w.data(), w.size()), stream ? net::kStreamChannel : net::kReliableChannel);
  }
  void Poll(int ms) {
    ENetEvent ev;
    if (enet_host_service(host_, &ev, static_cast<enet_uint32>(ms)) <= 0) return;
    do {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected_ = true;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        std::vector<net::Message> msgs;
        net::Decode(ev.packet->data, ev.packet->dataLength, msgs, nullptr);
        for (auto& m : msgs) received.push_back(std::move(m));
        enet_packet_destroy(ev.packet);
      }
    } while (enet_host_service(host_, &ev, 0) > 0);
  }
  template <class M>
  const M* Find() const {
    for (auto& m : received)
      if (auto* x = std::get_if<M>(&m)) return x;
    return nullptr;
  }
  bool connected() const { return connected_; }
  bool disconnected() const { return disconnected_; }
  std::vector<net::Message> received;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false, disconnected_ = false;
};

}  // namespace bv::test
