/*
 * Runs Box2D beneath the engine's components: bodies, colliders and distance joints register with
 * a PhysicsWorld, which makes the matching Box2D objects and keeps references back to the
 * components. Each fixed step copies moved transforms and changed fields into Box2D, steps it,
 * writes body poses back to the transforms and then delivers contact callbacks. The contact
 * listener only queues, because Box2D locks its world during a step and game callbacks may create
 * or destroy things. Transforms use degrees and Box2D radians, so angles are converted at the
 * border. A component's null world or body pointer marks it as not registered.
 */
#include "platform/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/dump.h"

namespace bv {

static b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }
static Vec2 V2(b2Vec2 v) { return {v.x, v.y}; }

// AddFixture stores the collider's address as the fixture's user data, so a fixture must be
// destroyed before its collider goes; a fixture without user data gives null.
static Collider2D* ColliderOf(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

Transform* RaycastHit2D::transform() const { return collider ? &collider->transform() : nullptr; }

void Constraints::Describe(Fields<Constraints>& f) {
  f.Field("freezePositionX", &Constraints::freezePositionX)
      .Field("freezePositionY", &Constraints::freezePositionY)
      .Field("freezeRotation", &Constraints::freezeRotation);
}

// ---- events ----

struct PhysicsWorld::Event {
  bool begin;
  bool trigger;
  // References rather than pointers, because a callback for an earlier event may destroy either
  // collider before this one is delivered.
  Ref<Collider2D> a, b;
  Vec2 relativeVelocity;
  std::vector<ContactPoint2D> contacts;  // normal points from a to b
};

class PhysicsWorld::Listener : public b2ContactListener {
 public:
  explicit Listener(std::vector<Event>& events) : events_(events) {}
  void BeginContact(b2Contact* c) override { Record(c, true); }
  void EndContact(b2Contact* c) override { Record(c, false); }

 private:
  // Runs inside Box2D, during a step or while a fixture or body is being destroyed, so it only
  // queues. A touching contact that ends because its collider was removed is queued here too and
  // goes out with the next Deliver.
  void Record(b2Contact* c, bool begin) {
    Collider2D* a = ColliderOf(c->GetFixtureA());
    Collider2D* b = ColliderOf(c->GetFixtureB());
    if (!a || !b) return;
    Event e{begin, c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor(), a, b, {}, {}};
    // Sensor contacts have no manifold points, and an ending contact no longer has any to report,
    // so only a solid begin carries points and velocity.
    if (begin && !e.trigger) {
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      for (int i = 0; i < c->GetManifold()->pointCount; ++i)
        e.contacts.push_back({V2(wm.points[i]), V2(wm.normal)});
      // Read before Box2D resolves this contact, so it is the approach velocity of b as seen from
      // a: a moving at 3 and b at -2 along x give -5.
      b2Vec2 va = c->GetFixtureA()->GetBody()->GetLinearVelocity();
      b2Vec2 vb = c->GetFixtureB()->GetBody()->GetLinearVelocity();
      e.relativeVelocity = V2(vb - va);
    }
    events_.push_back(std::move(e));
  }
  std::vector<Event>& events_;
};

// The layer matrix has 32 layers, more than Box2D's filter bits: ask it directly.
class PhysicsWorld::Filter : public b2ContactFilter {
 public:
  explicit Filter(Engine& e) : engine_(e) {}
  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return true;
    return engine_.content().LayersCollide(a->gameObject().layer, b->gameObject().layer);
  }

 private:
  Engine& engine_;
};

// ---- world ----

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
  world_ = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  listener_ = std::make_unique<Listener>(events_);
  world_->SetContactListener(listener_.get());
  filter_ = std::make_unique<Filter>(engine);
  world_->SetContactFilter(filter_.get());
  // A default body is static and sits at the origin unrotated, so a joint's local anchor on it
  // equals a world point.
  b2BodyDef gd;
  ground_ = world_->CreateBody(&gd);
}

PhysicsWorld::~PhysicsWorld() {
  // Components outliving the world must not touch it.
  for (auto& b : bodies_)
    if (b) b->body_ = nullptr, b->world_ = nullptr;
  for (auto& c : colliders_)
    if (c) c->fixtures_.clear(), c->ownStatic_ = nullptr, c->world_ = nullptr;
  for (auto& j : joints_)
    if (j) j->joint_ = nullptr, j->world_ = nullptr;
  world_->SetContactListener(nullptr);
  world_->SetContactFilter(nullptr);
}

