/*
 * Keeps a short list of recent kills and draws it as fading lines, newest on top. Add resolves
 * both players to names and colours at once, Update ages the lines and drops the expired ones, and
 * DrawUI lays out what is left from the rect's top right corner. Look hashes what affects the
 * drawing, using the same fade as DrawUI.
 */
#include "match/kill_feed.h"

#include <algorithm>
#include <cmath>

#include "platform/core/dump.h"
#include "platform/net/client.h"
#include "platform/render/renderer.h"
#include "player/fighter_colors.h"

namespace bv {

namespace {

struct KillFeedStatics {
  Ref<KillFeed> instance;
};

constexpr const char* kDefeated = " defeated ";

}  // namespace

std::string RoomNickName(Engine& engine, PlayerRef p) {
  const NetworkClient& net = NetworkClient::Of(engine);
  // An unknown player gives an empty name, which Add takes as a reason to refuse the kill.
  if (!p || !net.FindPlayer(p)) return {};
  return p == net.localPlayer() ? net.nickName() : net.NickName(p);
}

void KillFeed::Describe(Fields<KillFeed>& f) {
  DescribeBase(f);
  f.Field("maxLines", &KillFeed::maxLines)
      .Field("lineTime", &KillFeed::lineTime)
      .Field("fontSize", &KillFeed::fontSize)
      .Field("lineHeight", &KillFeed::lineHeight);
}

KillFeed* KillFeed::Instance() {
  Engine* e = Engine::TryCurrent();
  return e ? e->Statics<KillFeedStatics>().instance.get() : nullptr;
}

// The feed that woke last takes the slot.
void KillFeed::Awake() { engine().Statics<KillFeedStatics>().instance = this; }

void KillFeed::Add(PlayerRef killer, PlayerRef victim) {
  std::string k = RoomNickName(engine(), killer), v = RoomNickName(engine(), victim);
  if (k.empty() || v.empty()) {
    engine().log().Write(LogLevel::Warning, "kill feed: a kill between players " +
                                                std::to_string(killer.actor) + " and " +
                                                std::to_string(victim.actor) + " the room does not know");
    return;
  }
  // Names and colours are copied into the line, so it stays readable after either player has left
  // the room.
  lines_.insert(lines_.begin(),
                Line{k, v, FighterColorOf(engine(), killer).body, FighterColorOf(engine(), victim).body, 0});
  // At least one line is kept even if maxLines is 0 or negative; the cut falls on the oldest, at
  // the back.
  if (static_cast<int>(lines_.size()) > std::max(1, maxLines))
    lines_.resize(static_cast<size_t>(std::max(1, maxLines)));
}

std::vector<std::string> KillFeed::lines() const {
  std::vector<std::string> out;
  for (const Line& l : lines_) out.push_back(l.killer + kDefeated + l.victim);
  return out;
}

void KillFeed::Update() {
  const float dt = engine().time().deltaTime;
  for (Line& l : lines_) l.age += dt;
  std::erase_if(lines_, [&](const Line& l) { return l.age >= lineTime; });
}

// How far a line has faded, of what it shows at first.
static float LineFade(float lineTime, float age) { return Clamp01((lineTime - age) / 1.0f); }

bool KillFeed::Look(LookHash& h) const {
  LookBase(h, 0x1c);
  h.Add(fontSize);
  h.Add(lineHeight);
  h.Mix(lines_.size());
  for (const Line& l : lines_) {
    h.Add(l.killer);
    h.Add(l.victim);
    h.Add(l.killerColor);
    h.Add(l.victimColor);
    // The fade goes in, not the age, so a line at full strength adds the same value each frame.
    // With a lineTime of 5 it stays 1 until age 4 and is 0.5 at 4.5.
    h.Add(LineFade(lineTime, l.age));
  }
  return true;
}

void KillFeed::DrawUI(DrawTarget& canvas) {
  RectTransform* rt = rect();
  if (!rt || lines_.empty()) return;
  const Affine2& m = rt->toPixels();
  // The determinant is the factor by which areas grow, so its root is the scale of lengths:
  // doubling both axes gives 4, then 2. The absolute value covers a mirrored transform.
  const float scale = std::sqrt(std::fabs(m.Determinant()));
  // Lines hang from the rect's top right corner.
  const Vec2 a = m.Apply({rt->rectMax().x, rt->rectMax().y});
  TextStyle st;
  st.pixelSize = std::max(6, static_cast<int>(std::lround(fontSize * scale)));
  st.bold = true;
  const float h = lineHeight * scale, pad = 8 * scale;
  const TextOutline rim{std::max(1, static_cast<int>(std::lround(1.5f * scale))),
                        {0.04f, 0.04f, 0.07f, 0.9f}};
  float y = a.y;
  for (const Line& l : lines_) {
    const float fade = LineFade(lineTime, l.age) * DrawColor().a;
    const std::string mid = kDefeated;
    const float wk = Fonts().Measure(l.killer, st).x, wm = Fonts().Measure(mid, st).x,
                wv = Fonts().Measure(l.victim, st).x;
    const float w = wk + wm + wv + 2 * pad;
    // Each plate is as wide as its own text plus padding and ends at the right edge, so the left
    // edges differ from line to line.
    float x = a.x - w;
    // The plate is 3 units shorter than the line step, which leaves a gap: lineHeight 30 at scale
    // 2 steps 60 pixels and fills 54.
    canvas.Fill(Canvas::RoundedRect(Affine2{}, {x, y}, {a.x, y + h - 3 * scale}, 6 * scale),
                {0.06f, 0.06f, 0.1f, 0.62f * fade});
    x += pad;
    const Vec2 box{0, h - 3 * scale};
    // Draws one piece and moves x on by its measured width, so the three calls must stay in
    // reading order.
    auto draw = [&](const std::string& s, float width, Color c) {
      DrawTextBox(canvas, s, {x, y}, {width + 2, box.y}, st, 1, WithAlpha(c, fade), nullptr, &rim);
      x += width;
    };
    draw(l.killer, wk, l.killerColor);
    draw(mid, wm, {0.95f, 0.95f, 0.95f, 1});
    draw(l.victim, wv, l.victimColor);
    y += h;
  }
}

void KillFeed::Dump(DumpWriter& out) const { out.Set("lines", lines()); }

}  // namespace bv
