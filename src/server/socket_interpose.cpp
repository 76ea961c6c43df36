// ENet's socket send, receive and wait, replaced by interposition so that SendBatch can queue the
// server's datagrams and ReceiveBatch can read them by the dozen. Linked into the server binary
// (and its tests) only: the game, and any static build such as a phone's, keeps ENet's own
// functions, where a batch's scope simply does nothing.
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "server/receive_batch.h"
#include "server/send_batch.h"

// ENet calls these through the dynamic linker; each keeps the contract of ENet's function of the
// same name.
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

extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers,
                                   size_t bufferCount) {
  if (auto* batch = bv::server::ReceiveBatch::For(socket)) return batch->Next(address, buffers, bufferCount);
  msghdr msg{};
  sockaddr_in sin{};
  if (address) {
    msg.msg_name = &sin;
    msg.msg_namelen = sizeof sin;
  }
  msg.msg_iov = reinterpret_cast<iovec*>(buffers);
  msg.msg_iovlen = bufferCount;
  ssize_t got = recvmsg(socket, &msg, MSG_NOSIGNAL);
  if (got == -1) return errno == EWOULDBLOCK ? 0 : -1;
  if (msg.msg_flags & MSG_TRUNC) return -1;
  if (address) {
    address->host = sin.sin_addr.s_addr;
    address->port = ntohs(sin.sin_port);
  }
  return static_cast<int>(got);
}

extern "C" int enet_socket_wait(ENetSocket socket, enet_uint32* condition, enet_uint32 timeout) {
  // Datagrams already read into a batch are there to receive, whatever the socket says.
  if (*condition & ENET_SOCKET_WAIT_RECEIVE)
    if (auto* batch = bv::server::ReceiveBatch::For(socket); batch && batch->holding()) {
      *condition = ENET_SOCKET_WAIT_RECEIVE;
      return 0;
    }
  pollfd p{socket, 0, 0};
  if (*condition & ENET_SOCKET_WAIT_SEND) p.events |= POLLOUT;
  if (*condition & ENET_SOCKET_WAIT_RECEIVE) p.events |= POLLIN;
  int n = poll(&p, 1, static_cast<int>(timeout));
  if (n < 0) {
    if (errno == EINTR && (*condition & ENET_SOCKET_WAIT_INTERRUPT)) {
      *condition = ENET_SOCKET_WAIT_INTERRUPT;
      return 0;
    }
    return -1;
  }
  *condition = ENET_SOCKET_WAIT_NONE;
  if (n == 0) return 0;
  if (p.revents & POLLOUT) *condition |= ENET_SOCKET_WAIT_SEND;
  if (p.revents & POLLIN) *condition |= ENET_SOCKET_WAIT_RECEIVE;
  return 0;
}
