// A bare ENet client for server tests: says hello and waits for the welcome.
#pragma once

#include <enet/enet.h>

#include <functional>
#include <vector>

#include "platform/net/protocol.h"

namespace bv::server {

// poll runs the server's pass when the test drives it (empty for a server on its own thread).
inline bool Welcomed(uint16_t port, const std::function<void()>& poll) {
  ENetHost* host = enet_host_create(nullptr, 1, net::kChannelCount, 0, 0);
  ENetAddress a{};
  enet_address_set_host(&a, "127.0.0.1");
  a.port = port;
  ENetPeer* peer = enet_host_connect(host, &a, net::kChannelCount, 0);
  bool welcomed = false;
  for (int i = 0; i < 500 && !welcomed; ++i) {
    poll();
    ENetEvent ev;
    while (enet_host_service(host, &ev, 1) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        net::Writer w;
        w.Add(net::Hello{net::kProtocolVersion, "test", "batch"});
        enet_peer_send(peer, net::kReliableChannel,
                       enet_packet_create(w.data(), w.size(), ENET_PACKET_FLAG_RELIABLE));
      }
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        std::vector<net::Message> msgs;
        net::Decode(ev.packet->data, ev.packet->dataLength, msgs, nullptr);
        for (auto& m : msgs) welcomed |= std::holds_alternative<net::Welcome>(m);
        enet_packet_destroy(ev.packet);
      }
    }
  }
  enet_host_destroy(host);
  return welcomed;
}

}  // namespace bv::server
