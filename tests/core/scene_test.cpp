/*
 * Checks how JSON templates and scenes become live objects, and what happens when they are wrong.
 * SceneTest registers Holder, a behaviour with a field of each kind under test, and a small "bolt"
 * template; the tests add documents to the engine's content, instantiate or load them, and compare
 * the objects or the captured error text. A refused document must leave the objects and the
 * current scene as they were. The last test does the same with the shipped content, using Walk to
 * tell which templates can stand alone.
 */
#include <set>

#include "fixture.h"

namespace bv::test {
namespace {

using nlohmann::json;

// Target for the JSON documents below. Its default values differ from those the documents set, so
// a field that was not read shows up in the comparison.
class Holder : public Behaviour {
  BV_BEHAVIOUR(Holder)
 public:
  int count = 0;
  float speed = 1;
  std::string text;
  bool on = false;
  Vec3 where;
  Color tint;
  Ref<GameObject> other;
  Ref<Probe> probe;
  TemplateRef spawn;
  LayerMask mask;
  std::vector<int> list;
  // The strings are the JSON keys a component may use; a key outside this list is refused, as the
  // 'cuont' case below shows.
  static void Describe(Fields<Holder>& f) {
    f.Field("count", &Holder::count).Field("speed", &Holder::speed).Field("text", &Holder::text)
        .Field("on", &Holder::on).Field("where", &Holder::where).Field("tint", &Holder::tint)
        .Field("other", &Holder::other).Field("probe", &Holder::probe).Field("spawn", &Holder::spawn)
        .Field("mask", &Holder::mask).Field("list", &Holder::list);
  }
};

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Holder must be known before a document that names it is instantiated, since an unknown type
    // refuses the whole template.
    engine->registry().Register<Holder>();
    engine->content().SetLayerName(9, "Platform");
    // The braces round the component are one pair deeper than an object needs: the outer pair
    // makes "components" an array with a single object in it. "bolt" has no "name" on purpose of
    // the load test below, which finds it under its template's name.
    engine->content().AddTemplate("bolt", {{"tag", "Bullet"}, {"components", {{{"type", "Probe"}, {"label", "bolt"}}}}});
  }
  // Joins the captured lines of level Error, one to a line, so that tests can search them or print
  // them when a check fails.
  std::string Errors() {
    std::string all;
    for (auto& l : engine->log().Captured())
      if (l.level == LogLevel::Error) all += l.text + "\n";
    return all;
  }
};

TEST_F(SceneTest, FieldsOfEveryKindAndReferencesResolve) {
  // Both references name "Lid", a child that comes later in the document, so they can resolve only
  // once the children exist. The same path gives the object itself for a GameObject field and its
  // Probe for a Probe field.
  engine->content().AddTemplate("box", json::parse(R"({
    "name": "Box", "layer": "Platform", "position": [1, 2], "scale": [2, 2],
    "components": [{"type": "Holder", "count": 3, "speed": 2.5, "text": "hi", "on": true,
      "where": [1, 2, 3], "tint": "#ff000080", "other": {"ref": "Lid"}, "probe": {"ref": "Lid"},
      "spawn": {"template": "bolt"}, "mask": ["Platform"], "list": [4, 5]}],
    "children": [{"name": "Lid", "components": [{"type": "Probe"}]}]})"));
  GameObject* box = engine->Instantiate("box", {5, 0, 0});
  ASSERT_TRUE(box) << Errors();
  auto* h = box->GetComponent<Holder>();
  EXPECT_EQ(box->layer, 9);
  // The position passed to Instantiate wins over the template's [1, 2]. A scale of two numbers
  // leaves z at 1.
  EXPECT_EQ(box->transform().position(), (Vec3{5, 0, 0}));
  EXPECT_EQ(box->transform().localScale(), (Vec3{2, 2, 1}));
  EXPECT_EQ(h->count, 3);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->where, (Vec3{1, 2, 3}));
  // The last two hex digits are alpha: 0x80 is 128 of 255, about 0.502.
  EXPECT_NEAR(h->tint.a, 0.5f, 0.01f);
  EXPECT_EQ(h->other->name, "Lid");
  EXPECT_EQ(h->probe.get(), box->transform().GetChild(0)->gameObject().GetComponent<Probe>());
  EXPECT_EQ(h->spawn.name, "bolt");
  EXPECT_TRUE(h->mask.Contains(9));
  EXPECT_EQ(h->list, (std::vector<int>{4, 5}));
}

