// 2D physics on Box2D: rigid bodies, colliders, the distance joint, casts, and the events that
// reach behaviours after each step.
//
// Bodies follow their transforms: a transform moved by code (or by a parent, such as a moving
// platform the object rides) teleports its body before the next step; after the step the engine
// writes the bodies of dynamic and kinematic objects back into their transforms.
// Colliders belong to the nearest Rigidbody2D at or above them; one without any gets a static body.
// Collider sizes follow the absolute lossy scale of their object.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/engine.h"

class b2Body;
class b2Fixture;
class b2Joint;
class b2World;

namespace bv {

class Rigidbody2D;
class Collider2D;
class PhysicsWorld;

enum class BodyType { Dynamic, Kinematic, Static };
enum class ForceMode { Force, Impulse };

struct Constraints {
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool freezeRotation = false;
  static void Describe(Fields<Constraints>& f);
};

struct ContactPoint2D {
  Vec2 point;
  Vec2 normal;
};

struct Collision2D {
  Collider2D* collider = nullptr;       // the other object's collider
  Collider2D* otherCollider = nullptr;  // this object's collider
  Rigidbody2D* rigidbody = nullptr;     // the other object's body, if any
  GameObject* gameObject = nullptr;     // the other object
  Vec2 relativeVelocity;
  std::vector<ContactPoint2D> contacts;
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;
  Transform* transform() const;
  explicit operator bool() const { return collider != nullptr; }
};

class Rigidbody2D : public Behaviour {
  BV_BEHAVIOUR(Rigidbody2D)
 public:
  ~Rigidbody2D() override;
  static void Describe(Fields<Rigidbody2D>& f);

  // Settings (read when the body is made; use the setters afterwards).
  std::string bodyType = "dynamic";  // "dynamic", "kinematic", "static"
  float mass = 1;
  float gravityScale = 1;
  float linearDrag = 0;
  float angularDrag = 0.05f;
  Constraints constraints;
  bool bullet = false;  // continuous collision for fast bodies

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);
  Vec2 position() const;
  void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(float torque);
  void SetConstraints(Constraints c);
  const Constraints& GetConstraints() const { return constraints; }
  bool isKinematic() const { return type_ == BodyType::Kinematic; }
  void SetKinematic(bool kinematic);
  BodyType type() const { return type_; }
  void SetGravityScale(float g);
  void WakeUp();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Dump(DumpWriter& out) const override;

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  BodyType type_ = BodyType::Dynamic;
  b2Body* body_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  Vec2 pending_velocity_{};
  Vec3 synced_position_{};
  float synced_rotation_ = 0;
  Vec2 frozen_position_{};
};

class Collider2D : public Behaviour {
 public:
  ~Collider2D() override;
  bool isTrigger = false;
  Vec2 offset{};
  float friction = 0.4f;
  float bounciness = 0;
  float density = 1;

  Rigidbody2D* attachedRigidbody() const { return attached_.get(); }
  // The nearest live Rigidbody2D at or above this collider.
  Rigidbody2D* GetComponentInParentBody() const;
  // Is the world point inside this collider?
  bool OverlapPoint(Vec2 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  template <class T>
  static void DescribeBase(Fields<T>& f) {
    f.Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset)
        .Field("friction", &Collider2D::friction)
        .Field("bounciness", &Collider2D::bounciness)
        .Field("density", &Collider2D::density);
  }
  // Appends the shapes of this collider in the body's frame (scaled).
  virtual void MakeFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec2 scale) = 0;
  void AddFixture(b2Body* body, const void* shape);

 private:
  friend class PhysicsWorld;
  Ref<Rigidbody2D> attached_;
  b2Body* ownStatic_ = nullptr;  // static body of a collider with no Rigidbody2D
  std::vector<b2Fixture*> fixtures_;
  PhysicsWorld* world_ = nullptr;
  int layer_ = -1;
  uint64_t hierarchySeen_ = 0;
  Vec2 scale_{1, 1};
  Vec3 synced_position_{};
  float synced_rotation_ = 0;
};

class BoxCollider2D : public Collider2D {
  BV_BEHAVIOUR(BoxCollider2D)
 public:
  Vec2 size{1, 1};
  static void Describe(Fields<BoxCollider2D>& f);

 protected:
  void MakeFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec2 scale) override;
};

class CircleCollider2D : public Collider2D {
  BV_BEHAVIOUR(CircleCollider2D)
 public:
  float radius = 0.5f;
  static void Describe(Fields<CircleCollider2D>& f);

 protected:
  void MakeFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec2 scale) override;
};

class EdgeCollider2D : public Collider2D {
  BV_BEHAVIOUR(EdgeCollider2D)
 public:
  std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
  static void Describe(Fields<EdgeCollider2D>& f);

 protected:
  void MakeFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec2 scale) override;
};

// A rope or rod: keeps the anchor of this object's body within `distance` of the connected
// anchor (a point on connectedBody, or a world point when there is none).
class DistanceJoint2D : public Behaviour {
  BV_BEHAVIOUR(DistanceJoint2D)
 public:
  ~DistanceJoint2D() override;
  static void Describe(Fields<DistanceJoint2D>& f);
  Vec2 anchor{};
  Ref<Rigidbody2D> connectedBody;
  Vec2 connectedAnchor{};
  float distance = 1;
  bool maxDistanceOnly = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  b2Joint* joint_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  // What the Box2D joint was made with, to remake it when a field changes.
  Vec2 madeAnchor_{}, madeConnected_{};
  float madeDistance_ = -1;
  bool madeMaxOnly_ = false;
  Rigidbody2D* madeBody_ = nullptr;
};

class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  static PhysicsWorld& Of(Engine& e);
  Vec2 gravity() const;
  void SetGravity(Vec2 g);

  void FixedStep(float dt) override;
  void OnObjectDestroyed(GameObject& go) override;

  // Closest hit along a ray or segment against the layers in mask (triggers included).
  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask = LayerMask::All());
  RaycastHit2D Linecast(Vec2 from, Vec2 to, LayerMask mask = LayerMask::All());
  std::vector<Collider2D*> OverlapCircle(Vec2 center, float radius, LayerMask mask = LayerMask::All());

  b2World& world() { return *world_; }
  size_t bodyCount() const;

  // Used by the components.
  void AddBody(Rigidbody2D& rb);
  void RemoveBody(Rigidbody2D& rb);
  void AddCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c);
  void RebuildCollider(Collider2D& c);
  void AddJoint(DistanceJoint2D& j);
  void RemoveJoint(DistanceJoint2D& j);

 private:
  class Listener;
  class Filter;
  struct Event;
  void SyncBefore();
  void SyncAfter();
  void Deliver();
  void MakeJoint(DistanceJoint2D& j);

  Engine& engine_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Filter> filter_;
  b2Body* ground_ = nullptr;
  std::vector<Ref<Rigidbody2D>> bodies_;
  std::vector<Ref<Collider2D>> colliders_;
  std::vector<Ref<DistanceJoint2D>> joints_;
  std::vector<Event> events_;
};

// Casts against the running engine's physics world.
struct Physics2D {
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask = LayerMask::All());
  static RaycastHit2D Linecast(Vec2 from, Vec2 to, LayerMask mask = LayerMask::All());
};

// Adds the physics system to an engine and registers the physics components.
PhysicsWorld& InstallPhysics(Engine& engine);

}  // namespace bv