PhysicsWorld& PhysicsWorld::Of(Engine& e) {
  auto* w = e.GetSystem<PhysicsWorld>();
  if (!w) return InstallPhysics(e);
  return *w;
}

Vec2 PhysicsWorld::gravity() const { return V2(world_->GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 g) { world_->SetGravity(B2(g)); }
size_t PhysicsWorld::bodyCount() const { return static_cast<size_t>(world_->GetBodyCount()); }

static b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
  }
  return b2_dynamicBody;
}

// Box2D derives mass from shape density; this scales it to the component's mass and scales inertia
// alike to keep the mass distribution. With 2 from the shapes and mass 6, k is 3 and an inertia of
// 0.5 becomes 1.5. Without mass from shapes nothing is scaled, which avoids a division by zero.
static void ApplyMass(Rigidbody2D& rb, b2Body* body) {
  if (body->GetType() != b2_dynamicBody) return;
  body->ResetMassData();
  b2MassData md;
  body->GetMassData(&md);
  if (md.mass <= 0) return;
  float k = rb.mass / md.mass;
  md.mass = rb.mass;
  md.I *= k;
  body->SetMassData(&md);
}

void PhysicsWorld::AddBody(Rigidbody2D& rb) {
  if (rb.body_) return;
  Transform& t = rb.transform();
  Vec3 p = t.position();
  b2BodyDef def;
  def.type = ToB2(rb.type_);
  def.position = {p.x, p.y};
  def.angle = t.rotation() * kDeg2Rad;
  def.gravityScale = rb.gravityScale;
  def.linearDamping = rb.linearDrag;
  def.angularDamping = rb.angularDrag;
  def.fixedRotation = rb.constraints.freezeRotation;
  def.bullet = rb.bullet;
  def.linearVelocity = B2(rb.pending_velocity_);
  def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  // body_ must be set before the collider loop below, because GetComponentInParentBody skips
  // bodies that have none.
  rb.body_ = world_->CreateBody(&def);
  rb.world_ = this;
  rb.synced_position_ = p;
  rb.synced_rotation_ = t.rotation();
  rb.frozen_position_ = {p.x, p.y};
  bodies_.push_back(&rb);
  // Colliders already made on static bodies of their own move over.
  for (auto* c : rb.gameObject().GetComponentsInChildren<Collider2D>(true))
    if (c->world_ && c->GetComponentInParentBody() == &rb) RebuildCollider(*c);
  ApplyMass(rb, rb.body_);
}

void PhysicsWorld::RemoveBody(Rigidbody2D& rb) {
  if (!rb.body_) return;
  // DestroyBody frees the body's fixtures and joints along with it, so the pointers to them have
  // to be dropped, including those of joints on other objects that merely connect to this body.
  for (auto& c : colliders_)
    if (c && c->attached_.get() == &rb) {
      c->fixtures_.clear();  // destroyed with the body
      c->attached_.reset();
    }
  for (auto& j : joints_)
    if (j && (j->madeBody_ == &rb || j->GetComponent<Rigidbody2D>() == &rb)) {
      j->joint_ = nullptr;  // destroyed with the body
      j->madeDistance_ = -1;
    }
  world_->DestroyBody(rb.body_);
  rb.body_ = nullptr;
  std::erase_if(bodies_, [&](const Ref<Rigidbody2D>& r) { return !r || r.get() == &rb; });
}

void Collider2D::AddFixture(b2Body* body, const void* shape) {
  b2FixtureDef fd;
  fd.shape = static_cast<const b2Shape*>(shape);
  fd.isSensor = isTrigger;
  fd.friction = friction;
  fd.restitution = bounciness;
  fd.density = density;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
  fixtures_.push_back(body->CreateFixture(&fd));
}

