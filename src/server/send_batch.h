// Datagrams the server sends during one flush leave together in sendmmsg calls instead of one
// system call each: on loopback and on virtual machines the per-call cost dominates the server.
//
// ENet sends through enet_socket_send, which the dynamic linker lets the server binary replace
// (send_interpose.cpp, linked into the server only). The replacement behaves as ENet's own for
// every socket, except that while a SendBatch is open on this thread, datagrams to its socket are
// queued and leave when it closes. Without it (the game's built-in server) nothing is queued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv::server {

class SendBatch {
 public:
  explicit SendBatch(int socket) : socket_(socket) {}
  ~SendBatch();  // closes, sending what is queued
  SendBatch(const SendBatch&) = delete;
  SendBatch& operator=(const SendBatch&) = delete;

  // While a scope lives, this thread's datagrams to the batch's socket are queued; they leave when
  // it ends. The batch keeps its buffers from one scope to the next.
  class Scope {
   public:
    explicit Scope(SendBatch& batch) : batch_(batch) { batch_.Open(); }
    ~Scope() { batch_.Close(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SendBatch& batch_;
  };

  // The batch open on this thread for this socket, or null.
  static SendBatch* For(int socket);
  // Queues one datagram made of the given pieces; false when it cannot (too large).
  bool Queue(uint32_t host, uint16_t port, const void* const* data, const size_t* sizes, size_t pieces);

  // Datagrams sent in batches since the start (tells whether the replacement took effect).
  static uint64_t batchedTotal();

 private:
  struct Item {
    uint32_t host;
    uint16_t port;
    size_t offset, size;
  };
  void Open();
  void Close();
  void Send();

  int socket_;
  bool open_ = false;
  SendBatch* outer_ = nullptr;
  std::vector<uint8_t> bytes_;
  std::vector<Item> items_;
};

}  // namespace bv::server
