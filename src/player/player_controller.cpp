/*
 * Sets up each copy of a fighter, runs the frame of the copy this client owns, and binds its
 * fields and methods to names. Awake finds the components and, on the owner, announces name and
 * level; Start then puts the rope and the chat input in their resting state. From there Update
 * probes the ground and turns button presses into rope, firing and jumps, while FixedUpdate sets
 * the walking speed. Buttons for jumping and walking pass through Pressed and AxisOf, where a
 * driver replaces the engine's input. Animator changes go through small wrappers that also record
 * them, so they can be read back without an Animator.
 */
#include "player/player_controller.h"

#include <cmath>

#include "audio/audio_manager.h"
#include "platform/core/dump.h"
#include "platform/net/client.h"
#include "platform/render/body.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "player/rope.h"
#include "progress/game_control.h"

namespace bv {

namespace {

// Held in the engine's Statics instead of C++ statics, so two engines in one process do not share
// a local fighter.
struct FighterStatics {
  Ref<GameObject> localPlayerInstance;
  PlayerRef drivenSpawn;  // set while a driven fighter is being created
};

// The one list of skill object names, 132 in all, built on first use. The constructor and Describe
// both walk it, so a name added here gets its storage and its field binding together. The first
// "bpedang" carries no number; the numbered ones start at 2.
const std::vector<std::string>& SkillObjectNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 1; i <= 100; ++i) n.push_back("bp" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) n.push_back("rasen" + std::to_string(i));
    for (int i = 1; i <= 9; ++i) n.push_back("shield" + std::to_string(i));
    n.push_back("bpedang");
    for (int i = 2; i <= 10; ++i) n.push_back("bpedang" + std::to_string(i));
    for (const char* s : {"bulletkentut", "bkaca", "chidori"}) n.push_back(s);
    return n;
  }();
  return names;
}

constexpr const char* kAnchorNames[] = {
    "BulletSpawnPosition", "spawnnaga",  "spawndeidarabomb", "spawnburung",      "spawntameng",   "spawnueki",
    "spawnrasen",          "spawnkuro2", "spawnmitsuki",     "spawntamengbawah", "spawnbatuledak"};

Vec2 Flat(Vec3 v) { return {v.x, v.y}; }

}  // namespace

// Creates an entry for every known name up front, so a failed lookup later means an unknown name
// and not merely an unassigned one.
PlayerController::PlayerController() {
  for (auto& n : SkillObjectNames()) objects_[n];
  for (auto* a : kAnchorNames) anchors_[a];
}

GameObject* PlayerController::LocalPlayerInstance() {
  Engine* e = Engine::TryCurrent();
  return e ? e->Statics<FighterStatics>().localPlayerInstance.get() : nullptr;
}

GameObject* PlayerController::InstantiateDriven(Engine& engine, PlayerRef player, Vec3 position) {
  auto& statics = engine.Statics<FighterStatics>();
  // Awake has no parameters, so the player is handed over through this slot, which Awake reads
  // while the fighter is being created. It must be emptied straight afterwards, or the next
  // fighter this client creates would become driven too.
  statics.drivenSpawn = player;
  GameObject* go = NetworkClient::Of(engine).Instantiate("stickman", position, 0, 0);
  statics.drivenSpawn = PlayerRef();
  return go;
}

// A driver takes the place of the input, also on the player's own fighter (an autopilot).
bool PlayerController::Pressed(std::string_view button) const {
  if (driver_) return driver_->ButtonDown(button);
  // A driven fighter without a driver reads no button at all; otherwise a bot would copy the key
  // presses of the person at this client.
  return !driven_ && engine().input().GetButtonDown(button);
}

float PlayerController::AxisOf(std::string_view axis) const {
  if (driver_) return driver_->Axis(axis);
  return driven_ ? 0.0f : engine().input().GetAxis(axis);
}

// Without a driver, a driven fighter has no skills, and the player's own fighter has none either
// while there is no GameControl to ask.
bool PlayerController::SkillUnlocked(int skill) const {
  if (driver_) return driver_->Unlocked(skill);
  if (driven_) return false;
  const GameControl* gc = GameControl::control();
  return gc && gc->Skill(skill);
}

