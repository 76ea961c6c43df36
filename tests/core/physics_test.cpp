/*
 * Drives the physics through engine frames and checks what comes out in transforms, in probe
 * journals and in direct world queries. Each test builds its scene with Box, which labels the
 * object's Probe with the object's name, so Of(name) returns the contacts that object heard. All
 * tests share the layers named in SetUp, where Hero (8) and Ghost (10) are set not to collide.
 */
#include "fixture.h"

namespace bv::test {
namespace {

using nlohmann::json;

class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base creates the engine that the lines below configure.
    EngineTest::SetUp();
    auto& c = engine->content();
    c.SetLayerName(8, "Hero");
    c.SetLayerName(9, "Ground");
    c.SetLayerName(10, "Ghost");
    c.SetLayersCollide(8, 10, false);
    world = &PhysicsWorld::Of(*engine);
  }
  GameObject& Box(const std::string& name, Vec2 at, Vec2 size, int layer, const char* body, bool trigger = false) {
    GameObject& g = engine->CreateObject(name);
    g.layer = layer;
    g.transform().SetPosition(at);
    // A null body leaves the object with a collider but no Rigidbody2D, as used for grounds and
    // zones.
    if (body) {
      auto rb = std::make_unique<Rigidbody2D>();
      // Fields are set before Attach, so the component joins the object with its final values.
      rb->bodyType = body;
      g.Attach(std::move(rb));
    }
    auto col = std::make_unique<BoxCollider2D>();
    col->size = size;
    col->isTrigger = trigger;
    g.Attach(std::move(col));
    auto& p = g.AddComponent<Probe>();
    p.label = name;
    return g;
  }
  PhysicsWorld* world;
};

TEST_F(PhysicsTest, BodiesFallAndRestOnGround) {
  Box("ground", {0, 0}, {10, 1}, 9, nullptr);
  GameObject& crate = Box("crate", {0, 3}, {1, 1}, 8, "dynamic");
  Frames(120);
  // The ground's top is at 0.5 and the crate's half height is 0.5, so its centre rests at 1.0.
  EXPECT_NEAR(crate.transform().position().y, 1.0f, 0.05f);
  auto evs = Of("ground");
  // Exactly one entry also shows that resting contact is not reported again each frame.
  EXPECT_EQ(std::count(evs.begin(), evs.end(), "CollisionEnter"), 1) << "both objects hear the collision";
  auto c = Of("crate");
  EXPECT_EQ(std::count(c.begin(), c.end(), "CollisionEnter"), 1);
}

TEST_F(PhysicsTest, TriggersReportEnterAndExitToBothAndRespectTheLayerMatrix) {
  Box("zone", {0, 0}, {2, 2}, 9, nullptr, true);
  Box("ghostzone", {0, 0}, {2, 2}, 10, nullptr, true);
  GameObject& hero = Box("hero", {0, 4}, {0.5f, 0.5f}, 8, "dynamic");
  Frames(90);  // falls through the zone and away
  auto z = Of("zone");
  EXPECT_EQ(std::count(z.begin(), z.end(), "TriggerEnter"), 1);
  EXPECT_EQ(std::count(z.begin(), z.end(), "TriggerExit"), 1);
  auto h = Of("hero");
  // Both zones cover the same area, so a second enter would have come from ghostzone.
  EXPECT_EQ(std::count(h.begin(), h.end(), "TriggerEnter"), 1) << "Hero and Ghost do not collide";
  auto g = Of("ghostzone");
  EXPECT_EQ(std::count(g.begin(), g.end(), "TriggerEnter"), 0);
  EXPECT_LT(hero.transform().position().y, -1);
}

TEST_F(PhysicsTest, CastsHitTheClosestColliderInTheMask) {
  Box("near", {3, 0}, {1, 1}, 9, nullptr);
  Box("far", {6, 0}, {1, 1}, 8, nullptr);
  Frames(1);
  // A mask has one bit per layer, so 1u << 9 selects Ground alone.
  LayerMask ground{1u << 9}, hero{1u << 8};
  RaycastHit2D hit = world->Raycast({0, 0}, {1, 0}, 10, ground);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider->gameObject().name, "near");
  // The box is centred at 3 with half width 0.5, so its near face is at 2.5. The cast of length 2
  // below stops short of it.
  EXPECT_NEAR(hit.point.x, 2.5f, 1e-3);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3);
  EXPECT_EQ(world->Raycast({0, 0}, {1, 0}, 10, hero).collider->gameObject().name, "far");
  EXPECT_FALSE(world->Raycast({0, 0}, {1, 0}, 2, LayerMask::All()));
  EXPECT_FALSE(world->Linecast({0, 0}, {0, 5}, LayerMask::All()));
  EXPECT_TRUE(Physics2D::Linecast({0, 0}, {7, 0}, hero));
  EXPECT_EQ(world->OverlapCircle({3, 0}, 0.2f).size(), 1u);
}

