// The designer's level check on small maps: what a moving platform, a hidden platform, a death
// strip and a breakable wall do to reachability, and hazards next to spawn points.
#include <gtest/gtest.h>

#include <functional>

#include "../support/game_fixture.h"
#include "level/level_check.h"
#include "small_map_properties.h"

namespace bv::test {
namespace {

using nlohmann::json;

// A map in world units: origin (0, 20) at the top-left corner, 32 pixels a unit.
class SmallLevel {
 public:
  // The base map gives no findings by itself: ground from x -20 to 0 with its top at y 0, a
  // finish, the seven spawn points a level needs, and one supply drop. Any finding in a test thus
  // comes from what that test adds.
  SmallLevel() {
    Rect("Ground", "GroundLeft", -10, -1.5, 20, 3);
    Point("FinishLine", "Finish", -8, 0, {{"scenechanger.isian", 2}});
    for (int i = 0; i < 7; ++i) Spawn("Spawn" + std::to_string(i + 1), -16.0 + i, 1.5);
    group_["SupplyDrops"].push_back(Marker("Drop1", -10, 3));
  }
  // Takes the centre and size in units with y upwards and writes the top-left corner in pixels
  // with y downwards. The ground, centred at (-10, -1.5) and 20 by 3, becomes x -640, y 640, width
  // 640, height 96.
  void Rect(const std::string& type, const std::string& name, double cx, double cy, double w, double h) {
    json o = Base(type, name);
    o["x"] = (cx - w / 2) * 32, o["y"] = (20 - (cy + h / 2)) * 32, o["width"] = w * 32, o["height"] = h * 32;
    plain_.push_back(o);
  }
  void Point(const std::string& type, const std::string& name, double x, double y,
             json props = json::object()) {
    json o = Marker(name, x, y);
    o["type"] = type;
    // Each property is written with the type "int", so only whole numbers belong here.
    for (auto& [k, v] : props.items())
      o["properties"].push_back({{"name", k}, {"type", "int"}, {"value", v}});
    plain_.push_back(o);
  }
  void Spawn(const std::string& name, double x, double y) {
    group_["SpawnPoints"].push_back(Marker(name, x, y));
  }
  void Target(const std::string& name, double x, double y) {
    json o = Marker(name, x, y);
    o["type"] = "PointPickup";
    group_["PointPickups"].push_back(o);
  }
  // Builds new JSON on each call, so a caller may damage its copy. The plain objects come first as
  // layer 0, in the order they were added; a test below relies on that to find the ground.
  json Map() const {
    json props = test::SmallMapProperties();
    auto p = [&](const char* n, const char* t, json v) {
      props.push_back({{"name", n}, {"type", t}, {"value", v}});
    };
    p("originX", "float", 0);
    p("originY", "float", 20);
    json layers = json::array({{{"type", "objectgroup"}, {"name", "Things"}, {"objects", plain_}}});
    // Each group becomes a layer of its own, marked by the "group" property. The std::map puts
    // them in order of name, so they are better looked up by name than by index.
    for (auto& [name, objs] : group_)
      layers.push_back({{"type", "objectgroup"},
                        {"name", name},
                        {"properties", json::array({{{"name", "group"}, {"type", "bool"}, {"value", true}}})},
                        {"objects", objs}});
    return {
        {"type", "map"}, {"tilewidth", 32}, {"tileheight", 32}, {"properties", props}, {"layers", layers}};
  }