void PhysicsWorld::RebuildCollider(Collider2D& c) {
  // Drop the old fixtures.
  for (auto* f : c.fixtures_) f->GetBody()->DestroyFixture(f);
  c.fixtures_.clear();
  if (c.ownStatic_) {
    world_->DestroyBody(c.ownStatic_);
    c.ownStatic_ = nullptr;
  }
  Rigidbody2D* rb = c.GetComponentInParentBody();
  c.attached_ = rb;
  Transform& t = c.transform();
  Vec3 ls = t.lossyScale();
  Vec2 scale{std::fabs(ls.x), std::fabs(ls.y)};
  c.scale_ = {ls.x, ls.y};
  c.layer_ = c.gameObject().layer;
  b2Body* body;
  Vec2 localOffset;
  float localAngle = 0;
  if (rb && rb->body_) {
    body = rb->body_;
    Transform& bt = rb->transform();
    // Box2D bodies have no scale, so the point in the body's local space is multiplied by the
    // body's scale: a child at local x 0.5 under a body scaled by 2 sits 1 unit out.
    Vec3 rel = bt.InverseTransformPoint(t.position());
    Vec3 bs = bt.lossyScale();
    localOffset = {rel.x * bs.x, rel.y * bs.y};
    // For an attached collider this holds the offset in the body's frame; for one on its own
    // static body it holds a world position. SyncBefore compares each kind accordingly.
    c.synced_position_ = Vec3{localOffset.x, localOffset.y, 0};
    // Mirrored bodies keep their shapes unmirrored (shapes are symmetric about the offset).
    localAngle = (t.rotation() - bt.rotation()) * kDeg2Rad;
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    Vec3 p = t.position();
    def.position = {p.x, p.y};
    def.angle = t.rotation() * kDeg2Rad;
    // A collider without a body above it still needs one in Box2D, so it gets a static body, which
    // this collider owns and must destroy.
    c.ownStatic_ = world_->CreateBody(&def);
    body = c.ownStatic_;
    c.synced_position_ = p;
    c.synced_rotation_ = t.rotation();
  }
  // The signed scale mirrors the offset: offset 0.5 at scale -2 gives -1. It is then turned by the
  // collider's angle relative to the body and added to its place there.
  Vec2 off{c.offset.x * ls.x, c.offset.y * ls.y};
  float ca = std::cos(localAngle), sa = std::sin(localAngle);
  localOffset += Vec2{off.x * ca - off.y * sa, off.x * sa + off.y * ca};
  c.MakeFixtures(body, localOffset, localAngle, scale);
  if (rb && rb->body_) {
    // Creating and destroying fixtures makes Box2D recompute the mass from densities, so the
    // component's mass is applied again.
    ApplyMass(*rb, rb->body_);
    // Box2D leaves contacts between sleeping bodies alone: a hit box switched on beside a fighter
    // standing still must still find it.
    rb->body_->SetAwake(true);
  }
}

void PhysicsWorld::AddCollider(Collider2D& c) {
  if (c.world_) return;
  c.world_ = this;
  colliders_.push_back(&c);
  RebuildCollider(c);
}

void PhysicsWorld::RemoveCollider(Collider2D& c) {
  if (!c.world_) return;
  for (auto* f : c.fixtures_) f->GetBody()->DestroyFixture(f);
  c.fixtures_.clear();
  if (c.ownStatic_) world_->DestroyBody(c.ownStatic_);
  c.ownStatic_ = nullptr;
  c.world_ = nullptr;
  Rigidbody2D* rb = c.attached_.get();
  c.attached_.reset();
  if (rb && rb->body_) ApplyMass(*rb, rb->body_);
  std::erase_if(colliders_, [&](const Ref<Collider2D>& r) { return !r || r.get() == &c; });
}

void PhysicsWorld::MakeJoint(DistanceJoint2D& j) {
  if (j.joint_) {
    world_->DestroyJoint(j.joint_);
    j.joint_ = nullptr;
  }
  Rigidbody2D* own = j.GetComponent<Rigidbody2D>();
  // With no body to hang on, joint_ stays null and SyncBefore tries again on the next step.
  if (!own || !own->body_) return;
  Rigidbody2D* other = j.connectedBody.get();
  b2DistanceJointDef def;
  def.bodyA = own->body_;
  def.localAnchorA = B2(j.anchor);
  if (other && other->body_) {
    def.bodyB = other->body_;
    def.localAnchorB = B2(j.connectedAnchor);
  } else {
    def.bodyB = ground_;
    def.localAnchorB = B2(j.connectedAnchor);  // a world point
  }
  // A length of 0 is raised to the 0.005 floor. With distance 3, maxDistanceOnly gives a rope that
  // allows 0 to 3, otherwise a rod held at 3.
  def.length = std::max(j.distance, 0.005f);
  def.minLength = j.maxDistanceOnly ? 0.0f : def.length;
  def.maxLength = def.length;
  def.collideConnected = true;
  j.joint_ = world_->CreateJoint(&def);
  // These copies are what SyncBefore compares to find edited fields. The raw distance is stored,
  // not the clamped one, or a distance of 0 would rebuild the joint at each step.
  j.madeAnchor_ = j.anchor;
  j.madeConnected_ = j.connectedAnchor;
  j.madeDistance_ = j.distance;
  j.madeMaxOnly_ = j.maxDistanceOnly;
  j.madeBody_ = other;
  own->body_->SetAwake(true);
}

