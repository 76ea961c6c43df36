// One ENet connection to a room server, as every client of the server holds it: the game's
// client, the load generator's bots and the tests' bare peers. It connects, reads the socket,
// decodes what arrives and sends whole payloads; what to send and when is the caller's business.
//
//   net::Link link;
//   link.Connect("127.0.0.1:24170", {.timeoutMs = 3000}, &err);
//   link.Service(0, [&](net::LinkEvent& e) { ... });   // Connected, Received, Disconnected
//   link.Send(writer, net::kReliableChannel); link.Flush();
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/protocol.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace bv::net {

struct LinkEvent {
  enum class Kind { Connected, Received, Disconnected };
  Kind kind = Kind::Received;
  // Received: the payload's messages. On a malformed payload `error` says why and `messages`
  // holds what decoded before the fault.
  std::vector<Message> messages;
  std::string error;
  uint32_t disconnectData = 0;  // Disconnected: the reason the server gave (0: none)
};

struct LinkOptions {
  uint32_t timeoutMs = 0;       // 0: ENet's own
  uint32_t maxPacketBytes = 0;  // largest datagram accepted; 0: ENet's own
  bool validate = true;         // received messages also pass Validate
};

// What went over the socket since the last ResetTraffic.
struct LinkTraffic {
  uint64_t sentBytes = 0, receivedBytes = 0, sentDatagrams = 0, receivedDatagrams = 0;
};

class Link {
 public:
  Link() = default;
  // Closes without a goodbye (the server sees the link time out), as dropping the host does.
  ~Link();  // says goodbye, as Close does
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // "host:port" or "host" (the default port). False (with the reason) on a bad port.
  static bool ParseAddress(const std::string& address, std::string& host, uint16_t& port, std::string* error);

  // Starts connecting; the answer arrives as a Connected or Disconnected event. False (with the
  // reason) when the address is bad or no socket opens.
  bool Connect(const std::string& address, LinkOptions options, std::string* error);
  // Says goodbye at once when connected, then drops the socket.
  void Close();
  // Drops the socket with no goodbye, as a network that went away does.
  void Abandon() {
    up_ = false;
    Close();
  }
  bool open() const { return host_ != nullptr; }
  bool up() const { return up_; }
  void SetTimeout(uint32_t ms);
  // Goodbye after everything queued has been delivered; a Disconnected event follows.
  void DisconnectLater();

  enum class Reads {
    Once,       // one socket read, then the events it produced
    UntilQuiet  // read again until nothing more arrives
  };
  // Waits up to waitMs for the first event, then hands every event to `on`. Stops after a
  // Disconnected event; the socket stays open (its traffic counters too) until Close.
  void Service(int waitMs, const std::function<void(LinkEvent&)>& on, Reads reads = Reads::Once);

  // Queues a payload (the writer is left as it is); it leaves with the next Flush or Service.
  void Send(const Writer& w, uint8_t channel);
  void SendBytes(const void* data, size_t size, uint8_t channel);
  void Flush();

  int socket() const;
  // ENet's smoothed round trip of the connection in milliseconds (0 when not up).
  uint32_t roundTripMs() const;
  LinkTraffic traffic() const;
  void ResetTraffic();

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool up_ = false;
  bool validate_ = true;
};

// The ids this side gave its remote-call names: 1, 2, ... in order of first use.
class OutgoingNames {
 public:
  explicit OutgoingNames(size_t limit = Limits::kNamesPerPeer) : limit_(limit) {}
  struct Id {
    uint32_t id = 0;     // 0: the table is full
    bool fresh = false;  // first use: the peer must be told (DefineName) before the id is used
  };
  Id Of(std::string_view name);
  void Clear() { ids_.clear(); }

 private:
  size_t limit_;
  std::unordered_map<std::string, uint32_t> ids_;
};

// The names the other side defined for its ids.
class IncomingNames {
 public:
  explicit IncomingNames(size_t limit) : limit_(limit) {}
  // False (nothing stored) when the table is full and the id is new.
  bool Define(uint32_t id, const std::string& name);
  const std::string* Find(uint32_t id) const;
  size_t size() const { return names_.size(); }
  void Clear() { names_.clear(); }

 private:
  size_t limit_;
  std::unordered_map<uint32_t, std::string> names_;
};

}  // namespace bv::net
