#include "combat/skill_fx.h"

#include <algorithm>
#include <cmath>

#include "platform/render/particles.h"
#include "platform/render/sprite.h"

namespace bv {
namespace {

constexpr int kFxOrder = 11;           // under the projectiles (12), over the level
constexpr float kThickEnough = 0.55f;  // of the look's size: thinner pictures get a halo

Color Lighter(Color c, float t) { return Color::Lerp(c, Color{1, 1, 1, c.a}, t); }

// A particle system on a fresh object, in the look's colour, for burst-style effects.
ParticleSystem& Particles(GameObject& go, const SkillFxLook& look) {
  ParticleSystem& p = go.AddComponent<ParticleSystem>();
  p.sortingOrder = kFxOrder;
  p.color = Lighter(look.color, 0.15f);
  p.endColor = WithAlpha(look.color, 0);
  p.playOnAwake = false;
  p.looping = false;
  p.rateOverTime = 0;
  return p;
}

void Flash(Engine& engine, const SkillFxLook& look, Vec3 at, float scale, float life) {
  GameObject& go = engine.CreateObject("SkillFlash");
  go.transform().SetPosition(at);
  SpriteRenderer& disc = go.AddComponent<SpriteRenderer>();
  disc.shape = "circle";
  disc.size = {1, 1};
  disc.color = WithAlpha(Lighter(look.color, 0.35f), 0.75f);
  disc.sortingOrder = kFxOrder + 2;  // a flash reads over the projectile it replaces
  SkillFlash& f = go.AddComponent<SkillFlash>();
  f.life = life;
  f.fromSize = 0.35f * look.size * scale;
  f.toSize = 1.3f * look.size * scale;
  go.transform().SetLocalScale({f.fromSize, f.fromSize, 1});
}

}  // namespace

void EndSkillFx(Engine& engine, const SkillFxLook& look, Vec3 at) {
  GameObject& go = engine.CreateObject("SkillEnd");
  go.transform().SetPosition(at);
  ParticleSystem& p = Particles(go, look);
  const float s = look.size;
  p.spread = 180;
  float life = 0.4f;
  switch (look.endKind) {
    case EndKind::Burst:
      p.burstCount = 14;
      p.startSpeed = 3.2f * s + 1;
      p.startLifetime = life = 0.35f;
      p.startSize = 0.22f * s;
      p.endSize = 0.04f;
      p.drag = 3;
      break;
    case EndKind::Ring:
      p.burstCount = 22;
      p.startSpeed = 3.5f * s + 1;
      p.speedJitter = 0;
      p.startLifetime = life = 0.3f;
      p.startSize = p.endSize = 0.14f * s + 0.04f;
      break;
    case EndKind::Shards:
      p.burstCount = 9;
      p.square = true;
      p.startSpeed = 3 * s + 1;
      p.direction = 90;
      p.spread = 70;
      p.gravity = 12;
      p.startLifetime = life = 0.55f;
      p.startSize = 0.2f * s + 0.05f;
      p.endSize = 0.1f * s;
      break;
    case EndKind::Flash:
      p.burstCount = 8;
      p.startSpeed = 2.5f * s + 1;
      p.startLifetime = 0.3f;
      p.startSize = 0.16f * s;
      p.endSize = 0.03f;
      Flash(engine, look, at, 1.2f, life = 0.3f);
      break;
  }
  p.maxParticles = p.burstCount;
  p.Play();
  engine.Destroy(&go, life + 0.05f);
}

void StrikeSkillFx(Engine& engine, const SkillFxLook& look, Vec3 at, float direction) {
  GameObject& go = engine.CreateObject("SkillStrike");
  go.transform().SetPosition(at);
  ParticleSystem& p = Particles(go, look);
  const float s = look.size;
  // A fan of sparks thrown the way the strike goes.
  p.burstCount = 16;
  p.maxParticles = 16;
  p.direction = direction < 0 ? 180 : 0;
  p.spread = 55;
  p.startSpeed = 4 * s + 1.5f;
  p.drag = 4;
  p.startLifetime = 0.4f;
  p.startSize = 0.26f * s;
  p.endSize = 0.05f;
  p.emitBox = {0.3f * s, 0.5f * s};
  p.Play();
  engine.Destroy(&go, 0.45f);
  Flash(engine, look, at, 0.9f, 0.35f);
}

namespace {

// The smaller side of the copy's own picture, in world units (0 when it has none).
float PictureThickness(GameObject& copy) {
  float thin = 0;
  for (auto* r : copy.GetComponentsInChildren<SpriteRenderer>()) {
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (Vec2 v : r->LocalContour()) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    Vec3 sc = r->transform().lossyScale();
    if (hi.x >= lo.x)
      thin = std::max(thin, std::min((hi.x - lo.x) * std::fabs(sc.x), (hi.y - lo.y) * std::fabs(sc.y)));
  }
  return thin;
}

}  // namespace

void DressSkillCopy(Engine& engine, const SkillFxLook& look, GameObject& copy, float direction) {
  // A soft halo gives thin shapes a body the eye finds at once; a round one has it already.
  if (PictureThickness(copy) < kThickEnough * look.size) {
    GameObject& halo = engine.CreateObject("SkillHalo", &copy.transform());
    SpriteRenderer& disc = halo.AddComponent<SpriteRenderer>();
    disc.shape = "circle";
    disc.size = {look.size, look.size};
    disc.color = WithAlpha(Lighter(look.color, 0.25f), 0.45f);
    disc.sortingOrder = kFxOrder;
  }
  if (look.trailKind == TrailKind::None || look.trailKind == TrailKind::Swing) {
    // No trail to carry the end effect: a plain follower without particles does it.
    GameObject& go = engine.CreateObject("SkillTrail");
    go.transform().SetPosition(copy.transform().position());
    SkillTrail& t = go.AddComponent<SkillTrail>();
    t.target = &copy;
    t.look = look;
    return;
  }
  GameObject& go = engine.CreateObject("SkillTrail");
  go.transform().SetPosition(copy.transform().position());
  SkillTrail& t = go.AddComponent<SkillTrail>();  // moves before the particles emit
  t.target = &copy;
  t.look = look;
  ParticleSystem& p = Particles(go, look);
  const float s = look.size;
  p.looping = true;
  p.duration = 1;
  p.spread = 180;
  p.speedJitter = 0.5f;
  const float back = direction < 0 ? 0.f : 180.f;  // particles drift behind the copy
  switch (look.trailKind) {
    case TrailKind::Sparks:
      p.rateOverTime = 12;
      p.startLifetime = 0.25f;
      p.startSpeed = 1.6f;
      p.startSize = 0.24f * s;
      p.endSize = 0.02f;
      break;
    case TrailKind::Smoke:
      p.rateOverTime = 7;
      p.startLifetime = 0.45f;
      p.startSpeed = 0.4f;
      p.direction = 90;
      p.spread = 40;
      p.startSize = 0.3f * s;
      p.endSize = 0.6f * s;
      p.color = WithAlpha(Color::Lerp(look.color, Color{0.55f, 0.55f, 0.6f, 1}, 0.35f), 0.55f);
      break;
    case TrailKind::Ribbon:
      p.rateOverTime = 18;
      p.startLifetime = 0.16f;
      p.startSpeed = 0;
      p.startSize = 0.5f * s;
      p.endSize = 0.05f;
      p.color = WithAlpha(Lighter(look.color, 0.2f), 0.7f);
      break;
    case TrailKind::Embers:
      p.rateOverTime = 8;
      p.startLifetime = 0.4f;
      p.startSpeed = 1.2f;
      p.direction = back;
      p.spread = 35;
      p.gravity = 5;
      p.startSize = 0.14f * s;
      p.endSize = 0.03f;
      p.color = Lighter(look.color, 0.45f);
      break;
    case TrailKind::Bubbles:
      p.rateOverTime = 7;
      p.startLifetime = 0.45f;
      p.startSpeed = 0.8f;
      p.direction = 90;
      p.spread = 30;
      p.startSize = 0.14f * s;
      p.endSize = 0.3f * s;
      p.color = WithAlpha(Lighter(look.color, 0.4f), 0.65f);
      break;
    case TrailKind::None:
    case TrailKind::Swing:
      break;
  }
  // A few particles each: a room may have 200 copies in flight.
  p.maxParticles = 3;
  p.Play();
}

void SkillTrail::Update() {
  if (ended_) return;
  if (GameObject* t = target.get()) {
    transform().SetPosition(t->transform().position());
    return;
  }
  // The copy has gone: finish where it was.
  ended_ = true;
  float linger = 0;
  if (auto* p = GetComponent<ParticleSystem>()) {
    p->Stop();
    linger = p->startLifetime;
  }
  EndSkillFx(engine(), look, transform().position());
  engine().Destroy(&gameObject(), linger);
}

void SkillFlash::Update() {
  age_ += engine().time().deltaTime;
  const float t = life > 0 ? std::min(1.f, age_ / life) : 1.f;
  const float s = fromSize + (toSize - fromSize) * (1 - (1 - t) * (1 - t));
  transform().SetLocalScale({s, s, 1});
  if (auto* disc = GetComponent<SpriteRenderer>()) disc->color.a = 0.75f * (1 - t);
  if (t >= 1) engine().Destroy(&gameObject());
}

}  // namespace bv