void PhysicsWorld::AddJoint(DistanceJoint2D& j) {
  j.world_ = this;
  joints_.push_back(&j);
  MakeJoint(j);
}

void PhysicsWorld::RemoveJoint(DistanceJoint2D& j) {
  if (j.joint_) world_->DestroyJoint(j.joint_);
  j.joint_ = nullptr;
  j.world_ = nullptr;
  j.madeDistance_ = -1;
  std::erase_if(joints_, [&](const Ref<DistanceJoint2D>& r) { return !r || r.get() == &j; });
}

void PhysicsWorld::OnObjectDestroyed(GameObject& go) {
  for (auto* j : go.GetComponents<DistanceJoint2D>()) RemoveJoint(*j);
  for (auto* c : go.GetComponents<Collider2D>()) RemoveCollider(*c);
  for (auto* rb : go.GetComponents<Rigidbody2D>()) RemoveBody(*rb);
  // Joints elsewhere that hang on a body of this object.
  for (auto& j : joints_)
    if (j && j->madeBody_ && &j->madeBody_->gameObject() == &go) {
      // RemoveBody has already cleared joint_ for a joint that was freed with its body. With the
      // reference to the body dropped, SyncBefore makes an active joint anew against the ground,
      // where connectedAnchor counts as a world point.
      if (j->joint_) world_->DestroyJoint(j->joint_);
      j->joint_ = nullptr;
      j->madeBody_ = nullptr;
      j->connectedBody.reset();
      j->madeDistance_ = -1;
    }
}

// Ignores z and differences of up to 1e-5 units or 1e-3 degrees, so rounding in the transform
// hierarchy does not count as a move and teleport the body.
static bool Moved(Vec3 a, Vec3 b, float ra, float rb) {
  return std::fabs(a.x - b.x) > 1e-5f || std::fabs(a.y - b.y) > 1e-5f || std::fabs(ra - rb) > 1e-3f;
}

void PhysicsWorld::SyncBefore() {
  std::erase_if(bodies_, [](const Ref<Rigidbody2D>& r) { return !r; });
  std::erase_if(colliders_, [](const Ref<Collider2D>& r) { return !r; });
  std::erase_if(joints_, [](const Ref<DistanceJoint2D>& r) { return !r; });
  for (auto& r : bodies_) {
    Rigidbody2D& rb = *r;
    if (!rb.body_) continue;
    Transform& t = rb.transform();
    Vec3 p = t.position();
    float rot = t.rotation();
    if (Moved(p, rb.synced_position_, rot, rb.synced_rotation_)) {
      rb.body_->SetTransform({p.x, p.y}, rot * kDeg2Rad);
      rb.body_->SetAwake(true);
      rb.synced_position_ = p;
      rb.synced_rotation_ = rot;
      // The frozen position follows a moved transform, or SyncAfter would pull a frozen axis back
      // to the old place.
      rb.frozen_position_ = {p.x, p.y};
    }
    if (rb.constraints.freezePositionX || rb.constraints.freezePositionY) {
      b2Vec2 v = rb.body_->GetLinearVelocity();
      if (rb.constraints.freezePositionX) v.x = 0;
      if (rb.constraints.freezePositionY) v.y = 0;
      rb.body_->SetLinearVelocity(v);
    }
  }
  for (auto& r : colliders_) {
    Collider2D& c = *r;
    if (!c.world_) continue;
    Vec3 ls = c.transform().lossyScale();
    bool rescaled = std::fabs(std::fabs(ls.x) - std::fabs(c.scale_.x)) > 1e-5f ||
                    std::fabs(std::fabs(ls.y) - std::fabs(c.scale_.y)) > 1e-5f;
    // A mirrored object mirrors its collider's offset.
    if (c.offset.x != 0 && (ls.x < 0) != (c.scale_.x < 0)) rescaled = true;
    if (c.offset.y != 0 && (ls.y < 0) != (c.scale_.y < 0)) rescaled = true;
    bool reattach = false;
    // Walking up the parents is done only when the engine's hierarchy version has changed since
    // this collider last looked.
    if (c.hierarchySeen_ != engine_.hierarchyVersion()) {
      c.hierarchySeen_ = engine_.hierarchyVersion();
      reattach = c.GetComponentInParentBody() != c.attached_.get();
    }
    // A changed layer needs new fixtures because Box2D consults the filter when it forms a
    // contact, not for those that already exist.
    if (rescaled || c.layer_ != c.gameObject().layer || reattach) {
      RebuildCollider(c);
      continue;
    }
    if (c.ownStatic_) {
      Vec3 p = c.transform().position();
      float rot = c.transform().rotation();
      if (Moved(p, c.synced_position_, rot, c.synced_rotation_)) {
        c.ownStatic_->SetTransform({p.x, p.y}, rot * kDeg2Rad);
        c.synced_position_ = p;
        c.synced_rotation_ = rot;
      }
    } else if (c.attached_ && &c.attached_->gameObject() != &c.gameObject()) {
      // A child collider moved relative to its body (an arm swinging a hit box).
      Transform& bt = c.attached_->transform();
      Vec3 rel = bt.InverseTransformPoint(c.transform().position());
      Vec3 bs = bt.lossyScale();
      if (std::fabs(rel.x * bs.x - c.synced_position_.x) > 1e-5f ||
          std::fabs(rel.y * bs.y - c.synced_position_.y) > 1e-5f)
        RebuildCollider(c);
    }
  }
  for (auto& r : joints_) {
    DistanceJoint2D& j = *r;
    if (!j.isActiveAndEnabled()) continue;
    if (!j.joint_ || j.madeDistance_ != j.distance || !(j.madeAnchor_ == j.anchor) ||
        !(j.madeConnected_ == j.connectedAnchor) || j.madeMaxOnly_ != j.maxDistanceOnly ||
        j.madeBody_ != j.connectedBody.get())
      MakeJoint(j);
  }
}

