// Lookups by type and tag come from indexes kept by the engine; they must give what a walk over
// every object gives, in the same order, whatever happened to the objects since.
#include "fixture.h"

namespace bv::test {
namespace {

class Marker : public Behaviour {
  BV_BEHAVIOUR(Marker)
};
// Types looked up but seldom or never present: with them an object remembers more lookups than it
// keeps beside its own fields.
class Rare : public Behaviour {
  BV_BEHAVIOUR(Rare)
};
class Absent : public Behaviour {
  BV_BEHAVIOUR(Absent)
};
class Missing : public Behaviour {
  BV_BEHAVIOUR(Missing)
};

// What the lookups gave before the indexes: every object in creation order, then its components.
template <class T>
std::vector<T*> WalkByType(Engine& e) {
  std::vector<T*> out;
  for (auto& go : e.objects())
    if (go->live() && !go->destroyed() && go->activeInHierarchy())
      for (T* t : go->GetComponents<T>()) out.push_back(t);
  return out;
}

// What an object's own lookups gave before they were remembered: a cast of each behaviour.
template <class T>
std::vector<T*> CastEach(const GameObject& go) {
  std::vector<T*> out;
  for (auto& b : go.behaviours())
    if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
  return out;
}

template <class T>
void ExpectComponentsOf(const GameObject& go) {
  std::vector<T*> cast = CastEach<T>(go);
  EXPECT_EQ(go.GetComponents<T>(), cast) << go.name;
  EXPECT_EQ(go.GetComponent<T>(), cast.empty() ? nullptr : cast[0]) << go.name;
}

std::vector<GameObject*> WalkByTag(Engine& e, std::string_view tag) {
  std::vector<GameObject*> out;
  for (auto& go : e.objects())
    if (go->live() && !go->destroyed() && go->activeInHierarchy() && go->tag == tag) out.push_back(go.get());
  return out;
}

TEST_F(EngineTest, LookupsByTypeAndTagMatchAWalkThroughChurn) {
  engine->registry().Register<Marker>();
  engine->content().AddTemplate(
      "pair", {{"tag", "Player"},
               {"components", {{{"type", "Probe"}}, {{"type", "Marker"}}}},
               {"children", {{{"name", "kid"}, {"tag", "Bullet"}, {"components", {{{"type", "Marker"}}}}}}}});
  // Queried before anything exists, so the indexes are kept from then on.
  EXPECT_TRUE(engine->FindObjectsOfType<Marker>().empty());
  EXPECT_EQ(engine->FindWithTag("Player"), nullptr);
  std::vector<Ref<GameObject>> made;
  Random& rnd = engine->random();
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    int op = rnd.Range(0, 8);
    GameObject* pick =
        made.empty() ? nullptr : made[static_cast<size_t>(rnd.Range(0, static_cast<int>(made.size())))].get();
    switch (op) {
      case 0:
        made.push_back(engine->Instantiate("pair"));
        break;
      case 1:
        made.push_back(&engine->CreateObject("plain"));
        break;
      case 2:  // a component joins an older object: it must sort with that object, not at the end
        if (pick) pick->AddComponent<Marker>();
        break;
      case 3:
        if (pick) pick->tag = pick->tag == "Player" ? "Bullet" : "Player";
        break;
      case 4:
        if (pick) pick->SetActive(!pick->activeSelf());
        break;
      case 5:
        if (pick) engine->Destroy(pick);
        break;
      case 6:
        if (pick)
          if (auto* m = pick->GetComponent<Marker>()) engine->Destroy(m);
        break;
      case 7:
        if (pick) engine->CreateObject("child", &pick->transform()).tag = "Bullet";
        break;
    }
    if (pick && step % 5 == 0) pick->AddComponent<Rare>();
    if (step % 3 == 0) Frames(1);
    EXPECT_EQ(engine->FindObjectsOfType<Marker>(), WalkByType<Marker>(*engine));
    EXPECT_EQ(engine->FindObjectsOfType<Behaviour>(), WalkByType<Behaviour>(*engine));
    EXPECT_EQ(engine->FindObjectOfType<Probe>(),
              WalkByType<Probe>(*engine).empty() ? nullptr : WalkByType<Probe>(*engine)[0]);
    for (const char* tag : {"Player", "Bullet", "Untagged"}) {
      EXPECT_EQ(engine->FindGameObjectsWithTag(tag), WalkByTag(*engine, tag)) << tag;
      auto all = WalkByTag(*engine, tag);
      EXPECT_EQ(engine->FindWithTag(tag), all.empty() ? nullptr : all[0]) << tag;
    }
    std::erase_if(made, [](const Ref<GameObject>& r) { return !r; });
    // Remembered per-object lookups follow components added and destroyed.
    for (auto& r : made) {
      ExpectComponentsOf<Absent>(*r);
      ExpectComponentsOf<Missing>(*r);
      ExpectComponentsOf<Rare>(*r);
      ExpectComponentsOf<Marker>(*r);
      ExpectComponentsOf<Probe>(*r);
      ExpectComponentsOf<Behaviour>(*r);
      std::vector<Behaviour*> each;
      r->ForEachComponent<Behaviour>([&](Behaviour* b) { each.push_back(b); });
      EXPECT_EQ(each, CastEach<Behaviour>(*r)) << r->name;
    }
  }
}

TEST_F(EngineTest, FramesOfALoadedLevelWalkNoObjectList) {
  engine->content().AddScene(
      "S", {{"objects",
             {{{"name", "Cam"}, {"tag", "MainCamera"}, {"components", {{{"type", "Camera"}}}}},
              {{"name", "a"}, {"components", {{{"type", "Probe"}}}}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("S"));
  Frames(3);
  engine->FindObjectsOfType<Probe>();  // the first query of a type builds its index, once
  uint64_t before = engine->sceneWalks();
  for (int i = 0; i < 20; ++i) {
    engine->CreateObject("more").AddComponent<Probe>();
    Frames(1);
    engine->FindObjectsOfType<Probe>();
    engine->FindWithTag("MainCamera");
  }
  EXPECT_EQ(engine->sceneWalks(), before);
}

}  // namespace
}  // namespace bv::test