// The strings are the names by which fields and methods are found at run time, so they have to
// stay in step with the templates and with callers that use a name.
void PlayerController::Describe(Fields<PlayerController>& f) {
  using P = PlayerController;
  f.Field("line", &P::line)
      .Field("joint", &P::joint)
      .Field("distance", &P::distance)
      .Field("mask", &P::mask)
      .Field("step", &P::step)
      .Field("PlayerHealthBarRect", &P::PlayerHealthBarRect)
      .Field("PlayerNameRect", &P::PlayerNameRect)
      .Field("AmmoMagazineRect", &P::AmmoMagazineRect)
      .Field("PlayerHealthBar", &P::PlayerHealthBar)
      .Field("PlayerBulletBar", &P::PlayerBulletBar)
      .Field("PlayerName", &P::PlayerName)
      .Field("AmmoMagazie", &P::AmmoMagazie)
      .Field("showbubblechat", &P::showbubblechat)
      .Field("inilah", &P::inilah)
      .Field("showinput", &P::showinput)
      .Field("mainInputField", &P::mainInputField)
      .Field("playerLeveltxt", &P::playerLeveltxt)
      .Field("pointCollect", &P::pointCollect)
      .Field("particlefield", &P::particlefield)
      .Field("PlayerHit", &P::PlayerHit)
      .Field("PlayerGetAmmo", &P::PlayerGetAmmo)
      .Field("PlayerGetHealth", &P::PlayerGetHealth)
      .Field("Speed", &P::Speed)
      .Field("JumpForce", &P::JumpForce)
      .Field("WhatIsGround", &P::WhatIsGround)
      .Field("GroundCheck", &P::GroundCheck)
      .Field("MaxHealth", &P::MaxHealth)
      .Field("MaxBullets", &P::MaxBullets)
      .Field("FireRate", &P::FireRate)
      .Field("blinkDistance", &P::blinkDistance)
      .Field("blinkTime", &P::blinkTime);
  for (auto& n : SkillObjectNames())
    f.template FieldRef<SkillObject>(n, [n](P& p) -> SkillObject& { return p.objects_[n]; });
  for (auto* a : kAnchorNames) {
    // The callback takes its own copy of the name, since it may run long after this loop variable
    // is gone.
    std::string n = a;
    f.template FieldRef<Ref<Transform>>(n, [n](P& p) -> Ref<Transform>& { return p.anchors_[n]; });
  }
  // These are reached by string: UpdateCharge starts "berhentilah" by name, and Blink is called
  // from an animation event. Renaming one here breaks such callers without a compile error.
  f.Method("Hentikanini", &P::Hentikanini)
      .Method("JanganHentikan", &P::JanganHentikan)
      .Method("getmousebtn", &P::getmousebtn)
      .Method("getmousebtnup", &P::getmousebtnup)
      .Method("Blink", &P::Blink)
      .Method("Respawn", &P::Respawn)
      .Method("InputComplete", &P::InputComplete)
      .Method("UpdateMagazine", &P::UpdateMagazine)
      .Method("BreakIt", &P::BreakIt)
      .NamedRoutine("berhentilah", &P::berhentilah)
      .NamedRoutine("DoDie", &P::DoDie)
      .NamedRoutine("GetDamageEffect", &P::GetDamageEffect)
      .NamedRoutine("GetHealthEffect", &P::GetHealthEffect)
      .NamedRoutine("GetAmmoEffect", &P::GetAmmoEffect);
}

// Null both for an unknown name and for an anchor with nothing assigned, so one check covers the
// two cases.
Transform* PlayerController::Anchor(std::string_view name) const {
  auto it = anchors_.find(name);
  return it == anchors_.end() ? nullptr : it->second.get();
}

// Null only for an unknown name; a known skill object that was never filled in still comes back as
// a valid pointer. The pointer stays good for the life of the fighter, as map entries do not move.
const SkillObject* PlayerController::Object(std::string_view name) const {
  auto it = objects_.find(name);
  return it == objects_.end() ? nullptr : &it->second;
}

