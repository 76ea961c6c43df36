// Keeps repeats of state-like remote calls off the wire.
//
// A state-like call (RpcOptions::stateLike) only sets state of its own object to values fixed by its
// name and arguments, and nothing else sets that state on the other copies. Applying the same
// sequence of such calls twice then leaves every copy as applying it once did, so when a view's
// state-like calls of a frame are exactly those of its previous frame they are not sent.
//
// The calls of a frame are held until EndFrame. Anything else that goes out in between first takes
// the held calls with it (Release), so the order on the wire is the order they were made in. A
// view's sequence is sent in full again after Forget (another call on the view, a player joining)
// and at least once per refresh period.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/net/protocol.h"

namespace bv::net {

class RepeatFilter {
 public:
  explicit RepeatFilter(double refreshSeconds = 1.0) : refresh_(refreshSeconds) {}

  void Hold(Call call) { held_.push_back(std::move(call)); }
  bool holding() const { return !held_.empty(); }
  // All held calls, in order; their views send their next sequence in full.
  std::vector<Call> Release();
  // The held calls of every view whose sequence differs from its previous frame's (or whose
  // refresh is due), in order.
  std::vector<Call> EndFrame(double now);
  void Forget(uint32_t viewId) { last_.erase(viewId); }
  void ForgetAll() { last_.clear(); }
  void Clear() {
    held_.clear();
    last_.clear();
  }

 private:
  struct Last {
    std::vector<Call> calls;
    double sentAt = 0;
  };
  double refresh_;
  std::vector<Call> held_;
  std::unordered_map<uint32_t, Last> last_;
};

}  // namespace bv::net