TEST_F(PhysicsTest, TransformsTeleportBodiesAndChildrenRideTheirParents) {
  GameObject& platform = Box("platform", {0, 0}, {4, 0.5f}, 9, "kinematic");
  GameObject& rider = Box("rider", {0, 0.6f}, {0.5f, 0.5f}, 8, "dynamic");
  // Lets the rider settle first: platform top 0.25 plus its half height 0.25 gives the 0.5
  // expected at the end.
  Frames(30);
  rider.transform().SetParent(&platform.transform(), true);
  for (int i = 0; i < 60; ++i) {
    platform.transform().SetPosition(platform.transform().position() + Vec3{0.05f, 0, 0});
    engine->Frame(1.0f / 60);
  }
  // 60 moves of 0.05 make 3.0; the rider's looser tolerance allows for it being a simulated body.
  EXPECT_NEAR(platform.transform().position().x, 3.0f, 1e-3);
  EXPECT_NEAR(rider.transform().position().x, 3.0f, 0.1f);
  EXPECT_NEAR(rider.transform().position().y, 0.5f, 0.1f);
  rider.transform().SetParent(nullptr);
  rider.transform().SetPosition({-20, 5, 0});
  Frames(1);
  EXPECT_NEAR(rider.transform().position().x, -20, 1e-3);
}

TEST_F(PhysicsTest, ConstraintsForcesAndVelocity) {
  GameObject& g = Box("b", {0, 5}, {1, 1}, 8, "dynamic");
  auto* rb = g.GetComponent<Rigidbody2D>();
  rb->SetConstraints({true, true, true});
  Frames(30);
  EXPECT_NEAR(g.transform().position().y, 5, 1e-3) << "frozen in mid-air";
  // Frees movement but keeps rotation frozen, which is why the angular velocity set below must
  // read back as 0.
  rb->SetConstraints({false, false, true});
  rb->SetVelocity({2, 0});
  rb->AddForce({0, 100}, ForceMode::Impulse);
  Frames(1);
  EXPECT_GT(rb->velocity().y, 50) << rb->velocity().x << "," << rb->velocity().y;
  EXPECT_NEAR(rb->velocity().x, 2, 1e-3);
  rb->SetAngularVelocity(90);
  EXPECT_NEAR(rb->angularVelocity(), 0, 1e-3) << "rotation frozen";
  rb->SetKinematic(true);
  Vec3 before = g.transform().position();
  // Clears the speed left by the impulse, so that gravity is what the next 30 frames test.
  rb->SetVelocity({0, 0});
  Frames(30);
  EXPECT_NEAR(g.transform().position().y, before.y, 1e-3) << "kinematic ignores gravity";
}

TEST_F(PhysicsTest, DistanceJointHoldsAtItsLengthAndReelsIn) {
  GameObject& g = Box("swing", {3, 0}, {0.5f, 0.5f}, 8, "dynamic");
  auto joint = std::make_unique<DistanceJoint2D>();
  joint->connectedAnchor = {0, 0};
  // The body starts 3 from the anchor, so the joint is taut at once and the body swings instead of
  // dropping.
  joint->distance = 3;
  // Ownership moves to the object, so the returned reference is the way to change the joint later.
  auto& j = static_cast<DistanceJoint2D&>(g.Attach(std::move(joint)));
  Frames(120);
  float d = Vec2::Distance(g.transform().position().xy(), {0, 0});
  EXPECT_NEAR(d, 3, 0.05f);
  EXPECT_LT(g.transform().position().y, -0.1f) << "swung down";
  j.distance = 1.5f;
  Frames(60);
  EXPECT_NEAR(Vec2::Distance(g.transform().position().xy(), {0, 0}), 1.5f, 0.05f);
  j.SetEnabled(false);
  Frames(120);
  // Farther than either length the joint held, so the body has been let go.
  EXPECT_GT(Vec2::Distance(g.transform().position().xy(), {0, 0}), 3);
}

TEST_F(PhysicsTest, DestroyedObjectsLeaveTheWorld) {
  Box("ground", {0, 0}, {10, 1}, 9, nullptr);
  GameObject& crate = Box("crate", {0, 3}, {1, 1}, 8, "dynamic");
  Frames(2);
  size_t bodies = world->bodyCount();
  engine->Destroy(&crate);
  Frames(2);
  // Comparing with the earlier count avoids relying on how many bodies the ground accounts for.
  EXPECT_EQ(world->bodyCount(), bodies - 1);
  // The ray runs from y 5 down to 3.2. It would meet the crate, whose top was near 3.5, but cannot
  // reach the ground's top at 0.5.
  EXPECT_FALSE(world->Raycast({0, 5}, {0, -1}, 1.8f, LayerMask::All()));
}

}  // namespace
}  // namespace bv::test
