// Particle effects: bursts and continuous emission, simulated in world space.
#pragma once

#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/visual_random.h"

namespace bv {

class ParticleSystem : public Renderer2D {
  BV_BEHAVIOUR(ParticleSystem)
 public:
  bool playOnAwake = true;
  bool looping = true;
  float duration = 1;       // seconds of one emission cycle
  float rateOverTime = 10;  // particles per second while playing
  int burstCount = 0;       // emitted at the start of each cycle
  float startLifetime = 1;
  float startSpeed = 2;
  float speedJitter = 0.5f;  // fraction of startSpeed, randomised
  float direction = 90;      // degrees; 90 = up (follows the object's rotation)
  float spread = 30;         // half angle, degrees
  float startSize = 0.15f;   // diameter, world units
  float endSize = 0.02f;
  Color endColor{1, 1, 1, 0};  // colour over life: color -> endColor
  float gravity = 0;           // world units per second squared, downwards
  float drag = 0;
  Vec2 emitBox{0, 0};  // emission area around the origin, world units
  int maxParticles = 500;
  bool square = false;
  static void Describe(Fields<ParticleSystem>& f);

  void Play();
  void Stop();  // stops emitting; live particles finish
  void Clear();
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  void Start() override;
  void Update() override;
  void Draw(DrawContext& ctx) override;
  void Dump(DumpWriter& out) const override;

 private:
  struct Particle {
    Vec2 pos, vel;
    float age, life;
  };
  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0;
  float emitDebt_ = 0;
  VisualRandom rng_;
};

}  // namespace bv