// Each malformed template gives one error that names the file, the key and what was expected,
// and creates nothing.
TEST_F(SceneTest, MalformedTemplatesAreRefusedWithAClearError) {
  // The expected text is only a part of the error. In the "." case the path means the object
  // itself, which exists but carries a Holder and no Probe.
  struct Case {
    const char* json;
    const char* expect;
  } cases[] = {
      {R"({"components": [{"type": "Nope"}]})", "unknown behaviour 'Nope'"},
      {R"({"components": [{"type": "Holder", "cuont": 1}]})", "Holder has no field 'cuont'"},
      {R"({"components": [{"type": "Holder", "count": "three"}]})", "components[0].count: expected an integer"},
      {R"({"components": [{"type": "Holder", "where": [1]}]})", "where: expected a vector"},
      {R"({"components": [{"type": "Holder", "other": {"ref": "Missing"}}]})", "no object at path 'Missing'"},
      {R"({"components": [{"type": "Holder", "probe": {"ref": "."}}]})", "has no Probe"},
      {R"({"components": [{"type": "Holder", "spawn": {"template": "ghost"}}]})", "expected the name of a known template"},
      {R"({"components": [{"type": "Holder", "mask": ["Nowhere"]}]})", "expected a known layer name"},
      {R"({"layer": "Nowhere"})", "layer: expected a known layer name"},
      {R"({"colour": 1})", "colour: unknown object key"},
      {R"({"template": "loop"})", "contains itself"},
  };
  for (auto& c : cases) {
    engine->log().StartCapture();
    // Every case is stored under the name "loop" and replaces the one before. That name is also
    // what makes the last case, {"template": "loop"}, contain itself.
    engine->content().AddTemplate("loop", json::parse(c.json));
    // Comparing the count before and after shows that a refused template leaves no half-built
    // object behind.
    size_t before = engine->objects().size();
    EXPECT_EQ(engine->Instantiate("loop"), nullptr) << c.json;
    EXPECT_EQ(engine->objects().size(), before) << c.json;
    std::string err = Errors();
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.json << "\n got: " << err;
    EXPECT_NE(err.find("<template loop>"), std::string::npos) << "names the file: " << err;
  }
  EXPECT_EQ(engine->Instantiate("no-such-template"), nullptr);
  EXPECT_NE(Errors().find("unknown template 'no-such-template'"), std::string::npos);
}

