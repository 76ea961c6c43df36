/*
 * Recomputes a fighter's look frame by frame from the player list, its controller and a few
 * countdowns that Hurt starts. Update takes last frame's shake off the camera; LateUpdate then
 * runs the flash down, recolours, moves the label, animates the damage number and puts a new shake
 * on. Labels depend on one another, so all looks register in a list in the engine's statics, and
 * the first LateUpdate of a frame lays out the whole list. Each look then eases its own label
 * towards the target it was given.
 */
#include "player/fighter_look.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/dump.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"
#include "platform/render/body.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphics.h"
#include "player/fighter_colors.h"
#include "player/player_controller.h"

namespace bv {

namespace {

struct FighterLookStatics {
  std::vector<Ref<FighterLook>> looks;
  // All bits set matches no real frame count, so the first LateUpdate does a layout.
  uint64_t laidOutFrame = ~uint64_t{0};
};

constexpr float kLabelGap = 4;  // canvas units between stacked labels
// How quickly a label follows its place: up at once, so it does not pass through the one below,
// back down gently.
constexpr float kLiftUpPerSecond = 30, kLiftDownPerSecond = 8;

// Worn while the player is not in the room's list, when the colour index is -1.
FighterColor Neutral() { return {{0.96f, 0.96f, 0.96f, 1}, {1, 1, 1, 1}, {0.3f, 0.3f, 0.35f, 1}}; }

}  // namespace

void FighterLook::Describe(Fields<FighterLook>& f) {
  f.Field("overhead", &FighterLook::overhead)
      .Field("ownMarker", &FighterLook::ownMarker)
      .Field("damageText", &FighterLook::damageText)
      .Field("healthBack", &FighterLook::healthBack)
      .Field("labelHeight", &FighterLook::labelHeight)
      .Field("labelCenter", &FighterLook::labelCenter)
      .Field("minLabelWidth", &FighterLook::minLabelWidth)
      .Field("markerHeight", &FighterLook::markerHeight)
      .Field("flashTime", &FighterLook::flashTime)
      .Field("numberTime", &FighterLook::numberTime)
      .Field("numberRise", &FighterLook::numberRise)
      .Field("shakeTime", &FighterLook::shakeTime)
      .Field("shakeAmplitude", &FighterLook::shakeAmplitude);
}

void FighterLook::Awake() {
  fighter_ = GetComponent<PlayerController>();
  body_ = gameObject().GetComponentInChildren<BodyRenderer>(true);
  // Both home positions are taken before anything moves; later offsets are added to them afresh,
  // so they do not pile up over the frames.
  if (overhead) overheadHome_ = overhead->localPosition();
  if (damageText) {
    if (RectTransform* rt = damageText->rect()) numberHome_ = rt->anchoredPosition;
    damageText->text.clear();
  }
  engine().Statics<FighterLookStatics>().looks.emplace_back(this);
}

void FighterLook::Start() { ApplyColours(); }

void FighterLook::OnDestroy() {
  // A look destroyed between LateUpdate and the next Update still has its offset on the camera,
  // which would otherwise stay displaced.
  if (shakenCamera_) shakenCamera_->SetPosition(shakenCamera_->position() - shakeApplied_);
  auto& looks = engine().Statics<FighterLookStatics>().looks;
  std::erase_if(looks, [this](const Ref<FighterLook>& l) { return !l || l.get() == this; });
}

PlayerRef FighterLook::player() const { return fighter_ ? fighter_->FightsAs() : PlayerRef(); }

// A bot driven by this client is also owned by it, so ownership alone would give the bot a marker
// and a camera shake.
bool FighterLook::ownFighter() const { return fighter_ && fighter_->IsMine() && !fighter_->driven(); }

void FighterLook::Hurt(int damage) {
  if (damage <= 0) return;
  flash_ = flashTime;
  // Blows landing close together add up in one number.
  numberValue_ = numberAge_ >= 0 && numberAge_ < numberTime * 0.4f ? numberValue_ + damage : damage;
  // Restarting the age also reopens the adding window, 0.36 s with the default times: 10 and then
  // 5 after 0.2 s show 15, but after 0.5 s the 5 stands alone.
  numberAge_ = 0;
  if (ownFighter()) shake_ = shakeTime;
}

void FighterLook::ColourPieces(GameObject& pieces) const {
  FighterColor c = colorIndex_ >= 0 ? FighterPalette()[static_cast<size_t>(colorIndex_)] : Neutral();
  int i = 0;
  for (Transform* t : pieces.transform().children()) {
    GameObject& piece = t->gameObject();
    if (auto* burst = piece.GetComponent<ParticleSystem>()) {
      burst->color = c.light;
      // Ends in the body's colour at zero alpha, so the particles fade out rather than vanish.
      burst->endColor = WithAlpha(c.body, 0);
    }
    if (auto* s = piece.GetComponent<SpriteRenderer>()) {
      s->color = WithAlpha(i % 3 == 2 ? c.light : c.body, s->color.a);
      s->outlineColor = c.dark;
      s->outlineWidth = std::max(s->outlineWidth, 0.035f);
    }
    // A tumble of its own for each piece, without drawing on the match's random numbers.
    if (auto* rb = piece.GetComponent<Rigidbody2D>())
      rb->SetAngularVelocity((i % 2 ? 1.0f : -1.0f) * (240 + 45 * i));
    // Counts all children, drawn or not. The index picks the light colour for each third piece and
    // the spin: -240, +285, -330 and so on.
    ++i;
  }
}

void FighterLook::ApplyColours() {
  // Looked up again on each call, because a change in the player list can change the index.
  colorIndex_ = FighterColorIndex(NetworkClient::Of(engine()).playerList(), player());
  FighterColor c = colorIndex_ >= 0 ? FighterPalette()[static_cast<size_t>(colorIndex_)] : Neutral();
  const float flash = flashTime > 0 ? Clamp01(flash_ / flashTime) : 0;
  if (body_) {
    // Even at full flash 15% of the body's colour remains, so the player can still be told apart.
    body_->color = Color::Lerp(c.body, Color{1, 1, 1, 1}, 0.85f * flash);
    body_->accentColor = Color::Lerp(c.dark, Color{1, 0.2f, 0.2f, 1}, flash);
  }
  if (fighter_) {
    if (fighter_->PlayerName) fighter_->PlayerName->color = c.body;
    if (fighter_->PlayerHealthBar) fighter_->PlayerHealthBar->color = c.body;
  }
  if (healthBack) healthBack->outlineColor = WithAlpha(c.dark, 0.9f);
  if (ownMarker && ownMarker->activeSelf() != ownFighter()) ownMarker->SetActive(ownFighter());
  // A dead fighter's labels would hang in the air where it burst.
  const bool shown = !fighter_ || !fighter_->isDead;
  if (overhead && overhead->gameObject().activeSelf() != shown) overhead->gameObject().SetActive(shown);
}

// Measures from the home position, not the current one; otherwise a lift already applied would
// feed into the next layout.
LabelBox FighterLook::NaturalLabel() const {
  LabelBox box;
  const Vec3 at = transform().position();
  const Vec3 body = transform().localScale();
  // A mirrored fighter has a negative scale, which must not turn the box's size or offset
  // negative.
  const float sy = std::fabs(body.y);
  const float unit = overhead ? std::fabs(overhead->localScale().y) * sy : 0.01f;
  float width = minLabelWidth;
  if (fighter_ && fighter_->PlayerName && !fighter_->PlayerName->text.empty()) {
    TextStyle st;
    st.pixelSize = std::max(4, static_cast<int>(std::lround(fighter_->PlayerName->fontSize)));
    st.bold = fighter_->PlayerName->bold;
    // A name wider than the bars widens the box, with its outline on both sides and 6 canvas units
    // to spare.
    width = std::max(width, Fonts().Measure(fighter_->PlayerName->text, st).x +
                                2 * fighter_->PlayerName->outlineWidth + 6);
  }
  box.center = {at.x + overheadHome_.x * std::fabs(body.x), at.y + overheadHome_.y * sy + labelCenter * unit};
  box.size = {width * unit, labelHeight * unit};
  // Another label stacked over the own one stays clear of its marker too.
  if (ownFighter() && ownMarker) {
    box.size.y += markerHeight * unit;
    // Raising the centre by half the added height keeps the bottom edge in place, so the box grows
    // upwards only.
    box.center.y += markerHeight * unit * 0.5f;
  }
  return box;
}

void FighterLook::LayOutAll(Engine& engine) {
  auto& statics = engine.Statics<FighterLookStatics>();
  // Dropped first, since the loop below dereferences each entry.
  std::erase_if(statics.looks, [](const Ref<FighterLook>& l) { return !l; });
  std::vector<FighterLook*> live;
  for (auto& l : statics.looks)
    if (l->isActiveAndEnabled() && l->overhead && l->overhead->gameObject().activeInHierarchy())
      live.push_back(l.get());
  Vec2 focus{};
  bool haveFocus = false;
  for (FighterLook* l : live)
    if (l->ownFighter()) {
      focus = l->transform().position().xy();
      haveFocus = true;
    }
  // Without an own fighter, nearness is measured from the camera, or from the origin if there is
  // no camera either.
  if (!haveFocus)
    if (Camera* cam = Camera::main()) focus = cam->transform().position().xy();
  std::vector<LabelBox> boxes;
  for (FighterLook* l : live) {
    LabelBox b = l->NaturalLabel();
    // Squared distance is enough for ordering. A label lifted by 0.5 at distance 2 gets 504 and is
    // placed after an unlifted one at distance 10, which gets 100.
    Vec2 d = l->transform().position().xy() - focus;
    // The own label never moves; the others keep the order they stand in (a lifted label stays
    // above, so two fighters as near as each other do not swap places every frame), then by nearness.
    b.priority = l->ownFighter() ? -1.0f : l->targetLift_ * 1000 + d.x * d.x + d.y * d.y;
    boxes.push_back(b);
  }
  // The first live label's world scale converts the gap for all of them.
  const float unit = live.empty() || !live[0]->overhead ? 0 : std::fabs(live[0]->overhead->lossyScale().y);
  std::vector<float> lifts = StackLabels(boxes, kLabelGap * unit);
  // Lifts come back in the order of the boxes, which were pushed in the order of `live`.
  for (size_t i = 0; i < live.size(); ++i) live[i]->targetLift_ = lifts[i];
}

void FighterLook::Update() {
  // The camera's own follow runs on the place without the shake.
  if (shakenCamera_) shakenCamera_->SetPosition(shakenCamera_->position() - shakeApplied_);
  // Cleared so that OnDestroy does not take the same offset off again.
  shakeApplied_ = {};
  shakenCamera_ = nullptr;
}

void FighterLook::LateUpdate() {
  const float dt = engine().time().deltaTime;
  flash_ = std::max(0.0f, flash_ - dt);
  ApplyColours();
  auto& statics = engine().Statics<FighterLookStatics>();
  // Runs once per frame for all fighters, before any of them eases its label, so they all follow
  // targets from the same layout.
  if (statics.laidOutFrame != engine().time().frameCount) {
    statics.laidOutFrame = engine().time().frameCount;
    LayOutAll(engine());
  }
  if (overhead) {
    const float rate = targetLift_ > lift_ ? kLiftUpPerSecond : kLiftDownPerSecond;
    // Covers a share of the remaining way: at 60 frames a second half of it going up, about 13%
    // coming down. The cap at 1 stops a long frame from overshooting.
    lift_ += (targetLift_ - lift_) * std::min(1.0f, dt * rate);
    // Easing only approaches its target, so the last thousandth is snapped.
    if (std::fabs(targetLift_ - lift_) < 1e-3f) lift_ = targetLift_;
    const float sy = std::fabs(transform().localScale().y);
    // The lift is in world units and the position is local: a lift of 0.4 on a fighter scaled by 2
    // becomes 0.2.
    overhead->SetLocalPosition(overheadHome_ + Vec3{0, sy > 0 ? lift_ / sy : 0, 0});
  }
  AnimateNumber(dt);
  Shake(dt);
}

void FighterLook::AnimateNumber(float dt) {
  if (!damageText || numberAge_ < 0) return;
  numberAge_ += dt;
  if (numberAge_ >= numberTime) {
    // Marks the number as gone, so the next hit starts a new sum.
    numberAge_ = -1;
    damageText->text.clear();
    return;
  }
  const float k = numberAge_ / numberTime;
  damageText->text = "-" + std::to_string(numberValue_);
  // Out fast, then drifting; fading over the last part.
  const float rise = 1 - (1 - k) * (1 - k);
  // Halfway through its time the number has risen 0.75 of the way, 36 of the default 48 units.
  if (RectTransform* rt = damageText->rect()) rt->anchoredPosition = numberHome_ + Vec2{0, numberRise * rise};
  // Opaque for the first 55% of the time, then linear: half faded at k = 0.775 and gone at 1.
  damageText->SetFadeAlpha(k < 0.55f ? 1.0f : 1 - (k - 0.55f) / 0.45f);
  // A pop at the start: a little larger for the first tenth of a second.
  damageText->tint = numberAge_ < 0.1f ? Color{1, 1, 1, 1} : Color{1, 0.93f, 0.75f, 1};
}

void FighterLook::Shake(float dt) {
  if (shake_ <= 0) return;
  // Counts down before the camera is checked, so a shake does not wait for a camera to appear.
  shake_ = std::max(0.0f, shake_ - dt);
  Camera* cam = Camera::main();
  if (!cam || shakeTime <= 0) return;
  const float k = shake_ / shakeTime;
  const double t = engine().time().time;
  // The two axes swing at different rates, so the path is not a plain circle. Squaring k calms it
  // quickly: at half time the reach is 0.14 * 0.25 = 0.035 units.
  shakeApplied_ = Vec3{static_cast<float>(std::sin(t * 83.0)), static_cast<float>(std::cos(t * 61.0)), 0} *
                  (shakeAmplitude * k * k);
  // The transform is remembered along with the offset, because the main camera may be another one
  // by the time Update takes it back.
  shakenCamera_ = &cam->transform();
  shakenCamera_->SetPosition(shakenCamera_->position() + shakeApplied_);
}

void FighterLook::Dump(DumpWriter& out) const {
  out.Set("colorIndex", colorIndex_)
      .Set("ownMarker", ownMarker && ownMarker->activeSelf())
      .Set("labelLift", lift_)
      .Set("damageNumber", damageText ? damageText->text : std::string());
}

}  // namespace bv
