/*
 * Runs one question and answer over a link as a small state machine driven by polling. Start opens
 * the link and sets a single deadline that covers both connecting and waiting for the reply. Poll
 * sends the question once connected, records the reply or the failure in result_, and ends through
 * Finish, which closes the link.
 */
#include "platform/net/server_probe.h"

namespace bv::net {

bool ServerProbe::Start(const std::string& address, const std::string& gameVersion, uint32_t timeoutMs) {
  result_ = {};
  version_ = gameVersion;
  running_ = false;
  std::string err;
  if (!link_.Connect(address, {.timeoutMs = timeoutMs, .maxPacketBytes = 64 * 1024}, &err)) {
    result_.error = err;
    return false;
  }
  deadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
  running_ = true;
  return true;
}

void ServerProbe::Finish(std::string error) {
  result_.error = std::move(error);
  running_ = false;
  link_.Close();
}

bool ServerProbe::Poll() {
  if (!running_) return true;
  bool done = false;
  link_.Service(0, [&](LinkEvent& e) {
    // Events that arrive in the same pass after the outcome is known must not overwrite it.
    if (done) return;
    switch (e.kind) {
      case LinkEvent::Kind::Connected: {
        Writer w;
        w.Add(Probe{version_});
        link_.Send(w, kReliableChannel);
        link_.Flush();
        // The clock starts after the flush, so the round trip leaves out the time spent
        // connecting.
        asked_ = Clock::now();
        break;
      }
      case LinkEvent::Kind::Received:
        for (auto& m : e.messages)
          if (auto* reply = std::get_if<ProbeReply>(&m)) {
            result_.answered = true;
            result_.playersOnline = reply->playersOnline;
            result_.rooms = reply->rooms;
            result_.roundTripMs = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked_).count());
            done = true;
          }
        break;
      case LinkEvent::Kind::Disconnected:
        result_.error = "no answer";
        done = true;
        break;
    }
  });
  // Checked before the deadline, so a reply read by a late poll still counts.
  if (done) {
    Finish(result_.answered ? "" : result_.error);
  } else if (Clock::now() > deadline_) {
    Finish("no answer");
  }
  return !running_;
}

}  // namespace bv::net