// A frame of templates: a manager pointing at the level's own objects and at a panel built from
// another template, whose nested knob points back at the manager (built after it).
TEST_F(SceneTest, TemplatesReachTheSceneTheyAreBuiltIntoFromTheTop) {
  // A leading "/" starts the path at the scene's top, "." at the object itself. The Probe that "."
  // must find is listed after the Holder, so component order does not matter.
  engine->content().AddTemplate("knob", json::parse(R"({"name": "Knob",
    "components": [{"type": "Holder", "other": {"ref": "/Manager"}, "probe": {"ref": "."}}, {"type": "Probe"}]})"));
  engine->content().AddTemplate("panel", json::parse(R"({"name": "Panel",
    "children": [{"name": "Button", "components": [{"type": "Probe"}]}, {"template": "knob"}]})"));
  engine->content().AddTemplate("manager", json::parse(R"({"name": "Manager",
    "components": [{"type": "Holder", "other": {"ref": "/Points/P2"}, "probe": {"ref": "/Panel/Button"}}]})"));
  // The manager stands before the panel it points to, so paths from the top can be resolved only
  // after all of the scene's objects are built.
  engine->content().AddScene("Level", json::parse(R"({"objects": [
    {"name": "Points", "children": [{"name": "P1"}, {"name": "P2"}]},
    {"template": "manager", "fields": {"Holder": {"count": 4}}}, {"template": "panel"}]})"));
  ASSERT_TRUE(engine->LoadSceneNow("Level")) << Errors();
  Holder* manager = engine->Find("Manager")->GetComponent<Holder>();
  EXPECT_EQ(manager->other.get(), engine->Find("Points/P2"));
  EXPECT_EQ(manager->probe.get(), engine->Find("Panel/Button")->GetComponent<Probe>());
  EXPECT_EQ(manager->count, 4) << "a copy overrides the fields that do not point into the scene";
  Holder* knob = engine->Find("Panel/Knob")->GetComponent<Holder>();
  // The knob sits inside a template inside the scene, and "/Manager" still starts at the scene's
  // top rather than at the panel.
  EXPECT_EQ(knob->other.get(), &manager->gameObject());
  EXPECT_EQ(knob->probe.get(), knob->GetComponent<Probe>());
  // A copy made in play points into the running scene.
  GameObject* copy = engine->Instantiate("manager");
  ASSERT_TRUE(copy) << Errors();
  EXPECT_EQ(copy->GetComponent<Holder>()->other.get(), engine->Find("Points/P2"));

  // A path that names nothing, or an object of the wrong kind, refuses the scene and says where.
  struct Case {
    // The prefix lists the documents from the outside in, scene and then template. In the third
    // case "Points" has no leading "/" and is looked up below the manager, so the scene's object
    // of that name does not count.
    const char* manager;
    const char* expect;
  } cases[] = {
      {R"({"components": [{"type": "Holder", "other": {"ref": "/Points/P9"}}]})",
       "<scene Broken>: <template manager>: components[0].other: no object at path '/Points/P9' of the "
       "scene"},
      {R"({"components": [{"type": "Holder", "probe": {"ref": "/Points"}}]})",
       "<scene Broken>: <template manager>: components[0].probe: object 'Points' has no Probe"},
      {R"({"components": [{"type": "Holder", "other": {"ref": "Points"}}]})",
       "<template manager>: components[0].other: no object at path 'Points'"},
  };
  for (auto& c : cases) {
    engine->log().StartCapture();
    // Replaces the valid "manager" from above; "Broken" then meets the bad one, while the objects
    // already built in "Level" stay.
    engine->content().AddTemplate("manager", json::parse(c.manager));
    engine->content().AddScene("Broken",
                               json::parse(R"({"objects": [{"name": "Points"}, {"template": "manager"}]})"));
    EXPECT_FALSE(engine->LoadSceneNow("Broken")) << c.manager;
    // The failed load must leave the scene that was running in place.
    EXPECT_EQ(engine->sceneName(), "Level");
    EXPECT_NE(Errors().find(c.expect), std::string::npos) << c.manager << "\n got: " << Errors();
  }
  // Overriding a field the template sets from the top would race (or outlive) its pending reference.
  engine->log().StartCapture();
  engine->content().AddTemplate(
      "manager", json::parse(R"({"components": [{"type": "Holder", "other": {"ref": "/Points"}}]})"));
  // The extra layer shows that the ban on overriding also reaches a field set by a template within
  // the template. "count" in the same override is an ordinary field, and the error names only
  // "other".
  engine->content().AddTemplate("wrapped", json::parse(R"({"template": "manager"})"));
  engine->content().AddScene("Broken", json::parse(R"({"objects": [{"name": "Points"},
    {"template": "wrapped", "fields": {"Holder": {"other": {"ref": "Points"}, "count": 2}}}]})"));
  EXPECT_FALSE(engine->LoadSceneNow("Broken"));
  EXPECT_NE(
      Errors().find("<scene Broken>: objects[1].fields.Holder.other: template 'wrapped' sets this from the "
                    "scene's top ('/...'); it cannot be overridden"),
      std::string::npos)
      << Errors();
  engine->log().StartCapture();
  engine->content().AddTemplate(
      "manager", json::parse(R"({"components": [{"type": "Holder", "other": {"ref": "/Gone"}}]})"));
  // Here the failure comes from a path into the running scene, and the object made for the copy
  // must still be gone afterwards.
  size_t before = engine->objects().size();
  EXPECT_EQ(engine->Instantiate("manager"), nullptr);
  EXPECT_EQ(engine->objects().size(), before);
  EXPECT_NE(Errors().find("<template manager>: components[0].other: no object at path '/Gone' of the scene"),
            std::string::npos)
      << Errors();
}

TEST_F(SceneTest, LoadReplacesTheSceneAndKeepsObjectsMarkedToStay) {
  // Keeper and Local differ in KeepAcrossLoads, so what becomes of them shows the effect of that
  // component. The labels let Of() pick out the events of one Probe.
  engine->content().AddScene("A", json::parse(R"({"objects": [
    {"name": "Keeper", "components": [{"type": "KeepAcrossLoads"}, {"type": "Probe", "label": "keep"}]},
    {"name": "Local", "components": [{"type": "Probe", "label": "local"}]}]})"));
  engine->content().AddScene("B", json::parse(R"({"objects": [{"name": "Fresh", "children": [{"template": "bolt", "position": [1, 0]}]}]})"));
  ASSERT_TRUE(engine->LoadSceneNow("A"));
  Frames(1);
  // LoadScene only queues the change and answers whether the scene can be loaded; LoadSceneNow,
  // used above, switches before it returns.
  EXPECT_TRUE(engine->LoadScene("B"));
  EXPECT_EQ(engine->sceneName(), "A") << "a load waits for the end of the frame";
  Frames(1);
  EXPECT_EQ(engine->sceneName(), "B");
  EXPECT_EQ(engine->content().BuildIndex("B"), engine->sceneBuildIndex());
  EXPECT_TRUE(engine->Find("Keeper"));
  EXPECT_FALSE(engine->Find("Local"));
  EXPECT_EQ(Of("local").back(), "OnDestroy");
  // The template gives no name, so the object is called after the template.
  EXPECT_TRUE(engine->Find("Fresh/bolt"));
  // "position" is relative to the parent; Fresh stands at the origin, so local and world x are
  // both 1.
  EXPECT_EQ(engine->FindWithTag("Bullet")->transform().position().x, 1);
}