void PhysicsWorld::SyncAfter() {
  for (auto& r : bodies_) {
    if (!r) continue;
    Rigidbody2D& rb = *r;
    if (!rb.body_ || rb.body_->GetType() == b2_staticBody || !rb.body_->IsEnabled()) continue;
    // The solver may have moved a frozen axis through gravity or a push, even though its velocity
    // was zeroed before the step, so the position is put back.
    if (rb.constraints.freezePositionX || rb.constraints.freezePositionY) {
      b2Vec2 p = rb.body_->GetPosition();
      if (rb.constraints.freezePositionX) p.x = rb.frozen_position_.x;
      if (rb.constraints.freezePositionY) p.y = rb.frozen_position_.y;
      rb.body_->SetTransform(p, rb.body_->GetAngle());
    }
    b2Vec2 p = rb.body_->GetPosition();
    Transform& t = rb.transform();
    Vec3 cur = t.position();
    Vec3 np{p.x, p.y, cur.z};
    float rot = rb.body_->GetAngle() * kRad2Deg;
    t.SetPosition(np);
    if (!rb.constraints.freezeRotation || std::fabs(rot - t.rotation()) > 1e-3f) t.SetRotation(rot);
    // Read back from the transform, not from np, so that whatever rounding a parent's transform
    // adds is already part of the value SyncBefore compares.
    rb.synced_position_ = t.position();
    rb.synced_rotation_ = t.rotation();
  }
}

void PhysicsWorld::Deliver() {
  // The queue is taken over whole, so contacts that callbacks cause, such as by disabling a
  // collider, collect in events_ for the next step instead of growing the list being walked.
  auto events = std::move(events_);
  events_.clear();
  for (auto& e : events) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (!a || !b) continue;
    auto sendTo = [&](Collider2D& self, Collider2D& other, bool aSide) {
      // Behaviours on the collider's object, and on its body's object when that is another.
      GameObject* targets[2] = {&self.gameObject(), nullptr};
      if (self.attachedRigidbody() && &self.attachedRigidbody()->gameObject() != targets[0])
        targets[1] = &self.attachedRigidbody()->gameObject();
      Collision2D col;
      if (!e.trigger) {
        col.collider = &other;
        col.otherCollider = &self;
        col.rigidbody = other.attachedRigidbody();
        col.gameObject = &other.gameObject();
        // From the other side the same contact looks reversed, so b's receivers get both velocity
        // and normals negated: -5 becomes 5.
        col.relativeVelocity = aSide ? e.relativeVelocity : -e.relativeVelocity;
        for (auto& cp : e.contacts) col.contacts.push_back({cp.point, aSide ? cp.normal : -cp.normal});
      }
      Ref<Collider2D> otherRef(&other);
      for (GameObject* go : targets) {
        if (!go) continue;
        Ref<GameObject> keep(go);
        auto& list = go->behaviours();
        for (size_t i = 0; i < list.size() && keep && otherRef; ++i) {
          Behaviour* beh = list[i].get();
          if (beh->destroyPending() || !beh->isActiveAndEnabled()) continue;
          if (e.trigger) {
            if (e.begin)
              beh->OnTriggerEnter2D(other);
            else
              beh->OnTriggerExit2D(other);
          } else {
            if (e.begin)
              beh->OnCollisionEnter2D(col);
            else
              beh->OnCollisionExit2D(col);
          }
        }
      }
    };
    sendTo(*a, *b, true);
    // The first side's callbacks may have destroyed either collider, so both references are
    // resolved again before the second side is told.
    a = e.a.get();
    b = e.b.get();
    if (a && b) sendTo(*b, *a, false);
  }
}

