// Inside the room server: how every part of it queues a message for a session or a room.
#pragma once

#include "server/room_server.h"

namespace bv::server {

// Above this a session's reliable or stream payload leaves at once.
inline constexpr size_t kFlushChunk = 16 * 1024;

template <class M>
void RoomServer::Send(Session& s, const M& m) {
  s.reliable.Add(m);
  ++stats_.messagesOut;
  MarkDirty(s);
  if (s.reliable.size() >= kFlushChunk) FlushSession(s);
}

template <class M>
void RoomServer::Broadcast(Room& room, const M& m, int32_t except) {
  for (auto& p : room.players())
    if (p.actor != except)
      if (Session* s = SessionOf(p)) Send(*s, m);
}

}  // namespace bv::server
