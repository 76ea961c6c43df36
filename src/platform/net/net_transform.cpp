#include "platform/net/net_transform.h"

namespace bv {

void NetworkTransform::Awake() {
  NetworkView* v = GetComponent<NetworkView>();
  if (!v) v = &gameObject().AddComponent<NetworkView>();
  view_ = v;
  v->AddStream(
      this,
      [this](StreamWriter& w) {
        if (syncPosition) w.Send(transform().position());
        if (syncScale) w.Send(transform().localScale());
      },
      [this](StreamReader& r) {
        if (syncPosition) {
          target_ = r.Receive<Vec3>();
          if (!hasTarget_ || Vec3::Distance(transform().position(), target_) > snapDistance)
            transform().SetPosition(target_);
          hasTarget_ = true;
        }
        if (syncScale) transform().SetLocalScale(r.Receive<Vec3>());
      });
}

void NetworkTransform::Update() {
  if (!view_ || view_->isMine() || !hasTarget_ || !syncPosition) return;
  float t = std::min(1.0f, engine().time().deltaTime * smoothing);
  transform().SetPosition(Vec3::Lerp(transform().position(), target_, t));
}

}  // namespace bv