// The order matters: SyncBefore must carry edits over before the step, and Deliver comes last so
// that callbacks find transforms already at their new places. 8 and 3 are Box2D's velocity and
// position iterations.
void PhysicsWorld::FixedStep(float dt) {
  SyncBefore();
  world_->Step(dt, 8, 3);
  SyncAfter();
  Deliver();
}

namespace {
struct ClosestRay : b2RayCastCallback {
  LayerMask mask;
  RaycastHit2D hit;
  // Returning -1 makes Box2D skip the fixture, and returning the fraction cuts the ray there, so
  // later reports can only be nearer and the last one kept is the closest. After a hit at 0.6, one
  // at 0.8 is no longer reported.
  float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    Collider2D* c = ColliderOf(f);
    if (!c || !mask.Contains(c->gameObject().layer) || !c->isActiveAndEnabled()) return -1;
    hit.collider = c;
    hit.point = V2(point);
    hit.normal = V2(normal);
    hit.fraction = fraction;
    return fraction;
  }
};
}  // namespace

RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
  Vec2 d = direction.Normalized();
  if (d.SqrLength() == 0 || distance <= 0) return {};
  return Linecast(origin, origin + d * distance, mask);
}

RaycastHit2D PhysicsWorld::Linecast(Vec2 from, Vec2 to, LayerMask mask) {
  // Box2D asserts that a ray has length, so lines shorter than 1e-6 units return no hit.
  if ((to - from).SqrLength() < 1e-12f) return {};
  ClosestRay cb;
  cb.mask = mask;
  world_->RayCast(&cb, B2(from), B2(to));
  if (cb.hit.collider) cb.hit.distance = (to - from).Length() * cb.hit.fraction;
  return cb.hit;
}

std::vector<Collider2D*> PhysicsWorld::OverlapCircle(Vec2 center, float radius, LayerMask mask) {
  struct Query : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  } q;
  b2AABB box;
  box.lowerBound = {center.x - radius, center.y - radius};
  box.upperBound = {center.x + radius, center.y + radius};
  // Finds fixtures by bounding box only, so near misses are among them; b2TestOverlap below
  // settles each one against the true shape.
  world_->QueryAABB(&q, box);
  b2CircleShape circle;
  circle.m_radius = radius;
  b2Transform xf;
  xf.SetIdentity();
  xf.p = B2(center);
  std::vector<Collider2D*> out;
  for (auto* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !mask.Contains(c->gameObject().layer)) continue;
    // An edge collider has one fixture per segment, so a collider may come up repeatedly and is
    // listed once.
    if (b2TestOverlap(&circle, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform()) &&
        std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  }
  return out;
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
  return PhysicsWorld::Of(Engine::Current()).Raycast(origin, direction, distance, mask);
}
RaycastHit2D Physics2D::Linecast(Vec2 from, Vec2 to, LayerMask mask) {
  return PhysicsWorld::Of(Engine::Current()).Linecast(from, to, mask);
}

// ---- Rigidbody2D ----

void Rigidbody2D::Describe(Fields<Rigidbody2D>& f) {
  f.Field("bodyType", &Rigidbody2D::bodyType)
      .Field("mass", &Rigidbody2D::mass)
      .Field("gravityScale", &Rigidbody2D::gravityScale)
      .Field("linearDrag", &Rigidbody2D::linearDrag)
      .Field("angularDrag", &Rigidbody2D::angularDrag)
      .Field("constraints", &Rigidbody2D::constraints)
      .Field("bullet", &Rigidbody2D::bullet);
}

