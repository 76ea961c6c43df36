// The networked stick-figure fighter. Every client holds one copy per player in the room; the copy
// owned by this client reads input, drives the body and fires skills, the other copies follow what
// their owner streams and what remote calls tell them.
//
// The class is told in several files, one job each:
//   player/player_controller.cpp  creation, start, the per-frame loop, movement, facing, rope
//   player/player_damage.cpp      contacts, damage, death, respawn, magazine, effects
//   player/player_stream.cpp      the state stream, name and level labels, chat bubble
//   player/player_calls.cpp       the table of remote calls the fighter accepts
//   player/player_firing.cpp      the firing routine over the skill table
//   player/player_charge_blink.cpp  the charge meter and blink
//   player/player_skill_spawns.cpp  the spawn and launch handlers and the delay routines
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "level/fighter_contact.h"
#include "platform/anim/animator.h"
#include "platform/net/view.h"
#include "platform/physics/physics.h"
#include "platform/render/line.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "player/fighter_driver.h"
#include "player/skill_object.h"

namespace bv {

using CallArgs = std::vector<NetValue>;
struct DelayRoutine;
struct SpawnHandler;

class PlayerController : public Behaviour, public HitTarget {
  BV_BEHAVIOUR(PlayerController)
 public:
  PlayerController();
  static void Describe(Fields<PlayerController>& f);

  // The fighter owned by this client (per engine), or null.
  static GameObject* LocalPlayerInstance();
  // Creates a fighter on every client that this client owns but does not play: it fights as
  // `player` (its kills, deaths and name) and reads its buttons from a driver set with DriveBy.
  // Null when the fighter template cannot be created.
  static GameObject* InstantiateDriven(Engine& engine, PlayerRef player, Vec3 position);
  // The driver must outlive the fighter or be cleared with DriveBy(nullptr). The player's own
  // fighter may be driven too: it then reads the driver instead of the input.
  void DriveBy(FighterDriver* driver) { driver_ = driver; }
  bool driven() const { return driven_; }

  // ---- rope ----
  Ref<LineRenderer> line;
  Ref<DistanceJoint2D> joint;
  RaycastHit2D hit;
  float distance = 10;
  LayerMask mask;
  float step = 0.02f;

  // ---- overhead display and chat ----
  Ref<Transform> PlayerHealthBarRect, PlayerNameRect, AmmoMagazineRect;
  Ref<Image> PlayerHealthBar;
  Ref<Image> PlayerBulletBar;
  Ref<Text> PlayerName;
  Ref<Transform> AmmoMagazie;
  Ref<GameObject> showbubblechat;
  Ref<Text> inilah;
  Ref<GameObject> showinput;
  Ref<InputField> mainInputField;
  Ref<Text> playerLeveltxt;
  TemplateRef pointCollect;
  Ref<GameObject> particlefield;
  TemplateRef PlayerHit, PlayerGetAmmo, PlayerGetHealth;

  // ---- movement ----
  float Speed = 6;
  float JumpForce = 600;
  LayerMask WhatIsGround;
  Ref<Transform> GroundCheck;

  // ---- health and weapon ----
  int32_t MaxHealth = 5;
  int32_t CurrentHealth = 0;
  int32_t MaxBullets = 5;
  int32_t CurrentBullets = 0;
  float FireRate = 1;
  double NextFire = 0;  // game time; double so a gate set this frame cannot open in it again

  // ---- charge and blink ----
  float chargeBtn = 0;
  bool chargebtnbool = false;
  bool lebihduabelas = false;
  bool lebihdualima = false;
  float blinkDistance = 3;
  float blinkTimer = 0;
  float blinkTime = 1;
  bool canBlink = true;

  // ---- components ----
  Ref<Animator> m_Animator;
  Ref<Renderer2D> m_Renderer;
  Ref<Rigidbody2D> m_Body;
  Ref<CircleCollider2D> m_FootColider;
  std::vector<Ref<BoxCollider2D>> myColliders;

  // ---- run-time state ----
  bool facingRight = true;
  bool m_IsGrounded = false;
  bool canMove = false;
  bool canFire = false;
  bool isDead = false;
  bool isMoving = false;
  bool showed = false;
  bool hasexd = false;
  std::string inistring;
  PlayerRef m_Player;

  // Anchors and skill objects by their field names ("spawnrasen", "bp14", "shield3", ...).
  Transform* Anchor(std::string_view name) const;
  const SkillObject* Object(std::string_view name) const;

  // ---- lifecycle ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void OnCollisionExit2D(const Collision2D& c) override;
  void Dump(DumpWriter& out) const override;
  PlayerRef HitTargetOwner() const override { return m_Player; }

