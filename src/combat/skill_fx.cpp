/*
 * Builds the visible effects of skills from a look's colour, size and kinds. DressSkillCopy adds a
 * halo to thin pictures and starts a separate SkillTrail that follows the copy. When the copy
 * disappears, the trail calls EndSkillFx at the last known position and lives on until its bits
 * have faded. StrikeSkillFx covers strikes with a spark fan and a flash. The effect objects made
 * here remove themselves or are given a timed destroy, so callers have nothing to clean up.
 */
#include "combat/skill_fx.h"

#include <algorithm>
#include <array>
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
  // Automatic play is off so that the caller can set the burst fields first and then call Play.
  p.playOnAwake = false;
  p.looping = false;
  p.rateOverTime = 0;
  return p;
}

// Sizes scale with the look: size 1 and scale 1.2 grow the disc from 0.42 to 1.56 units.
// SkillFlash does the growing and removes the object.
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
  // Sets the starting size now, since the disc would otherwise show at scale 1 until the first
  // Update.
  go.transform().SetLocalScale({f.fromSize, f.fromSize, 1});
}

}  // namespace

void EndSkillFx(Engine& engine, const SkillFxLook& look, Vec3 at) {
  GameObject& go = engine.CreateObject("SkillEnd");
  go.transform().SetPosition(at);
  ParticleSystem& p = Particles(go, look);
  const float s = look.size;
  p.spread = 180;
  // Each case stores its own particle lifetime here as well, because the destroy at the end is
  // timed from it.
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
      // Equal speeds in all directions keep the particles on one expanding circle.
      p.speedJitter = 0;
      p.startLifetime = life = 0.3f;
      p.startSize = p.endSize = 0.14f * s + 0.04f;
      break;
    case EndKind::Shards:
      p.burstCount = 9;
      p.square = true;
      p.startSpeed = 3 * s + 1;
      // Shards are thrown upwards within a cone, and gravity then pulls them down.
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
      // The argument also assigns life, so the flash and the timed destroy use the same 0.3 s.
      Flash(engine, look, at, 1.2f, life = 0.3f);
      break;
  }
  // The limit equals the burst, so the whole burst fits.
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
  // Only the sign counts: negative throws left, zero or positive throws right.
  p.direction = direction < 0 ? 180 : 0;
  p.spread = 55;
  p.startSpeed = 4 * s + 1.5f;
  p.drag = 4;
  p.startLifetime = 0.4f;
  p.startSize = 0.26f * s;
  p.endSize = 0.05f;
  p.emitBox = {0.3f * s, 0.5f * s};
  p.Play();
  // Slightly longer than the 0.4 s particle lifetime, so no spark is cut off.
  engine.Destroy(&go, 0.45f);
  Flash(engine, look, at, 0.9f, 0.35f);
}