Rigidbody2D::~Rigidbody2D() {
  if (world_ && body_) world_->RemoveBody(*this);
}

void Rigidbody2D::Awake() {
  if (bodyType == "kinematic")
    type_ = BodyType::Kinematic;
  else if (bodyType == "static")
    type_ = BodyType::Static;
  else {
    if (bodyType != "dynamic")
      LogWarning("Rigidbody2D on '" + gameObject().name + "': unknown bodyType '" + bodyType + "'");
    type_ = BodyType::Dynamic;
  }
  PhysicsWorld::Of(engine()).AddBody(*this);
}
void Rigidbody2D::OnEnable() {
  if (body_) body_->SetEnabled(true);
}
// The body stays, with its fixtures; Box2D takes a disabled one out of collision and simulation.
void Rigidbody2D::OnDisable() {
  if (body_) body_->SetEnabled(false);
}
void Rigidbody2D::OnDestroy() {
  if (world_) world_->RemoveBody(*this);
}

Vec2 Rigidbody2D::velocity() const { return body_ ? V2(body_->GetLinearVelocity()) : pending_velocity_; }
void Rigidbody2D::SetVelocity(Vec2 v) {
  if (constraints.freezePositionX) v.x = 0;
  if (constraints.freezePositionY) v.y = 0;
  if (body_) {
    body_->SetLinearVelocity(B2(v));
    if (v.SqrLength() > 0) body_->SetAwake(true);
  } else {
    pending_velocity_ = v;
  }
}
float Rigidbody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kRad2Deg : 0; }
void Rigidbody2D::SetAngularVelocity(float d) {
  if (constraints.freezeRotation) d = 0;
  if (body_) body_->SetAngularVelocity(d * kDeg2Rad);
}
Vec2 Rigidbody2D::position() const { return body_ ? V2(body_->GetPosition()) : transform().position().xy(); }
// An impulse changes velocity at once by force / mass, so 6 on mass 2 adds 3 units per second. A
// plain force acts over the next step: at dt 0.02 the same 6 adds 0.06. Without a body the call is
// dropped.
void Rigidbody2D::AddForce(Vec2 force, ForceMode mode) {
  if (!body_) return;
  if (mode == ForceMode::Impulse)
    body_->ApplyLinearImpulseToCenter(B2(force), true);
  else
    body_->ApplyForceToCenter(B2(force), true);
}
void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 p, ForceMode mode) {
  if (!body_) return;
  if (mode == ForceMode::Impulse)
    body_->ApplyLinearImpulse(B2(force), B2(p), true);
  else
    body_->ApplyForce(B2(force), B2(p), true);
}
void Rigidbody2D::AddTorque(float torque) {
  if (body_) body_->ApplyTorque(torque, true);
}
void Rigidbody2D::SetConstraints(Constraints c) {
  constraints = c;
  if (!body_) return;
  body_->SetFixedRotation(c.freezeRotation);
  frozen_position_ = V2(body_->GetPosition());
  // Passing the current velocity through SetVelocity zeroes the newly frozen axes.
  if (c.freezePositionX || c.freezePositionY) SetVelocity(velocity());
  body_->SetAwake(true);
}
// Passing false gives a dynamic body even if it was static before, and bodyType keeps its old
// text. SetType makes Box2D recompute the mass, hence ApplyMass.
void Rigidbody2D::SetKinematic(bool kinematic) {
  type_ = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
  if (!body_) return;
  body_->SetType(ToB2(type_));
  ApplyMass(*this, body_);
  body_->SetAwake(true);
}
void Rigidbody2D::SetGravityScale(float g) {
  gravityScale = g;
  if (body_) body_->SetGravityScale(g);
}
void Rigidbody2D::WakeUp() {
  if (body_) body_->SetAwake(true);
}
void Rigidbody2D::Dump(DumpWriter& out) const {
  Vec2 v = velocity();
  out.out["velocity"] = {std::round(static_cast<double>(v.x) * 1e3) / 1e3,
                         std::round(static_cast<double>(v.y) * 1e3) / 1e3};
}

// ---- colliders ----

Rigidbody2D* Collider2D::GetComponentInParentBody() const {
  // Starts at the collider's own object and takes the nearest live body. One whose Box2D body is
  // not made yet is skipped; AddBody pulls the collider over when it is.
  for (Transform* t = &transform(); t; t = t->parent())
    if (auto* rb = t->gameObject().GetComponent<Rigidbody2D>())
      if (!rb->destroyPending() && rb->body_) return rb;
  return nullptr;
}

