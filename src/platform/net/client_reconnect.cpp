// Coming back after a lost link: retries with a doubling wait, and the room the player was in.
#include <algorithm>
#include <cmath>

#include "platform/net/client.h"
#include "platform/net/client_events.h"

namespace bv {

// Decides when a dropped client dials again and whether it goes back to its old room.
// ScheduleReconnect arms a retry time, RunReconnect starts connecting once that time has come and
// no link is open, and RejoinAfterWelcome uses the saved rejoin_ data to ask for the room. The
// wait starts at one second and doubles up to the maximum: attempt 4 gives 8 s, or 5 s if the
// maximum is 5.
double ReconnectDelay(int attempt, double maxSeconds) {
  return std::min(maxSeconds, std::ldexp(1.0, std::clamp(attempt, 1, 30) - 1));
}

void NetworkClient::SimulateLinkLoss() {
  if (!link_.open() || !linkUp_) return;
  link_.Abandon();
  lastDisconnectData_ = 0;
  OnLinkDown();
}

void NetworkClient::ScheduleReconnect(DisconnectCause cause) {
  // A player's own goodbye, or a server that will never take this build, is not retried.
  if (!settings_.reconnect || gameVersion_.empty() || offline_ ||
      cause == DisconnectCause::DisconnectByClient || cause == DisconnectCause::VersionMismatch)
    return;
  ++attempt_;
  double wait = ReconnectDelay(attempt_, settings_.reconnectMaxSeconds);
  retrying_ = true;
  retryAt_ = engine_.time().unscaledTime + wait;
  engine_.log().Write(LogLevel::Info, "network: trying " + address_ + " again in " +
                                          std::to_string(static_cast<int>(wait)) + " s (attempt " +
                                          std::to_string(attempt_) + ")");
}

void NetworkClient::CancelReconnect() { retrying_ = false; }

double NetworkClient::secondsUntilReconnect() const {
  return retrying_ ? std::max(0.0, retryAt_ - engine_.time().unscaledTime) : 0.0;
}

void NetworkClient::ReconnectNow() {
  if (retrying_) retryAt_ = engine_.time().unscaledTime;
}

void NetworkClient::RunReconnect() {
  if (!retrying_ || link_.open() || engine_.time().unscaledTime < retryAt_) return;
  // Disarmed before connecting, so one armed retry starts one attempt; the next needs
  // ScheduleReconnect again.
  retrying_ = false;
  BeginConnecting();
}

bool NetworkClient::Reconnect() {
  if (gameVersion_.empty()) {
    engine_.log().Write(LogLevel::Warning, "network: cannot reconnect: never connected");
    return false;
  }
  // Taken before the link is closed below; OnDisconnected is raised only if the link was really
  // up.
  bool wasUp = link_.open() && linkUp_;
  if (link_.open()) {
    ClearRoom(true);
    CloseLink();
  }
  offline_ = false;
  // A manual reconnect starts afresh: with the room forgotten, RejoinAfterWelcome does not go back
  // into it.
  rejoin_ = {};
  everWelcomed_ = false;
  state_ = ClientState::Disconnected;
  if (wasUp) Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::DisconnectByClient); });
  CancelReconnect();
  attempt_ = 0;
  return BeginConnecting();
}

void NetworkClient::RejoinAfterWelcome() {
  // The exchange empties rejoin_, so a lost room is tried once at most, even when a check below
  // turns it down.
  Rejoin r = std::exchange(rejoin_, {});
  if (r.room.empty() || room_) return;
  if (engine_.time().unscaledTime - r.lostAt > settings_.rejoinSeconds) {
    engine_.log().Write(LogLevel::Info, "network: too long away to go back into room '" + r.room + "'");
    return;
  }
  engine_.log().Write(LogLevel::Info, "network: going back into room '" + r.room + "'");
  Queue(net::EnterRoom{r.room, 0, static_cast<uint8_t>(net::JoinMode::Join)});
  state_ = ClientState::Joining;
  // Makes OnOpFailed log a refusal quietly instead of raising a join-failed event the game never
  // asked for.
  rejoining_ = true;
}

}  // namespace bv