void PlayerController::Awake() {
  // The template lists its NetworkView first, so the view knows its owner by now.
  view_ = GetComponent<NetworkView>();
  // Has to come before the first Send below, since without a network view a call runs here at
  // once.
  RegisterCalls();
  if (mainInputField) {
    // The listeners hold a Ref and test it, because the input field may still report text after
    // the fighter is destroyed.
    Ref<PlayerController> self(this);
    mainInputField->onEndEdit.AddListener([self](const std::string& s) {
      if (self) self->acceptstringnya(s);
    });
    mainInputField->onValueChanged.AddListener([self](const std::string& s) {
      if (self) self->acceptstringcoba(s);
    });
  }
  m_Animator = gameObject().GetComponentInChildren<Animator>(true);
  m_Renderer = gameObject().GetComponentInChildren<BodyRenderer>(true);
  // Any 2D renderer will do when the fighter has no BodyRenderer; death and respawn only switch it
  // off and on.
  if (!m_Renderer) m_Renderer = gameObject().GetComponentInChildren<Renderer2D>(true);
  m_Body = GetComponent<Rigidbody2D>();
  myColliders.clear();
  for (auto* b : gameObject().GetComponents<BoxCollider2D>()) myColliders.emplace_back(b);
  m_FootColider = GetComponent<CircleCollider2D>();

  // Every copy starts with full health and magazine, so this stands before the ownership check.
  CurrentHealth = MaxHealth;
  CurrentBullets = MaxBullets;
  canFire = true;
  canMove = true;

  // From here on only the owner speaks, so each label is announced once and not by every client.
  // The name and level go out buffered, which brings them to players who join later as well.
  if (!IsMine()) return;
  // A driven fighter is owned by this client but is not its player. It must leave before the lines
  // below, which would give it the "LocalPlayer" tag, the camera and the place of the local
  // fighter.
  if (PlayerRef bot = engine().Statics<FighterStatics>().drivenSpawn) {
    driven_ = true;
    m_Player = bot;
    Send("SetupPlayerName", RpcTarget::AllBuffered, {NickName(bot)});
    Send("ApaSihWoy", RpcTarget::AllBuffered, {int32_t{0}});
    return;
  }
  engine().Statics<FighterStatics>().localPlayerInstance = &gameObject();
  gameObject().tag = "LocalPlayer";
  int layer = engine().content().LayerIndex("LocalPlayer");
  // A negative index means the content defines no such layer, and the fighter then keeps the layer
  // of its template.
  if (layer >= 0) gameObject().layer = layer;
  if (auto* follow = engine().FindObjectOfType<CameraFollow2D>()) follow->SetTarget(&transform());
  if (!m_Player) m_Player = LocalPlayer();
  Send("SetupPlayerName", RpcTarget::AllBuffered, {NickName(LocalPlayer())});
  GameControl* gc = GameControl::control();
  Send("ApaSihWoy", RpcTarget::AllBuffered, {int32_t(gc ? gc->playerLevel : 0)});
  Send("iniapa", RpcTarget::All, {inistring});
  showed = false;
  Send("inisendbool", RpcTarget::All, {false});
}

void PlayerController::Start() {
  joint = GetComponent<DistanceJoint2D>();
  // The joint and the line stay off until a rope is thrown; an enabled joint would hold the body
  // from the first physics step.
  if (joint) joint->SetEnabled(false);
  if (line) line->SetEnabled(false);
  chargebtnbool = false;
  if (!IsMine() && m_Body) m_Body->SetGravityScale(0);
  // Only the owned copy reloads the record: another player's fighter arriving mid-match must not
  // throw away progress this player has not saved yet.
  if (IsMine() && !driven_)
    if (GameControl* gc = GameControl::control()) gc->Load();
  // Awake gave the tag "LocalPlayer" only to the fighter played here. A copy tagged "Player" hides
  // its chat input and bubble, and one with neither tag keeps them as the template has them.
  if (gameObject().CompareTag("LocalPlayer")) {
    if (showinput) showinput->SetActive(true);
  } else if (gameObject().CompareTag("Player")) {
    if (showinput) showinput->SetActive(false);
    if (showbubblechat) showbubblechat->SetActive(false);
  }
}

void PlayerController::Update() {
  if (!IsMine()) return;
  // The driver decides before any button is read, so its choices take effect in this same frame.
  if (driver_) driver_->Think(*this);
  Vec2 from = Flat(transform().position());
  Vec2 to = GroundCheck ? Flat(GroundCheck->position()) : from;
  // Grounded means that the line from the body's centre to GroundCheck meets a WhatIsGround
  // collider. Without a GroundCheck the line has no length and tests just the centre.
  m_IsGrounded = static_cast<bool>(Physics2D::Linecast(from, to, WhatIsGround));
  if (m_IsGrounded) {
    SetBool("Grounded", true);
  } else if (!chargebtnbool) {
    // Set again on every frame in the air, so TriggerCount("Jump") grows with airborne frames and
    // does not count jumps.
    SetTrigger("Jump");
    SetBool("Grounded", false);
  }
  // The order matters: the ground probe above feeds UpdateJumping, and facing is settled before
  // the rope and firing steps, which aim by it.
  UpdateIsRunning();
  UpdateFacingDirection();
  UpdateRope();
  UpdateFiring();
  UpdateJumping();
  if (showbubblechat) showbubblechat->SetActive(showed);

  Vec2 v = m_Body ? m_Body->velocity() : Vec2{};
  // Compares the squared speed, so the fighter counts as standing below 0.00001 units a second.
  if (v.x * v.x + v.y * v.y < 1e-10f) {
    isMoving = false;
    hasexd = false;
  } else {
    isMoving = true;
    // Starting to move closes an open chat bubble. hasexd allows this once per stretch of
    // movement: a second bubble opened while still moving stays up until the fighter has stopped
    // and set off again.
    if (!hasexd && showed) {
      if (showbubblechat) showbubblechat->SetActive(false);
      showed = false;
      heavypros();
      hasexd = true;
    }
  }
}