Collider2D::~Collider2D() {
  if (world_) world_->RemoveCollider(*this);
}
void Collider2D::OnEnable() { PhysicsWorld::Of(engine()).AddCollider(*this); }
void Collider2D::OnDisable() {
  if (world_) world_->RemoveCollider(*this);
}
void Collider2D::OnDestroy() {
  if (world_) world_->RemoveCollider(*this);
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  for (auto* f : fixtures_)
    if (f->TestPoint(B2(p))) return true;
  return false;
}

void BoxCollider2D::Describe(Fields<BoxCollider2D>& f) {
  DescribeBase(f);
  f.PositiveField("size", &BoxCollider2D::size);
}
void BoxCollider2D::MakeFixtures(b2Body* body, Vec2 off, float angle, Vec2 scale) {
  b2PolygonShape s;
  // SetAsBox takes half sizes: size 1 by 2 at scale 2 by 1 gives half sizes 1 and 1. The floor of
  // 0.005 keeps a shape squeezed flat from losing its area.
  s.SetAsBox(std::max(size.x * scale.x * 0.5f, 0.005f), std::max(size.y * scale.y * 0.5f, 0.005f), B2(off),
             angle);
  AddFixture(body, &s);
}

void CircleCollider2D::Describe(Fields<CircleCollider2D>& f) {
  DescribeBase(f);
  f.PositiveField("radius", &CircleCollider2D::radius);
}
void CircleCollider2D::MakeFixtures(b2Body* body, Vec2 off, float, Vec2 scale) {
  b2CircleShape s;
  s.m_p = B2(off);
  // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale 1 by 3 gives
  // 1.5.
  s.m_radius = std::max(radius * std::max(scale.x, scale.y), 0.005f);
  AddFixture(body, &s);
}

void EdgeCollider2D::Describe(Fields<EdgeCollider2D>& f) {
  DescribeBase(f);
  f.Field("points", &EdgeCollider2D::points);
}
void EdgeCollider2D::MakeFixtures(b2Body* body, Vec2 off, float angle, Vec2 scale) {
  float ca = std::cos(angle), sa = std::sin(angle);
  auto map = [&](Vec2 p) {
    Vec2 q{p.x * scale.x, p.y * scale.y};
    return b2Vec2(off.x + q.x * ca - q.y * sa, off.y + q.x * sa + q.y * ca);
  };
  // Written as i + 1 < size so that an empty list does not wrap around; fewer than two points make
  // no fixture.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    b2Vec2 a = map(points[i]), b = map(points[i + 1]);
    if (b2DistanceSquared(a, b) < 1e-8f) continue;
    b2EdgeShape s;
    s.SetTwoSided(a, b);
    AddFixture(body, &s);
  }
}

// ---- DistanceJoint2D ----

void DistanceJoint2D::Describe(Fields<DistanceJoint2D>& f) {
  f.Field("anchor", &DistanceJoint2D::anchor)
      .Field("connectedBody", &DistanceJoint2D::connectedBody)
      .Field("connectedAnchor", &DistanceJoint2D::connectedAnchor)
      .Field("distance", &DistanceJoint2D::distance)
      .Field("maxDistanceOnly", &DistanceJoint2D::maxDistanceOnly);
}
DistanceJoint2D::~DistanceJoint2D() {
  if (world_) world_->RemoveJoint(*this);
}
void DistanceJoint2D::OnEnable() { PhysicsWorld::Of(engine()).AddJoint(*this); }
void DistanceJoint2D::OnDisable() {
  if (world_) world_->RemoveJoint(*this);
}
void DistanceJoint2D::OnDestroy() {
  if (world_) world_->RemoveJoint(*this);
}

PhysicsWorld& InstallPhysics(Engine& engine) {
  // Lets Of and explicit callers both install physics: a second call returns the existing world
  // and registers nothing twice.
  if (auto* w = engine.GetSystem<PhysicsWorld>()) return *w;
  auto& reg = engine.registry();
  reg.Register<Rigidbody2D>();
  reg.Register<BoxCollider2D>();
  reg.Register<CircleCollider2D>();
  reg.Register<EdgeCollider2D>();
  reg.Register<DistanceJoint2D>();
  return engine.AddSystem(std::make_unique<PhysicsWorld>(engine));
}

}  // namespace bv
