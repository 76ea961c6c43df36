/*
 * Groups held calls by view at frame end and returns those of views whose sequence changed or is
 * due again. held_ collects the calls of the frame, while last_ keeps, by view, the sequence last
 * handed out. Release empties held_ early and drops that memory for the views concerned.
 */
#include "platform/net/repeat_filter.h"

#include <algorithm>

namespace bv::net {
namespace {

bool Same(const Call& a, const Call& b) {
  return a.viewId == b.viewId && a.method == b.method && a.target == b.target && a.args == b.args;
}

}  // namespace

std::vector<Call> RepeatFilter::Release() {
  for (auto& c : held_) last_.erase(c.viewId);
  std::vector<Call> out = std::move(held_);
  held_.clear();
  return out;
}

std::vector<Call> RepeatFilter::EndFrame(double now) {
  std::vector<Call> out;
  if (held_.empty()) return out;
  // Views in order of their first call this frame; a frame holds few views.
  std::vector<uint32_t> views;
  for (auto& c : held_)
    if (std::find(views.begin(), views.end(), c.viewId) == views.end()) views.push_back(c.viewId);
  std::vector<uint32_t> sending;
  for (uint32_t v : views) {
    std::vector<Call> seq;
    for (auto& c : held_)
      if (c.viewId == v) seq.push_back(c);
    auto it = last_.find(v);
    // Age counts from the last real send, because a repeat leaves sentAt alone: with a refresh of
    // 1.0 and a send at 5.0, a repeat at 5.9 is dropped and one at 6.0 goes out.
    bool repeat = it != last_.end() && now - it->second.sentAt < refresh_ &&
                  std::equal(seq.begin(), seq.end(), it->second.calls.begin(), it->second.calls.end(), Same);
    if (repeat) continue;
    sending.push_back(v);
    last_[v] = Last{std::move(seq), now};
  }
  for (auto& c : held_)
    if (std::find(sending.begin(), sending.end(), c.viewId) != sending.end()) out.push_back(std::move(c));
  held_.clear();
  return out;
}

}  // namespace bv::net
