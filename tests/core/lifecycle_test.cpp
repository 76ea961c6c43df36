#include "fixture.h"

namespace bv::test {
namespace {

using Strings = std::vector<std::string>;

TEST_F(EngineTest, HooksRunInDocumentedOrder) {
  engine->content().AddTemplate("thing", {{"components", {{{"type", "Probe"}, {"label", "a"}}}}});
  ASSERT_TRUE(engine->Instantiate("thing"));
  EXPECT_EQ(Of("a"), (Strings{"Awake", "OnEnable"}));
  engine->Frame(0.02f);  // exactly one physics step
  EXPECT_EQ(Of("a"), (Strings{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(EngineTest, InactiveObjectsAndDisabledBehavioursGetNoFrameCalls) {
  GameObject& go = engine->CreateObject("x");
  auto& p = go.AddComponent<Probe>();
  p.label = "x";
  Frames(1);
  journal().clear();
  go.SetActive(false);
  Frames(3);
  EXPECT_EQ(Of("x"), (Strings{"OnDisable"}));
  journal().clear();
  go.SetActive(true);
  p.SetEnabled(false);
  Frames(2);
  EXPECT_EQ(Of("x"), (Strings{"OnEnable", "OnDisable"}));
}

// The frame loops pass by what sleeps without looking at it; whatever wakes it (its parent, its
// object, being enabled, joining an object that wakes) must bring its frame calls back, also after
// deaths earlier in the list have moved it.
TEST_F(EngineTest, FrameCallsComeBackWhateverWakesABehaviour) {
  GameObject& early = engine->CreateObject("early");
  early.AddComponent<Probe>().label = "e";
  GameObject& parent = engine->CreateObject("parent");
  GameObject& child = engine->CreateObject("child", &parent.transform());
  Probe& c = child.AddComponent<Probe>();
  c.label = "c";
  GameObject& other = engine->CreateObject("other");
  Frames(1);
  auto updates = [&](const std::string& label) {
    journal().clear();
    Frames(2);
    return std::count(journal().begin(), journal().end(), label + ":Update");
  };
  parent.SetActive(false);
  EXPECT_EQ(updates("c"), 0);
  engine->Destroy(&early);  // moves everything after it in the engine's lists
  Frames(1);
  parent.SetActive(true);
  EXPECT_EQ(updates("c"), 2);
  c.SetEnabled(false);
  EXPECT_EQ(updates("c"), 0);
  c.SetEnabled(true);
  EXPECT_EQ(updates("c"), 2);
  other.SetActive(false);
  other.AddComponent<Probe>().label = "o";  // woken later, with its object
  EXPECT_EQ(updates("o"), 0);
  journal().clear();
  other.SetActive(true);
  Frames(1);
  Strings woke = Of("o");
  ASSERT_GE(woke.size(), 3u);
  EXPECT_EQ(Strings(woke.begin(), woke.begin() + 3), (Strings{"Awake", "OnEnable", "Start"}));
  EXPECT_EQ(updates("o"), 2);
  child.SetActive(false);
  c.SetEnabled(false);
  child.SetActive(true);
  EXPECT_EQ(updates("c"), 0) << "still disabled";
  c.SetEnabled(true);
  EXPECT_EQ(updates("c"), 2);
}

TEST_F(EngineTest, ObjectCreatedInactiveWakesWhenActivated) {
  engine->content().AddTemplate("sleeper",
                                {{"active", false}, {"components", {{{"type", "Probe"}, {"label", "s"}}}}});
  GameObject* go = engine->Instantiate("sleeper");
  ASSERT_TRUE(go);
  Frames(2);
  EXPECT_TRUE(Of("s").empty());
  go->SetActive(true);
  Frames(1);
  Strings got = Of("s");
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(Strings(got.begin(), got.begin() + 3), (Strings{"Awake", "OnEnable", "Start"}));
  EXPECT_EQ(got.back(), "LateUpdate");
}

TEST_F(EngineTest, DestroyWaitsForTheEndOfTheFrameOrTheDelay) {
  GameObject& a = engine->CreateObject("a");
  GameObject& b = engine->CreateObject("b");
  Ref<GameObject> ra(&a), rb(&b);
  a.AddComponent<Probe>().label = "a";
  engine->Destroy(&a);
  EXPECT_TRUE(ra) << "still there until the frame ends";
  engine->Destroy(&b, 0.5f);
  Frames(1);
  EXPECT_FALSE(ra);
  EXPECT_EQ(Of("a").back(), "OnDestroy");
  Frames(25);  // ~0.42 s
  EXPECT_TRUE(rb);
  Frames(10);
  EXPECT_FALSE(rb);
}

TEST_F(EngineTest, DestroyingAParentTakesItsChildren) {
  GameObject& p = engine->CreateObject("p");
  GameObject& c = engine->CreateObject("c", &p.transform());
  c.AddComponent<Probe>().label = "c";
  Ref<GameObject> rc(&c);
  Frames(1);
  engine->Destroy(&p);
  Frames(1);
  EXPECT_FALSE(rc);
  EXPECT_EQ(Of("c").back(), "OnDestroy");
}

// A probe whose OnDestroy also runs an action (a hook that destroys others).
class DestroyingProbe : public Probe {
 public:
  std::function<void()> then;
  void OnDestroy() override {
    Probe::OnDestroy();
    if (then) then();
  }
};

// The end of a frame meets what was marked in creation order, whatever order it was marked in; what
// a hook marks further on goes in the same pass, what it marks before in the next, and a behaviour
// destroyed alone after the objects of its pass.
TEST_F(EngineTest, DestroyedThingsGoInCreationOrderWhateverTheirHooksMark) {
  std::vector<GameObject*> o;
  std::vector<DestroyingProbe*> p;
  for (int i = 1; i <= 5; ++i) {
    o.push_back(&engine->CreateObject(std::to_string(i)));
    p.push_back(&o.back()->AddComponent<DestroyingProbe>());
    p.back()->label = std::to_string(i);
  }
  Probe& alone = o[1]->AddComponent<Probe>();
  alone.label = "2b";
  Ref<GameObject> kept(o[1]);
  Frames(1);
  journal().clear();
  p[0]->then = [&] { engine->Destroy(o[4]); };
  p[3]->then = [&] { engine->Destroy(o[2]); };
  engine->Destroy(o[3]);
  engine->Destroy(&alone);
  engine->Destroy(o[0]);
  Frames(1);
  Strings destroyed;
  for (const std::string& line : journal())
    if (line.ends_with(":OnDestroy")) destroyed.push_back(line.substr(0, line.find(':')));
  EXPECT_EQ(destroyed, (Strings{"1", "4", "5", "2b", "3"}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(o[1]->GetComponent<Probe>(), p[1]);  // the lone one left its object, the other stayed
  EXPECT_EQ(engine->objects().size(), 1u);
}

TEST_F(EngineTest, TransformsKeepOrComposeWorldPosition) {
  GameObject& parent = engine->CreateObject("parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetLocalRotation(90);
  parent.transform().SetLocalScale({2, 2, 1});
  GameObject& child = engine->CreateObject("child");
  child.transform().SetPosition({10, 2, 0});
  child.transform().SetParent(&parent.transform(), true);
  EXPECT_NEAR(child.transform().position().x, 10, 1e-4);
  EXPECT_NEAR(child.transform().position().y, 2, 1e-4);
  EXPECT_NEAR(child.transform().localPosition().x, 1, 1e-4);  // 2 up is 1 along the rotated, scaled x
  child.transform().SetParent(nullptr, false);
  EXPECT_NEAR(child.transform().position().x, 1, 1e-4);
  // Sibling order and lookup by path.
  GameObject& a = engine->CreateObject("a", &parent.transform());
  GameObject& b = engine->CreateObject("b", &parent.transform());
  engine->CreateObject("deep", &b.transform());
  b.transform().SetAsFirstSibling();
  EXPECT_EQ(parent.transform().GetChild(0), &b.transform());
  EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
  EXPECT_EQ(engine->Find("parent/b/deep")->name, "deep");
  EXPECT_EQ(engine->Find("parent/none"), nullptr);
}

TEST_F(EngineTest, FindsByTagAndTypeAndCallsByName) {
  GameObject& a = engine->CreateObject("a");
  a.tag = "Player";
  a.AddComponent<Probe>().label = "a";
  GameObject& b = engine->CreateObject("b");
  b.tag = "Player";
  b.SetActive(false);
  EXPECT_EQ(engine->FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_EQ(engine->FindWithTag("Player"), &a);
  EXPECT_EQ(engine->FindObjectsOfType<Probe>().size(), 1u);
  EXPECT_TRUE(engine->SendMessage(a, "Ping"));
  EXPECT_FALSE(engine->SendMessage(a, "NoSuchOperation"));
  EXPECT_EQ(Of("a").back(), "Ping");
}

TEST_F(EngineTest, RandomRangesKeepTheirEnds) {
  Random r(3);
  bool sawMin = false;
  for (int i = 0; i < 20000; ++i) {
    int v = r.Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    float f = r.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    sawMin = sawMin || v == 0;
  }
  EXPECT_TRUE(sawMin);
  EXPECT_EQ(r.Range(5, 5), 5);
  Random x(9), y(9);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(x.NextU32(), y.NextU32());
}

TEST_F(EngineTest, QuitReachesEveryBehaviour) {
  engine->CreateObject("q").AddComponent<Probe>().label = "q";
  Frames(1);
  engine->Quit();
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_EQ(Of("q").back(), "Quit");
}

}  // namespace
}  // namespace bv::test