TEST_F(SceneTest, UnknownOrBrokenScenesChangeNothing) {
  engine->content().AddScene("A", json::parse(R"({"objects": [{"name": "Stay"}]})"));
  engine->content().AddScene("Broken", json::parse(R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})"));
  // A scene outside the build is known to the content, but LoadScene refuses it just like an
  // unknown name or an index out of range.
  engine->content().AddScene("Hidden", json::parse(R"({"objects": []})"), /*inBuild=*/false);
  ASSERT_TRUE(engine->LoadSceneNow("A"));
  EXPECT_FALSE(engine->LoadScene("Nowhere"));
  EXPECT_FALSE(engine->LoadScene("Hidden"));
  EXPECT_FALSE(engine->LoadScene(99));
  EXPECT_FALSE(engine->LoadSceneNow("Broken"));
  // Gives a load that was queued in spite of the refusal the frames it would need to show.
  Frames(2);
  EXPECT_EQ(engine->sceneName(), "A");
  EXPECT_TRUE(engine->Find("Stay"));
  EXPECT_FALSE(engine->Find("X"));
}

// Collects the templates a document instantiates and whether it has a path from the scene's top.
void Walk(const json& j, std::set<std::string>* templates, bool* scenePath) {
  if (j.is_object()) {
    if (auto t = j.find("template"); t != j.end() && t->is_string()) templates->insert(t->get<std::string>());
    if (auto r = j.find("ref");
        scenePath && r != j.end() && r->is_string() && r->get<std::string>().starts_with("/"))
      *scenePath = true;
  }
  if (j.is_structured())
    for (auto& v : j) Walk(v, templates, scenePath);
}

TEST_F(SceneTest, ShippedContentLoads) {
  // Builds a separate engine on the real content. The scope inside ends on return, so a caller
  // must open its own before using the engine. Capture starts after InstallGame, so errors from
  // reading the content are checked through content().errors() instead.
  auto fresh = [] {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.echoLog = false;
    auto e = std::make_unique<Engine>(cfg);
    EngineScope s(*e);
    InstallGame(*e);
    e->log().StartCapture();
    return e;
  };
  auto errorsOf = [](Engine& e) {
    std::string all;
    for (auto& l : e.log().Captured())
      if (l.level == LogLevel::Error) all += l.text + "\n";
    return all;
  };
  auto real = fresh();
  EXPECT_TRUE(real->content().errors().empty());
  {
    EngineScope s(*real);
    for (auto& name : real->content().buildScenes()) EXPECT_TRUE(real->LoadSceneNow(name)) << name;
  }
  EXPECT_EQ(errorsOf(*real), "");
  // Each template on its own, as a networked or scripted copy would be made; a part of a scene's
  // frame, which points into the scene ("/..."), is checked by the scene loads above instead.
  std::string err;
  std::set<std::string> inScenes;
  for (auto& scene : real->content().buildScenes())
    Walk(real->content().Scene(scene, &err)->json, &inScenes, nullptr);
  // Names found in templates are added as well, so a part that is nested in another template
  // counts as used.
  for (auto& name : real->content().TemplateNames())
    Walk(real->content().Template(name, &err)->json, &inScenes, nullptr);
  for (auto& name : real->content().TemplateNames()) {
    bool scenePart = false;
    std::set<std::string> unused;
    Walk(real->content().Template(name, &err)->json, &unused, &scenePart);
    if (scenePart) {
      EXPECT_TRUE(inScenes.count(name)) << name << " points into a scene but no build scene uses it";
      continue;
    }
    // A new engine for each template keeps objects and errors of one from showing up under the
    // name of the next.
    auto e = fresh();
    EngineScope s(*e);
    EXPECT_TRUE(e->Instantiate(name)) << name;
    // One frame lets the new behaviours run, so that errors they log while running are caught too.
    e->Frame(1.0f / 60);
    EXPECT_EQ(errorsOf(*e), "") << name;
  }
}

}  // namespace
}  // namespace bv::test
