/*
 * Simulates short-lived particles and draws each as a circle or square. Update first ages, moves
 * and compacts the live ones, then emits, so a new particle is not moved until the next update.
 * Play resets the cycle clock and the emission debt, and Emit is the one place that adds
 * particles, for bursts and the steady rate alike.
 */
#include "platform/render/particles.h"

#include "platform/core/dump.h"

namespace bv {

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
  DescribeBase(f);
  f.Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("looping", &ParticleSystem::looping)
      .Field("duration", &ParticleSystem::duration)
      .Field("rateOverTime", &ParticleSystem::rateOverTime)
      .Field("burstCount", &ParticleSystem::burstCount)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("speedJitter", &ParticleSystem::speedJitter)
      .Field("direction", &ParticleSystem::direction)
      .Field("spread", &ParticleSystem::spread)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("drag", &ParticleSystem::drag)
      .Field("emitBox", &ParticleSystem::emitBox)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("square", &ParticleSystem::square);
  f.Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop)
      .Method("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::Start() {
  if (playOnAwake && !playing_) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  cycleTime_ = 0;
  emitDebt_ = 0;
  if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  rng_.SeedOnce(gameObject().id());
  auto range = [this](float lo, float hi) { return rng_.Range(lo, hi); };
  Vec2 origin = transform().position().xy();
  float base = direction + transform().rotation();
  // The cap is tested before each particle, so whatever part of count does not fit is dropped, not
  // queued.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    float a = (base + range(-spread, spread)) * kDeg2Rad;
    float speed = startSpeed * (1 + range(-speedJitter, speedJitter));
    Vec2 p = origin + Vec2{range(-0.5f, 0.5f) * emitBox.x, range(-0.5f, 0.5f) * emitBox.y};
    // The floor keeps life above zero, since Draw divides age by it.
    float life = std::max(0.05f, startLifetime * range(0.75f, 1.0f));
    particles_.push_back({p, {std::cos(a) * speed, std::sin(a) * speed}, 0, life});
  }
}

void ParticleSystem::Update() {
  float dt = engine().time().deltaTime;
  if (dt <= 0) return;
  size_t live = 0;
  // Clamped so that strong drag stops a particle instead of reversing it: drag 5 with dt 0.25
  // gives -0.25, taken as 0.
  float damp = std::max(0.0f, 1 - drag * dt);
  for (auto& p : particles_) {
    p.age += dt;
    if (p.age >= p.life) continue;
    p.vel.y -= gravity * dt;
    p.vel *= damp;
    p.pos += p.vel * dt;
    // Compacts in place and keeps the order; live never passes the slot being read, so no unread
    // particle is overwritten.
    particles_[live++] = p;
  }
  particles_.resize(live);
  if (!playing_) return;
  // Carries fractions of a particle between frames. At rate 10 and dt 0.016 each update adds 0.16;
  // the seventh reaches 1.12, emits one and keeps 0.12.
  emitDebt_ += rateOverTime * dt;
  int n = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(n);
  if (n > 0) Emit(n);
  cycleTime_ += dt;
  if (cycleTime_ >= duration) {
    if (!looping) {
      playing_ = false;
    } else {
      // Subtracting keeps the overshoot, so cycles do not drift: 1.02 with duration 1 restarts at
      // 0.02.
      cycleTime_ -= duration;
      if (burstCount > 0) Emit(burstCount);
    }
  }
}

void ParticleSystem::Draw(DrawContext& ctx) {
  for (auto& p : particles_) {
    float t = p.age / p.life;
    Color c = Color::Lerp(color, endColor, t);
    if (c.a <= 0.01f) continue;
    float r = Lerp(startSize, endSize, t) * 0.5f * ctx.pixelsPerUnit;
    // Here r is a radius in pixels, so the cut-off depends on zoom; dots under 3 pixels get by
    // with 8 segments.
    if (r < 0.3f) continue;
    Vec2 s = ctx.worldToCanvas.Apply(p.pos);
    if (square)
      ctx.canvas.Fill(Canvas::Rect(Affine2{}, s - Vec2{r, r}, s + Vec2{r, r}), c);
    else
      ctx.canvas.FillCircle(s, r, r < 3 ? 8 : 0, c);
  }
}

void ParticleSystem::Dump(DumpWriter& out) const {
  out.Set("playing", playing_).Set("particles", particleCount());
}

}  // namespace bv
