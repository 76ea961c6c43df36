/*
 * Takes datagrams from a socket many at a time and hands them out singly in ENet's form. Opening a
 * batch pushes it on a thread-local stack linked through outer_, and For walks that stack to find
 * the batch of a socket. Next serves the slots between next_ and count_ and calls Fill only once
 * they are used up.
 */
#include "server/receive_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace bv::server {
namespace {

thread_local ReceiveBatch* tl_open = nullptr;
// Shared by the batches of all threads. Relaxed order is enough, as they only count and no other
// data depends on them.
std::atomic<uint64_t> g_received{0}, g_calls{0}, g_oversized{0};

}  // namespace

// The message headers point into the other vectors, so those get their final size first and must
// not be resized later. With 1400-byte datagrams a slot takes 1401 bytes and slot 2 starts at
// 2802.
ReceiveBatch::ReceiveBatch(int socket, unsigned slots, size_t datagramBytes)
    : socket_(socket), slots_(std::max(1u, slots)), datagramBytes_(datagramBytes) {
  // One byte over ENet's buffer tells a datagram that would not fit from one that just fits.
  bytes_.resize(static_cast<size_t>(slots_) * (datagramBytes_ + 1));
  from_.resize(slots_);
  iov_.resize(slots_);
  msgs_.resize(slots_);
  for (unsigned k = 0; k < slots_; ++k) {
    iov_[k] = iovec{bytes_.data() + k * (datagramBytes_ + 1), datagramBytes_ + 1};
    msgs_[k].msg_hdr.msg_name = &from_[k];
    msgs_[k].msg_hdr.msg_iov = &iov_[k];
    msgs_[k].msg_hdr.msg_iovlen = 1;
  }
}

ReceiveBatch::~ReceiveBatch() { Close(); }

void ReceiveBatch::Open() {
  if (open_) return;
  open_ = true;
  outer_ = tl_open;
  tl_open = this;
}

void ReceiveBatch::Close() {
  if (!open_) return;
  open_ = false;
  // Scopes nest: the innermost closes first.
  if (tl_open == this) tl_open = outer_;
}

ReceiveBatch* ReceiveBatch::For(int socket) {
  for (ReceiveBatch* b = tl_open; b; b = b->outer_)
    if (b->socket_ == socket) return b;
  return nullptr;
}

uint64_t ReceiveBatch::receivedTotal() { return g_received.load(std::memory_order_relaxed); }
uint64_t ReceiveBatch::callsTotal() { return g_calls.load(std::memory_order_relaxed); }
uint64_t ReceiveBatch::oversizedTotal() { return g_oversized.load(std::memory_order_relaxed); }

bool ReceiveBatch::Fill() {
  next_ = count_ = 0;
  // The kernel overwrites the length with that of the address it stored, so it is set again before
  // each call.
  for (auto& m : msgs_) m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
  int got;
  do got = recvmmsg(socket_, msgs_.data(), slots_, MSG_DONTWAIT, nullptr);
  while (got < 0 && errno == EINTR);
  // Nothing waiting counts as success with count_ at 0, which Next turns into 0; other errors
  // become -1.
  if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
  g_calls.fetch_add(1, std::memory_order_relaxed);
  g_received.fetch_add(static_cast<uint64_t>(got), std::memory_order_relaxed);
  count_ = static_cast<unsigned>(got);
  return true;
}

int ReceiveBatch::Next(ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  size_t room = 0;
  for (size_t i = 0; i < bufferCount; ++i) room += buffers[i].dataLength;
  for (;;) {
    if (next_ >= count_) {
      if (!Fill()) return -1;
      if (count_ == 0) return 0;
    }
    const unsigned k = next_++;
    const uint8_t* data = bytes_.data() + static_cast<size_t>(k) * (datagramBytes_ + 1);
    size_t length = msgs_[k].msg_len;
    // A length of datagramBytes_ + 1 means the spare byte was used; anything longer was cut by the
    // kernel and carries MSG_TRUNC.
    if (length > datagramBytes_ || (msgs_[k].msg_hdr.msg_flags & MSG_TRUNC)) {
      g_oversized.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    if (length == 0) continue;  // would read as "nothing waiting"; ENet has no use for it either
    length = std::min(length, room);
    // Fills the buffers in turn: 10 bytes into buffers of 4 and 8 become 4 and 6.
    for (size_t i = 0, at = 0; i < bufferCount && at < length; ++i) {
      size_t part = std::min(buffers[i].dataLength, length - at);
      std::memcpy(buffers[i].data, data + at, part);
      at += part;
    }
    if (address) {
      // ENet keeps the host in network byte order but the port in host order, so only the port is
      // converted.
      address->host = from_[k].sin_addr.s_addr;
      address->port = ntohs(from_[k].sin_port);
    }
    return static_cast<int>(length);
  }
}

}  // namespace bv::server