 private:
  // Ids start at 1 and are unique within a map. The empty property array is there for Point to
  // append to.
  json Base(const std::string& type, const std::string& name) {
    return {{"id", ++id_}, {"name", name}, {"type", type}, {"properties", json::array()}};
  }
  json Marker(const std::string& name, double x, double y) {
    json o = Base("", name);
    o["x"] = x * 32, o["y"] = (20 - y) * 32, o["width"] = 0, o["height"] = 0, o["point"] = true;
    return o;
  }
  int id_ = 0;
  json plain_ = json::array();
  std::map<std::string, json> group_;
};

class LevelCheckTest : public GameTest {
 protected:
  LevelCheckTest() : GameTest(5, "levelcheck") {}
  // The file name passed here comes back at the start of the findings, which the spawn point test
  // checks.
  std::vector<std::string> Findings(const SmallLevel& m) {
    return CheckLevelLayout(*engine, "Level2", "Small.tmj", m.Map(), {3.4, 6.5}).findings;
  }
  // An empty list gives an empty string, so a test for "no finding" can compare with "".
  static std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (auto& f : v) s += f + "\n";
    return s;
  }
};

TEST_F(LevelCheckTest, MechanismsDecideWhatCanBeReached) {
  struct Case {
    const char* what;
    std::function<void(SmallLevel&)> build;
    bool reached;
  } cases[] = {
      // A far shore 12 units away: more than the fighter's reach.
      {"a gap too wide to jump", [](SmallLevel&) {}, false},
      {"a moving platform carries the fighter over the gap",
       [](SmallLevel& m) { m.Point("MovingPlatform", "Ferry", -1.5, 0.5); }, true},
      // A shelf 6.5 units up: above one jump.
      {"a shelf out of reach", [](SmallLevel& m) { m.Rect("PlatformStone", "Shelf", -10, 6.25, 4, 0.5); },
       false},
      {"a hidden platform halfway up the shelf",
       [](SmallLevel& m) {
         // The shelf's top is at 6.25 + 0.25 = 6.5 and covers x -12 to -8. The hidden platform at
         // x -13 and height 3 splits the climb into two jumps beside it.
         m.Rect("PlatformStone", "Shelf", -10, 6.25, 4, 0.5);
         m.Point("RevealPlatform", "Hidden", -13, 3.0);
       },
       true},
      {"a crate halfway up the shelf",
       [](SmallLevel& m) {
         m.Rect("PlatformStone", "Shelf", -10, 6.25, 4, 0.5);
         // The crate spans y 2 to 3.2 and ends at x -12.2, just left of the shelf, so its top
         // serves as a step at the side and not underneath.
         m.Rect("Crate", "Step", -13, 2.6, 1.6, 1.2);
       },
       true},
      {"a breakable wall is no step: it may be rubble",
       [](SmallLevel& m) {
         m.Rect("PlatformStone", "Shelf", -10, 6.25, 4, 0.5);
         m.Point("BreakableWall", "Door", -13, 0);
       },
       false},
      // A pit floor to cross on, under a strip of instant death.
      {"a pit floor bridges the gap", [](SmallLevel& m) { m.Rect("Ground", "PitFloor", 6, -3, 12, 1); },
       true},
      {"a pit floor under a death strip does not",
       [](SmallLevel& m) {
         m.Rect("Ground", "PitFloor", 6, -3, 12, 1);
         // The strip covers y -2.5 to -1.9 over the whole width of the pit floor, whose top is at
         // -2.5. No part of the floor is left to stand on.
         m.Rect("DeathPit", "Spikes", 6, -2.2, 12, 0.6);
       },
       false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallLevel m;
    // The near ground ends at x 0 and this shore begins at 12, which makes the gap of 12 units.
    m.Rect("Ground", "FarShore", 18, -1.5, 12, 3);
    m.Target("FarCoin", 18, 0.8);
    m.Target("ShelfCoin", -10, 7.3);
    m.Target("MidCoin", 4, 3.5);  // over the middle of the ferry's way, out of reach of both shores
    c.build(m);
    const std::string found = Join(Findings(m));
    // A coin is named in the findings when it can't be reached, so a missing name means success.
    // Whether MidCoin should be reached hangs on the word "moving" in the case's text; rewording a
    // case can change what is expected.
    EXPECT_EQ(found.find("MidCoin") == std::string::npos,
              std::string(c.what).find("moving") != std::string::npos)
        << found;
    const bool far = found.find("FarCoin") == std::string::npos;
    const bool shelf = found.find("ShelfCoin") == std::string::npos;
    // Each case opens at most one of the two ways, across the gap or up to the shelf, so one flag
    // serves for both.
    EXPECT_EQ(far || shelf, c.reached) << found;
  }
}

TEST_F(LevelCheckTest, SpawnPointsInOrNextToAHazardAreNamedWithTheHazard) {
  struct Case {
    const char* what;
    std::function<void(SmallLevel&)> place;
    const char* expected;  // empty: no finding
  } cases[] = {
      {"spikes a unit away", [](SmallLevel& m) { m.Point("SpikeTrap5", "Spikes", -7.5, 0); },
       "spawn point Spawn8 at (-6.0, 1.5) is in or next to Spikes (SpikeTrap5)"},
      {"spikes three units away", [](SmallLevel& m) { m.Point("SpikeTrap5", "Spikes", -3, 0); }, ""},
      {"in a cannon's range", [](SmallLevel& m) { m.Point("Cannon", "Gun", -12, 0); },
       "spawn point Spawn8 at (-6.0, 1.5) is in or next to Gun (Cannon)"},
      {"behind a cannon", [](SmallLevel& m) { m.Point("Cannon", "Gun", -4, 0); }, ""},
      {"under a rock chute", [](SmallLevel& m) { m.Point("RockChute", "Chute", -6.5, 9); },
       "is in or next to Chute (RockChute)"},
      {"over a death strip", [](SmallLevel& m) { m.Rect("DeathPit", "Pit", -6, 0.3, 3, 0.6); },
       "is in or next to Pit (DeathPit)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallLevel m;
    // Stands at x -6, four units right of the last base spawn point at -10, so a hazard can be put
    // near it alone.
    m.Spawn("Spawn8", -6, 1.5);
    c.place(m);
    const std::string found = Join(Findings(m));
    if (*c.expected == 0) {
      EXPECT_EQ(found, "");
    } else {
      // Only the beginning and one expected text are checked, not the whole output. The gun at x
      // -12 stands among the base spawn points, so others may be named along with Spawn8.
      EXPECT_EQ(found.rfind("Small.tmj: spawn point ", 0), 0u) << found;
      EXPECT_NE(found.find(c.expected), std::string::npos) << found;
    }
  }
}

TEST_F(LevelCheckTest, ThingsBuriedInASolidOrStandingOnNothingAreNamed) {
  struct Case {
    const char* what;
    std::function<void(SmallLevel&)> place;
    const char* expected;  // empty: no finding
  } cases[] = {
      {"spikes on the ground", [](SmallLevel& m) { m.Point("SpikeTrap1", "Spikes", -3, 0); }, ""},
      {"spikes under a block",
       [](SmallLevel& m) {
         // The block fills y 0 to 4 over x -5 to -1, around spikes placed at ground height. The
         // finding gives y 0.3, a little above the marker itself.
         m.Rect("Wall", "Block", -3, 2, 4, 4);
         m.Point("SpikeTrap1", "Spikes", -3, 0);
       },
       "Spikes (SpikeTrap1) at (-3.0, 0.3) is buried in a solid"},
      {"a cannon in the air", [](SmallLevel& m) { m.Point("Cannon", "Gun", 10, 4); },
       "Gun (Cannon) at (10.0, 4.0) floats: it stands on no surface"},
      {"a crystal on a platform",
       [](SmallLevel& m) {
         // The top is at 2.75 + 0.25 = 3, exactly the height of the crystal, so it counts as
         // standing on the shelf.
         m.Rect("PlatformStone", "Shelf", 8, 2.75, 4, 0.5);
         m.Point("Crystal", "Gem", 8, 3);
       },
       ""},
      {"a coin inside a crate",
       [](SmallLevel& m) {
         // The crate fills y 0 to 1.2 and the coin at 0.8 lies within it.
         m.Rect("Crate", "Box", -3, 0.6, 1.6, 1.2);
         m.Target("Coin", -3, 0.8);
       },
       "Coin at (-3.0, 0.8) is inside a solid"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallLevel m;
    c.place(m);
    const std::string found = Join(Findings(m));
    if (*c.expected == 0)
      EXPECT_EQ(found, "");
    else
      EXPECT_NE(found.find(c.expected), std::string::npos) << found;
  }
}

TEST_F(LevelCheckTest, PointsInsideSolidsTooFewSpawnsAndAMapTheLoaderRefusesAreFindings) {
  SmallLevel m;
  // The ground reaches from y -3 to 0, so this point is one unit deep in it.
  m.Spawn("Buried", -10, -1);
  std::string found = Join(Findings(m));
  EXPECT_NE(found.find("spawn point Buried at (-10.0, -1.0) is inside a solid"), std::string::npos) << found;

  json bad = SmallLevel().Map();
  // Layer 0 holds the plain objects, and the first of them is the ground that the SmallLevel
  // constructor adds. Its unknown type must come back as a finding and not end the check with an
  // exception.
  bad["layers"][0]["objects"][0]["type"] = "Grund";
  found = Join(CheckLevelLayout(*engine, "Level2", "Small.tmj", bad, {3.4, 6.5}).findings);
  EXPECT_NE(found.find("unknown type 'Grund'"), std::string::npos) << found;

  bad = SmallLevel().Map();
  // Dropping the first of the seven spawn points leaves six, one too few for a level. The altered
  // JSON is passed straight to the check, since Findings takes only a SmallLevel.
  for (auto& l : bad["layers"])
    if (l["name"] == "SpawnPoints") l["objects"].erase(0);
  found = Join(CheckLevelLayout(*engine, "Level2", "Small.tmj", bad, {3.4, 6.5}).findings);
  EXPECT_NE(found.find("SpawnPoints holds 6 points, a level needs 7"), std::string::npos) << found;
}

}  // namespace
}  // namespace bv::test
