/*
 * Wraps a single-peer ENet client host around three pieces of state: the host, its peer and the
 * up_ flag. Connect creates the first two, Service raises up_ when the server answers and lowers
 * it on a disconnect, and Close resets them all. Received payloads go through Decode and, if
 * enabled, Validate before the callback sees them; outgoing ones wait inside ENet. The two name
 * tables at the end keep remote-call ids, one for each direction.
 */
#include "platform/net/link.h"

#include <enet/enet.h>

#include <mutex>

namespace bv::net {
namespace {

void EnsureEnet() {
  // ENet's initialisation is process-wide, so links connecting from several threads must share one
  // call.
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

// Without a flag ENet sends unreliably but in sequence: a packet older than one already delivered
// on its channel is dropped.
uint32_t PacketFlags(uint8_t channel) { return channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0; }

}  // namespace

// Goodbye first: a peer that only goes quiet stays in its room, as a ghost, until it times out.
Link::~Link() { Close(); }

bool Link::ParseAddress(const std::string& address, std::string& host, uint16_t& port, std::string* error) {
  host = address;
  port = kDefaultPort;
  auto colon = address.rfind(':');
  if (colon == std::string::npos) return true;
  host = address.substr(0, colon);
  try {
    int p = std::stoi(address.substr(colon + 1));
    // Joins std::stoi's own exceptions in the handler below, so "host:70000" and "host:" fail the
    // same way.
    if (p <= 0 || p > 65535) throw std::out_of_range("port");
    port = static_cast<uint16_t>(p);
  } catch (const std::exception&) {
    if (error) *error = "bad server address '" + address + "'";
    return false;
  }
  return true;
}

bool Link::Connect(const std::string& address, LinkOptions options, std::string* error) {
  // The previous connection ends here even when the new address then turns out to be bad.
  Close();
  EnsureEnet();
  std::string hostName;
  uint16_t port = 0;
  if (!ParseAddress(address, hostName, port, error)) return false;
  ENetAddress a{};
  if (enet_address_set_host(&a, hostName.c_str()) != 0) {
    if (error) *error = "cannot resolve server '" + hostName + "'";
    return false;
  }
  a.port = port;
  host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (!host_) {
    if (error) *error = "cannot open a socket";
    return false;
  }
  if (options.maxPacketBytes) host_->maximumPacketSize = options.maxPacketBytes;
  peer_ = enet_host_connect(host_, &a, kChannelCount, 0);
  if (!peer_) {
    if (error) *error = "cannot start a connection";
    // The host already exists at this point, so its socket has to be released.
    Close();
    return false;
  }
  validate_ = options.validate;
  // Applies to the peer, so it has to follow enet_host_connect.
  if (options.timeoutMs) SetTimeout(options.timeoutMs);
  return true;
}

void Link::Close() {
  if (host_) {
    // Before the server has answered, or after Abandon cleared up_, no goodbye is sent.
    if (peer_ && up_) {
      enet_peer_disconnect_now(peer_, 0);
      enet_host_flush(host_);
    }
    enet_host_destroy(host_);
  }
  host_ = nullptr;
  peer_ = nullptr;
  up_ = false;
}

void Link::SetTimeout(uint32_t ms) {
  // Equal minimum and maximum make elapsed time alone decide, whatever the retry count; the 0
  // keeps ENet's default retry limit.
  if (peer_) enet_peer_timeout(peer_, 0, ms, ms);
}

void Link::DisconnectLater() {
  if (peer_) enet_peer_disconnect_later(peer_, 0);
}

void Link::Service(int waitMs, const std::function<void(LinkEvent&)>& on, Reads reads) {
  if (!host_) return;
  ENetEvent ev;
  int r = enet_host_service(host_, &ev, static_cast<enet_uint32>(waitMs));
  while (host_ && r > 0) {
    LinkEvent e;
    bool down = false;
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        up_ = true;
        e.kind = LinkEvent::Kind::Connected;
        on(e);
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        e.kind = LinkEvent::Kind::Received;
        bool ok = Decode(ev.packet->data, ev.packet->dataLength, e.messages, &e.error);
        // Stops at the first bad message but leaves them all in the event, so only e.error tells
        // the callback that the payload failed.
        for (size_t i = 0; ok && validate_ && i < e.messages.size(); ++i)
          if (std::string bad = Validate(e.messages[i]); !bad.empty()) ok = false, e.error = bad;
        // Freed before the callback, which may close the link or throw.
        enet_packet_destroy(ev.packet);
        on(e);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        e.kind = LinkEvent::Kind::Disconnected;
        e.disconnectData = ev.data;
        up_ = false;
        on(e);
        down = true;
        break;
      default:
        break;
    }
    // The callback may have called Close, which leaves no host to poll.
    if (down || !host_) return;
    // enet_host_check_events only hands out what was already read; enet_host_service with no wait
    // reads the socket again.
    r = reads == Reads::Once ? enet_host_check_events(host_, &ev) : enet_host_service(host_, &ev, 0);
  }
}

void Link::Send(const Writer& w, uint8_t channel) {
  if (!w.empty()) SendBytes(w.data(), w.size(), channel);
}

void Link::SendBytes(const void* data, size_t size, uint8_t channel) {
  if (!peer_) return;
  ENetPacket* p = enet_packet_create(data, size, PacketFlags(channel));
  // ENet owns the packet only once it is queued; on failure, as before the connection is up, it is
  // still ours to free.
  if (enet_peer_send(peer_, channel, p) != 0) enet_packet_destroy(p);
}

void Link::Flush() {
  if (host_) enet_host_flush(host_);
}

uint32_t Link::roundTripMs() const { return up_ && peer_ ? peer_->roundTripTime : 0; }

int Link::socket() const { return host_ ? static_cast<int>(host_->socket) : -1; }

LinkTraffic Link::traffic() const {
  if (!host_) return {};
  return {host_->totalSentData, host_->totalReceivedData, host_->totalSentPackets,
          host_->totalReceivedPackets};
}

void Link::ResetTraffic() {
  if (host_)
    host_->totalSentData = host_->totalReceivedData = host_->totalSentPackets = host_->totalReceivedPackets =
        0;
}

OutgoingNames::Id OutgoingNames::Of(std::string_view name) {
  std::string n(name);
  if (auto it = ids_.find(n); it != ids_.end()) return {it->second, false};
  if (ids_.size() >= limit_) return {};
  // Entries are never removed singly, so size + 1 is unused: with two names stored the next gets
  // 3.
  auto id = static_cast<uint32_t>(ids_.size() + 1);
  ids_.emplace(std::move(n), id);
  return {id, true};
}

bool IncomingNames::Define(uint32_t id, const std::string& name) {
  // A full table still accepts a new name for an id it already holds.
  if (names_.size() >= limit_ && !names_.count(id)) return false;
  names_[id] = name;
  return true;
}

const std::string* IncomingNames::Find(uint32_t id) const {
  auto it = names_.find(id);
  return it == names_.end() ? nullptr : &it->second;
}

}  // namespace bv::net