namespace {

// The smaller side of the copy's own picture, in world units (0 when it has none).
float PictureThickness(GameObject& copy) {
  float thin = 0;
  for (auto* r : copy.GetComponentsInChildren<SpriteRenderer>()) {
    // The bounds start inverted; a renderer without contour points leaves them so and is skipped
    // by the test below.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (Vec2 v : r->LocalContour()) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    // Mirrored pictures have a negative scale, hence the absolute values. A 2 by 0.3 picture
    // counts as 0.3, and with several renderers the thickest one decides.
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
    // Made a child of the copy so that it moves with it. It must come after the thickness test,
    // which would otherwise measure the halo too.
    GameObject& halo = engine.CreateObject("SkillHalo", &copy.transform());
    SpriteRenderer& disc = halo.AddComponent<SpriteRenderer>();
    disc.shape = "circle";
    disc.size = {look.size, look.size};
    disc.color = WithAlpha(Lighter(look.color, 0.25f), 0.45f);
    disc.sortingOrder = kFxOrder;
  }
  // Not a child of the copy: the trail has to outlive it to play the end effect.
  GameObject& go = engine.CreateObject("SkillTrail");
  go.transform().SetPosition(copy.transform().position());
  SkillTrail& t = go.AddComponent<SkillTrail>();
  t.target = &copy;
  t.look = look;
  t.sortingOrder = kFxOrder;
  const float s = look.size;
  const float back = direction < 0 ? 0.f : 180.f;  // bits drift behind the copy
  switch (look.trailKind) {
    case TrailKind::Sparks:
      t.rate = 24, t.life = 0.25f, t.speed = 1.6f, t.fromSize = 0.22f * s, t.toSize = 0.03f;
      t.color = WithAlpha(Lighter(look.color, 0.2f), 0.9f);
      break;
    case TrailKind::Smoke:
      t.rate = 12, t.life = 0.45f, t.speed = 0.4f, t.direction = 90, t.spread = 40;
      t.fromSize = 0.3f * s, t.toSize = 0.6f * s;
      t.color = WithAlpha(Color::Lerp(look.color, Color{0.55f, 0.55f, 0.6f, 1}, 0.35f), 0.5f);
      break;
    case TrailKind::Ribbon:
      t.rate = 36, t.life = 0.16f, t.speed = 0, t.fromSize = 0.45f * s, t.toSize = 0.05f;
      t.color = WithAlpha(Lighter(look.color, 0.2f), 0.65f);
      break;
    case TrailKind::Embers:
      t.rate = 16, t.life = 0.4f, t.speed = 1.2f, t.direction = back, t.spread = 35, t.gravity = 5;
      t.fromSize = 0.16f * s, t.toSize = 0.03f;
      t.color = Lighter(look.color, 0.45f);
      break;
    case TrailKind::Bubbles:
      t.rate = 12, t.life = 0.45f, t.speed = 0.8f, t.direction = 90, t.spread = 30;
      t.fromSize = 0.14f * s, t.toSize = 0.3f * s;
      t.color = WithAlpha(Lighter(look.color, 0.4f), 0.6f);
      break;
    case TrailKind::None:
    case TrailKind::Swing:
      // The object is still needed, because its Update notices when the copy has gone.
      t.rate = 0;  // no bits: it only carries the end effect
      break;
  }
}

void SkillTrail::Update() {
  const float dt = engine().time().deltaTime;
  // With no time passing, nothing ages or is emitted, and a vanished copy is handled only once
  // time runs again.
  if (dt <= 0) return;
  size_t live = 0;
  for (auto& b : bits_) {
    b.age += dt;
    if (b.age >= life) continue;
    b.vel.y -= gravity * dt;
    b.pos += b.vel * dt;
    // Survivors are moved to the front in the same vector. Their order is kept, so the oldest bit
    // stays first.
    bits_[live++] = b;
  }
  bits_.resize(live);
  if (ended_) return;
  if (GameObject* t = target.get()) {
    transform().SetPosition(t->transform().position());
    // Carries fractions of a bit between frames: at rate 24 and 1/60 s each frame adds 0.4, so the
    // third frame reaches 1.2, emits one and keeps 0.2.
    debt_ += rate * dt;
    rng_.SeedOnce(gameObject().id());
    auto range = [this](float lo, float hi) { return rng_.Range(lo, hi); };
    for (; debt_ >= 1; debt_ -= 1) {
      // At the limit the oldest bit makes room for the new one.
      if (static_cast<int>(bits_.size()) >= kMaxBits) bits_.erase(bits_.begin());
      float a = (direction + range(-spread, spread)) * kDeg2Rad;
      float v = speed * range(0.5f, 1.5f);
      bits_.push_back({transform().position().xy(), {std::cos(a) * v, std::sin(a) * v}, 0});
    }
    return;
  }
  // The copy has gone: finish where it was.
  ended_ = true;
  EndSkillFx(engine(), look, transform().position());
  // No bit is older than this allows, so the last ones finish before the object goes; ended_ stops
  // the end effect from repeating meanwhile.
  engine().Destroy(&gameObject(), life);
}

void SkillTrail::Draw(DrawContext& ctx) {
  // One fill for the whole trail, of polygons from a table: a room may have 200 copies in flight.
  // Small bits are octagons; at a few pixels across nobody sees the corners.
  static const auto kRound = [] {
    std::array<std::vector<Vec2>, 2> a;
    for (size_t k = 0; k < 2; ++k)
      for (int i = 0, n = k ? 12 : 8; i < n; ++i) {
        float t = static_cast<float>(i) * 2 * kPi / static_cast<float>(n);
        a[k].push_back({std::cos(t), std::sin(t)});
      }
    return a;
  }();
  size_t n = 0;
  for (auto& b : bits_) {
    // The sizes are diameters in world units, so half of the blended size times the pixel scale
    // gives a radius in pixels.
    float r = Lerp(fromSize, toSize, b.age / life) * 0.5f * ctx.pixelsPerUnit;
    if (r < 0.5f) continue;
    const std::vector<Vec2>& round = kRound[r < 4 ? 0 : 1];
    // Polygons from the previous draw are reused, and the list grows only when more bits are
    // visible.
    if (contours_.size() <= n) contours_.emplace_back();
    Contour& c = contours_[n++];
    c.resize(round.size());
    const Vec2 at = ctx.worldToCanvas.Apply(b.pos);
    for (size_t i = 0; i < round.size(); ++i) c[i] = at + round[i] * r;
  }
  if (n == 0) return;
  // Drops polygons left over from a frame with more bits, which would otherwise be filled again.
  contours_.resize(n);
  ctx.canvas.Fill(contours_, color);
}

void SkillFlash::Update() {
  age_ += engine().time().deltaTime;
  // A life of zero or less counts as finished, so the flash goes on its first update.
  const float t = life > 0 ? std::min(1.f, age_ / life) : 1.f;
  // Growth is fast at first and then slows: at half its life the disc has covered 0.75 of the way.
  const float s = fromSize + (toSize - fromSize) * (1 - (1 - t) * (1 - t));
  transform().SetLocalScale({s, s, 1});
  // Starts from the same 0.75 opacity that Flash sets, so the fade begins without a jump.
  if (auto* disc = GetComponent<SpriteRenderer>()) disc->color.a = 0.75f * (1 - t);
  if (t >= 1) engine().Destroy(&gameObject());
}

}  // namespace bv