void PlayerController::FixedUpdate() {
  if (IsMine()) {
    UpdateMovement();
  } else if (m_Body && !m_Body->isKinematic()) {
    // Other players' copies are moved by the transform stream alone; gravity and pushes would
    // only fight it.
    m_Body->SetVelocity({0, 0});
  }
}

void PlayerController::UpdateIsRunning() {
  SetBool("IsRunning", m_Body && std::fabs(m_Body->velocity().x) > 0.1f);
}

void PlayerController::UpdateFacingDirection() {
  float vx = m_Body ? m_Body->velocity().x : 0;
  // At exactly zero neither branch runs, so a fighter that stops keeps facing the way it last
  // went.
  if (vx > 0)
    facingRight = true;
  else if (vx < 0)
    facingRight = false;
  FaceTo(facingRight);
}

void PlayerController::FaceTo(bool right) {
  Vec3 body = transform().localScale();
  bool facesRight = body.x > 0;
  // The sign of the body's x scale is the facing itself. Without this early return the flips below
  // would mirror the fighter on every frame.
  if (facesRight == right) return;
  body.x = -body.x;
  transform().SetLocalScale(body);
  // The labels would be mirrored along with the body, so each gets a flip of its own that cancels
  // it: -1 times -1 is 1, and the text stays readable.
  for (Transform* t : {PlayerNameRect.get(), PlayerHealthBarRect.get(), AmmoMagazineRect.get()}) {
    if (!t) continue;
    Vec3 s = t->localScale();
    s.x = -s.x;
    t->SetLocalScale(s);
  }
}

void PlayerController::UpdateJumping() {
  if (!canMove || !m_IsGrounded || !Pressed("Jump") || !m_Body) return;
  if (auto* am = AudioManager::instance()) am->PlaySound("jumpp");
  // Clearing the vertical speed first makes each jump equally high, whether the body was sinking
  // or rising at that moment. The sideways speed is kept.
  m_Body->SetVelocity({m_Body->velocity().x, 0});
  m_Body->AddForce({0, JumpForce}, ForceMode::Force);
  SetTrigger("Jump");
}

void PlayerController::UpdateMovement() {
  if (!canMove || !m_Body) return;
  float h = AxisOf("Horizontal");
  // The axis works as a switch with a dead zone: with Speed 6, an input of 0.4 gives 0, 0.6 gives
  // 6 and -0.6 gives -6. The vertical speed passes through, so walking does not disturb a jump or
  // a fall.
  float vx = h > 0.5f ? Speed : h < -0.5f ? -Speed : 0;
  m_Body->SetVelocity({vx, m_Body->velocity().y});
}

// Pins the body in place by its constraints alone; canMove is left as it is, so input is still
// read. JanganHentikan undoes it.
void PlayerController::Hentikanini() {
  if (!m_Body) return;
  Constraints c;
  c.freezePositionX = c.freezePositionY = c.freezeRotation = true;
  m_Body->SetConstraints(c);
}

void PlayerController::JanganHentikan() {
  if (!m_Body) return;
  Constraints c;
  // Rotation stays frozen when movement is given back, or the fighter would tip over on its first
  // contact.
  c.freezeRotation = true;
  m_Body->SetConstraints(c);
}

bool PlayerController::IsPointerOverUIObject() const {
  UISystem* ui = UISystem::Of(engine());
  return ui && !ui->RaycastAll(engine().input().pointerPosition()).empty();
}

