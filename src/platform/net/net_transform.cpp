/*
 * Streams the owner's transform through the object's NetworkView and plays it back on copies. Take
 * stamps each arriving sample with local game time and queues it; Update moves between the two
 * samples around the current time minus delay.
 */
#include "platform/net/net_transform.h"

#include <algorithm>

namespace bv {

void NetworkTransform::Awake() {
  NetworkView* v = GetComponent<NetworkView>();
  if (!v) v = &gameObject().AddComponent<NetworkView>();
  view_ = v;
  v->AddStream(
      this,
      [this](StreamWriter& w) {
        // Values carry no tags, so the reader below takes them in this order and both ends need
        // the same sync flags.
        if (syncPosition) w.Send(transform().position());
        if (syncScale) w.Send(transform().localScale());
      },
      [this](StreamReader& r) {
        Vec3 p = syncPosition ? r.Receive<Vec3>() : transform().position();
        Vec3 s = syncScale ? r.Receive<Vec3>() : transform().localScale();
        Take(p, s);
      });
}

void NetworkTransform::Take(Vec3 position, Vec3 scale) {
  const double now = engine().time().time;
  const double playing = now - delay;
  if (samples_.empty() || Vec3::Distance(samples_.back().position, position) > snapDistance) {
    samples_.clear();
    samples_.push_back({playing, position, scale});
    Apply(samples_.back());
    return;
  }
  // A copy that has come to rest on its last sample starts the next stretch from there, now.
  Sample& last = samples_.back();
  // With delay 0.05, a sample arriving at 10.02 moves a last one stamped 9.95 to 9.97; otherwise
  // the copy would skip the start of the stretch.
  if (last.time < playing) last.time = playing;
  // Times must strictly increase, since Update divides by their difference.
  samples_.push_back({std::max(now, last.time + 1e-6), position, scale});
}

void NetworkTransform::Apply(const Sample& s) {
  if (syncPosition) transform().SetPosition(s.position);
  if (syncScale) transform().SetLocalScale(s.scale);
}

void NetworkTransform::Update() {
  if (!view_ || view_->isMine() || samples_.empty()) return;
  const double playing = engine().time().time - delay;
  while (samples_.size() >= 2 && samples_[1].time <= playing) samples_.pop_front();
  const Sample& from = samples_.front();
  if (samples_.size() < 2 || playing <= from.time) {
    Apply(from);
    return;
  }
  const Sample& to = samples_[1];
  const float t = static_cast<float>((playing - from.time) / (to.time - from.time));
  if (syncPosition) transform().SetPosition(Vec3::Lerp(from.position, to.position, t));
  // Not blended: a flip from 1 to -1 would pass through zero width.
  if (syncScale) transform().SetLocalScale(from.scale);
}

}  // namespace bv
