/*
 * Gathers datagrams in one flat buffer and sends them in groups through sendmmsg. Open batches
 * form a per-thread linked list headed by tl_open, which For walks to match a socket; Queue then
 * copies each datagram in, and Close sends what has gathered before unlinking the batch. Scopes on
 * one thread must close in reverse order of opening, since Close puts outer_ back as the head.
 */
#include "server/send_batch.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace bv::server {
namespace {

thread_local SendBatch* tl_open = nullptr;
std::atomic<uint64_t> g_batched{0};
constexpr size_t kMaxDatagram = 64 * 1024;
constexpr unsigned kPerCall = 256;

}  // namespace

SendBatch::~SendBatch() { Close(); }

void SendBatch::Open() {
  if (open_) return;
  open_ = true;
  outer_ = tl_open;
  tl_open = this;
}

void SendBatch::Close() {
  if (!open_) return;
  Send();
  open_ = false;
  tl_open = outer_;
}

SendBatch* SendBatch::For(int socket) {
  for (SendBatch* b = tl_open; b; b = b->outer_)
    if (b->socket_ == socket) return b;
  return nullptr;
}

uint64_t SendBatch::batchedTotal() { return g_batched.load(std::memory_order_relaxed); }

bool SendBatch::Queue(uint32_t host, uint16_t port, const void* const* data, const size_t* sizes,
                      size_t pieces) {
  size_t total = 0;
  for (size_t i = 0; i < pieces; ++i) total += sizes[i];
  // Refused before anything is stored, so the caller can still send it on its own.
  if (total > kMaxDatagram) return false;
  size_t at = bytes_.size();
  bytes_.resize(at + total);
  for (size_t i = 0, o = at; i < pieces; o += sizes[i], ++i)
    std::memcpy(bytes_.data() + o, data[i], sizes[i]);
  // The item keeps an offset, not a pointer, because a later resize may move bytes_.
  items_.push_back({host, port, at, total});
  return true;
}

void SendBatch::Send() {
  if (items_.empty()) return;
  std::array<sockaddr_in, kPerCall> to;
  std::array<iovec, kPerCall> iov;
  std::array<mmsghdr, kPerCall> msgs;
  // Each pass rebuilds the arrays from the first unsent item, so a partial send drops nothing:
  // with 600 items and 100 sent, the next pass covers items 100 to 355.
  for (size_t first = 0; first < items_.size();) {
    unsigned n = static_cast<unsigned>(std::min<size_t>(kPerCall, items_.size() - first));
    for (unsigned k = 0; k < n; ++k) {
      const Item& it = items_[first + k];
      to[k] = sockaddr_in{};
      to[k].sin_family = AF_INET;
      to[k].sin_addr.s_addr = it.host;
      to[k].sin_port = htons(it.port);
      iov[k] = iovec{bytes_.data() + it.offset, it.size};
      msgs[k] = mmsghdr{};
      msgs[k].msg_hdr.msg_name = &to[k];
      msgs[k].msg_hdr.msg_namelen = sizeof to[k];
      msgs[k].msg_hdr.msg_iov = &iov[k];
      msgs[k].msg_hdr.msg_iovlen = 1;
    }
    int sent = sendmmsg(socket_, msgs.data(), n, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      // A full send buffer loses these datagrams, as a plain send would; ENet resends what is reliable.
      sent = 1;
    }
    g_batched.fetch_add(static_cast<uint64_t>(sent), std::memory_order_relaxed);
    first += static_cast<size_t>(sent);
  }
  items_.clear();
  bytes_.clear();
}

}  // namespace bv::server