  // ---- movement and rope ----
  void UpdateIsRunning();
  void UpdateFacingDirection();
  // Turns the body and the overhead labels together to face right or left.
  void FaceTo(bool right);
  // Whether the body faces right: sent with every spawn and launch call.
  bool Facing() const { return transform().localScale().x > 0; }
  void UpdateJumping();
  void UpdateMovement();
  void Hentikanini();
  void JanganHentikan();
  bool IsPointerOverUIObject() const;
  // The owner's rope input: "Rope" throws it at the pointer, "RopeForward" up ahead at 45 degrees;
  // holding keeps the line on the fighter, letting go releases it, on every copy.
  void UpdateRope();
  void getmousebtndown(Vec3 targetPos);
  void getmousebtn();
  void getmousebtnup();

  // ---- firing, charge, blink ----
  void UpdateFiring();
  void UpdateCharge();
  void UpdateBlink();
  Routine berhentilah();
  void Blink();

  // ---- damage, death, respawn ----
  void TakeDamage(int32_t damage, PlayerRef bulletOwner);
  void checkifdeath();
  void BreakIt();
  void Respawn();
  void UpdateMagazine();
  void Die();
  // The owner's word that this fighter died by a hit of `killer`; the killer's client counts it.
  void KilledBy(PlayerRef killer);
  void DoRespawn();
  Routine DoDie();
  Routine GetDamageEffect();
  Routine GetHealthEffect();
  Routine GetAmmoEffect();

  // ---- stream, labels, chat ----
  void WriteStream(StreamWriter& w) const;
  // A value of the wrong kind aborts the read (StreamError); the values before it stay applied.
  void ReadStream(StreamReader& r);
  void SetupPlayerName(const std::string& name);
  void ApaSihWoy(int32_t level);
  void Keluarincahaya();
  void iniapa(const std::string& s);
  void inistringcyan(const std::string& s);
  void inisendbool(bool show);
  void acceptstringnya(const std::string& typed);
  void acceptstringcoba(const std::string& value);
  void heavypros();
  void InputComplete();

  // ---- skill spawns ----
  // Runs a spawn or launch handler of the table for the firing player, whose fighter faced right
  // or not when the call left.
  void RunSpawnHandler(const SpawnHandler& h, PlayerRef owner, bool facedRight);
  // Starts the delay routine of that name (owned copy only).
  void StartDelayRoutine(const DelayRoutine& d);

  // ---- remote calls ----
  // Sends a call through the object's network view (without one it runs here at once).
  void Send(std::string_view call, RpcTarget target, CallArgs args = {});
  // Runs a received call; unknown names, calls of the wrong shape and calls a sender may not make
  // are dropped with a log line. Returns whether it ran.
  bool Receive(std::string_view call, const CallArgs& args, PlayerRef sender);
  // Whether `bot` is a bot of the room that `controller`'s client drives.
  bool DrivenBy(PlayerRef bot, PlayerRef controller) const;
  // Owned by this client (always, outside an online room).
  bool IsMine() const { return !view_ || view_->isMine(); }
  PlayerRef Owner() const;
  PlayerRef LocalPlayer() const;
  // The player this fighter fights as: the one its stream names (a bot's own) when the room knows
  // it, else its owner.
  PlayerRef FightsAs() const;
  // The player this copy fires as: the local player, or the driven fighter's own.
  PlayerRef Firer() const { return driven_ ? m_Player : LocalPlayer(); }
  // The buttons and axes this fighter reads: its driver's, else the engine's input.
  bool Pressed(std::string_view button) const;
  float AxisOf(std::string_view axis) const;
  bool SkillUnlocked(int skill) const;
  std::string NickName(PlayerRef p) const;

  // ---- animator ----
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool v);
  // How often a trigger was set, and a bool's last value, on this copy (dump and tests).
  int TriggerCount(std::string_view name) const;
  bool GetBool(std::string_view name) const;

 private:
  void SetHealthFill(float fill);
  void SetBarFill(const Ref<Image>& bar, float fill);
  void ShowParticle(bool show);
  void SetCollidersEnabled(bool on);
  void StopAura();
  void TrapHit(int32_t amount);
  bool FirstTouch(GameObject& other);
  // What touching an object of each tag does to this fighter: the contact table.
  struct ContactEffects;
  Routine PlayEffect(TemplateRef effect);
  Routine DelayLaunch(const DelayRoutine* d);
  void SetBubbleText(const std::string& text, Color color);

  std::map<std::string, SkillObject, std::less<>> objects_;
  std::map<std::string, Ref<Transform>, std::less<>> anchors_;
  Ref<NetworkView> view_;
  bool driven_ = false;
  FighterDriver* driver_ = nullptr;
  void RegisterCalls();
  std::map<std::string, int, std::less<>> triggers_;
  std::map<std::string, bool, std::less<>> bools_;
  // Objects in the contact table overlapping this fighter, with how many of its colliders they
  // touch: a projectile or a trap part acts once per contact, not once per collider of the fighter.
  struct Touch {
    Ref<GameObject> projectile;
    int colliders = 0;
  };
  std::vector<Touch> touching_;
};

}  // namespace bv
