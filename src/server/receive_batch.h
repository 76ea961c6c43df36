// Datagrams the server receives arrive by the dozen in one recvmmsg call instead of one recvmsg
// each: at a busy shard's rates the per-call cost is a few per cent of its core.
//
// ENet reads through enet_socket_receive and waits in enet_socket_wait, both replaced in the server
// binary (socket_interpose.cpp) like its send. While a ReceiveBatch is open on this thread, reads
// of its socket are served from the batch, one datagram at a time with its sender, and a wait
// returns at once while the batch still holds some. Datagrams larger than ENet's buffer are
// dropped here instead of failing ENet's whole receive pass, and empty ones, which would read as
// "nothing waiting", are skipped.
#pragma once

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv::server {

class ReceiveBatch {
 public:
  // Up to `slots` datagrams of at most `datagramBytes` each per call.
  explicit ReceiveBatch(int socket, unsigned slots = 64, size_t datagramBytes = ENET_PROTOCOL_MAXIMUM_MTU);
  ~ReceiveBatch();
  ReceiveBatch(const ReceiveBatch&) = delete;
  ReceiveBatch& operator=(const ReceiveBatch&) = delete;

  // While a scope lives, this thread's reads of the batch's socket go through the batch. What it
  // holds when the scope ends stays for the next one.
  class Scope {
   public:
    explicit Scope(ReceiveBatch& batch) : batch_(batch) { batch_.Open(); }
    ~Scope() { batch_.Close(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReceiveBatch& batch_;
  };

  // The batch open on this thread for this socket, or null.
  static ReceiveBatch* For(int socket);
  // As enet_socket_receive: the next datagram's length (copied into the buffers, its sender into
  // address), 0 when none is waiting, -1 on a socket error. A datagram longer than the buffers
  // is cut to them, as the kernel does.
  int Next(ENetAddress* address, ENetBuffer* buffers, size_t bufferCount);
  // Datagrams read but not yet handed out.
  bool holding() const { return next_ < count_; }

  // Over the process, since the start: datagrams read, the calls that read them, and datagrams
  // dropped for their size.
  static uint64_t receivedTotal();
  static uint64_t callsTotal();
  static uint64_t oversizedTotal();

 private:
  void Open();
  void Close();
  // Reads what the socket holds into the slots; false on an error other than "nothing waiting".
  bool Fill();

  int socket_;
  unsigned slots_;
  size_t datagramBytes_;
  bool open_ = false;
  ReceiveBatch* outer_ = nullptr;
  std::vector<uint8_t> bytes_;  // slot k at k * (datagramBytes_ + 1)
  std::vector<sockaddr_in> from_;
  std::vector<iovec> iov_;
  std::vector<mmsghdr> msgs_;
  unsigned next_ = 0, count_ = 0;
};

}  // namespace bv::server