void PlayerController::UpdateRope() {
  const Input& in = engine().input();
  const Vec3 at = transform().position();
  if (in.GetButtonDown("Rope")) {
    Vec2 p = in.pointerPosition();
    Camera* cam = Camera::main();
    Vec3 w = cam ? cam->ScreenToWorldPoint({p.x, p.y, 0}) : Vec3{p.x, p.y, 0};
    // Only the owner knows the pointer, so it works out the world point and sends that. The depth
    // is set to 0 to keep the rope in the plane of play.
    Send("getmousebtndown", RpcTarget::All, {Vec3{w.x, w.y, 0}});
  } else if (in.GetButtonDown("RopeForward")) {
    // The same offset sideways and upward gives the 45 degrees: from (2, 1) facing right with
    // distance 10, the target is (12, 11).
    const float ahead = facingRight ? distance : -distance;
    Send("getmousebtndown", RpcTarget::All, {Vec3{at.x + ahead, at.y + distance, 0}});
  }
  // Letting go is tested first, so a frame in which one rope button is released never also sends a
  // hold. A hold is sent only while the line is enabled, which spares the network a call per frame
  // when no rope is drawn.
  if (in.GetButtonUp("Rope") || in.GetButtonUp("RopeForward")) {
    Send("getmousebtnup", RpcTarget::All);
  } else if ((in.GetButton("Rope") || in.GetButton("RopeForward")) && line && line->enabled()) {
    Send("getmousebtn", RpcTarget::All);
  }
}

void PlayerController::getmousebtndown(Vec3 targetPos) {
  // Only the target travels with the call; the rope starts from where this copy of the fighter
  // stands.
  AttachRope(transform().position(), targetPos, distance, mask, joint.get(), line.get(), hit);
}

void PlayerController::getmousebtn() {
  // Only point 0, the fighter's end, is moved; the far end keeps its place.
  if (line) line->SetPosition(0, transform().position());
}

void PlayerController::getmousebtnup() { ReleaseRope(joint.get(), line.get()); }

void PlayerController::SetTrigger(std::string_view name) {
  // Counted even without an Animator, and ResetTrigger does not take the count back: it tells how
  // often the trigger was set, not whether it is pending.
  ++triggers_[std::string(name)];
  if (m_Animator) m_Animator->SetTrigger(name);
}

void PlayerController::ResetTrigger(std::string_view name) {
  if (m_Animator) m_Animator->ResetTrigger(name);
}

void PlayerController::SetBool(std::string_view name, bool v) {
  bools_[std::string(name)] = v;
  if (m_Animator) m_Animator->SetBool(name, v);
}

int PlayerController::TriggerCount(std::string_view name) const {
  // Looks up without inserting, so asking for a trigger that was never set gives 0 and leaves the
  // map unchanged.
  auto it = triggers_.find(name);
  return it == triggers_.end() ? 0 : it->second;
}

bool PlayerController::GetBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void PlayerController::Dump(DumpWriter& out) const {
  out.Set("owner", Owner().actor)
      .Set("nickName", NickName(m_Player))
      .Set("tag", gameObject().tag.str())
      .Set("position", transform().position())
      .Set("CurrentHealth", CurrentHealth)
      .Set("CurrentBullets", CurrentBullets)
      .Set("isDead", isDead)
      .Set("canMove", canMove)
      .Set("canFire", canFire)
      .Set("facingRight", facingRight)
      .Set("chargeBtn", chargeBtn)
      .Set("chargebtnbool", chargebtnbool)
      .Set("NextFire", NextFire)
      .Set("canBlink", canBlink)
      .Set("bubbleShown", showbubblechat && showbubblechat->activeSelf())
      .Set("bubbleText", inilah ? inilah->text : std::string())
      .Set("nameLabel", PlayerName ? PlayerName->text : std::string())
      .Set("levelLabel", playerLeveltxt ? playerLeveltxt->text : std::string());
}

PlayerRef PlayerController::Owner() const {
  // A view id of 0 means the object has no place in the network, and the fighter then belongs to
  // the local player, as it does without a view.
  if (view_ && view_->viewId() != 0) return view_->owner();
  return LocalPlayer();
}

PlayerRef PlayerController::FightsAs() const {
  const NetworkClient& net = NetworkClient::Of(engine());
  // A player the room no longer knows is passed over in favour of the owner, so kills and deaths
  // are not booked to someone who has left.
  if (m_Player && (m_Player == net.localPlayer() || net.FindPlayer(m_Player))) return m_Player;
  return Owner();
}

PlayerRef PlayerController::LocalPlayer() const { return NetworkClient::Of(engine()).localPlayer(); }

std::string PlayerController::NickName(PlayerRef p) const {
  auto& net = NetworkClient::Of(engine());
  // The local player's name comes from this client's own setting, every other name from what the
  // client knows of that player.
  return p == LocalPlayer() ? net.nickName() : net.NickName(p);
}

}  // namespace bv
