// ENet's socket send, replaced by interposition so that SendBatch can queue the server's
// datagrams. Linked into the server binary (and its tests) only: the game, and any static build
// such as a phone's, keeps ENet's own send, where a SendBatch scope simply queues nothing.
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "server/send_batch.h"

// Replaces ENet's function of the same name and contract (ENet calls it through the dynamic linker).
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
  if (address)
    if (auto* batch = bv::server::SendBatch::For(socket)) {
      const void* data[ENET_BUFFER_MAXIMUM];
      size_t sizes[ENET_BUFFER_MAXIMUM];
      size_t n = std::min<size_t>(bufferCount, ENET_BUFFER_MAXIMUM);
      size_t total = 0;
      for (size_t i = 0; i < n; ++i) {
        data[i] = buffers[i].data;
        sizes[i] = buffers[i].dataLength;
        total += sizes[i];
      }
      if (n == bufferCount && batch->Queue(address->host, address->port, data, sizes, n))
        return static_cast<int>(total);
    }
  msghdr msg{};
  sockaddr_in sin{};
  if (address) {
    sin.sin_family = AF_INET;
    sin.sin_port = htons(address->port);
    sin.sin_addr.s_addr = address->host;
    msg.msg_name = &sin;
    msg.msg_namelen = sizeof sin;
  }
  // ENetBuffer has iovec's layout on this platform.
  static_assert(sizeof(ENetBuffer) == sizeof(iovec));
  msg.msg_iov = reinterpret_cast<iovec*>(const_cast<ENetBuffer*>(buffers));
  msg.msg_iovlen = bufferCount;
  ssize_t sent = sendmsg(socket, &msg, MSG_NOSIGNAL);
  if (sent == -1) return errno == EWOULDBLOCK ? 0 : -1;
  return static_cast<int>(sent);
}
