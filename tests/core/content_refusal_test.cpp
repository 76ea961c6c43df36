// Content with numbers no world can hold, or colliders with no size, is refused with the file and
// the object named; the engine goes on.
#include <gtest/gtest.h>

#include <fstream>

#include "../support/temp_dir.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bv::test {
namespace {

TEST(ContentRefusal, OutOfRangeNumbersAndEmptyCollidersAreNamedNeverAborted) {
  const struct {
    const char* scene;
    const char* object;  // the scene's one object
    // Text that must appear in the logged errors: the file when the number cannot even be read,
    // otherwise the field at fault. 1e999 is beyond a double, 1e39 fits a double but not a float
    // (about 3.4e38), and 5e7 fits both yet is refused as a position.
    const char* message;
  } cases[] = {
      {"Overflow", R"({"name": "Rock", "position": [1e999, 0]})", "Overflow.json"},
      {"FloatInf", R"({"name": "Rock", "components": [{"type": "BoxCollider2D", "size": [1, 1e39]}]})",
       "components"},
      {"Huge", R"({"name": "Rock", "position": [0, 5e7]})", "position"},
      {"ZeroBox", R"({"name": "Rock", "components": [{"type": "BoxCollider2D", "size": [0, 1]}]})", "size"},
      {"NegativeBox", R"({"name": "Rock", "components": [{"type": "BoxCollider2D", "size": [1, -2]}]})",
       "size"},
      {"ZeroCircle", R"({"name": "Rock", "components": [{"type": "CircleCollider2D", "radius": 0}]})",
       "radius"},
      {"BadNumberField", R"({"name": "Rock", "components": [{"type": "Rigidbody2D", "mass": 1e300}]})",
       "mass"},
  };
  auto dir = FreshTempDir("content-refusal");
  std::filesystem::create_directories(dir / "scenes");
  for (auto& c : cases)
    std::ofstream(dir / "scenes" / (std::string(c.scene) + ".json"))
        << R"({"objects": [)" << c.object << "]}";
  // Starting with Fine lets each further scene bring its own leading comma, giving "Fine",
  // "Overflow" and so on as valid JSON.
  std::string list = R"("Fine")";
  for (auto& c : cases) list += std::string(R"(, ")") + c.scene + "\"";
  std::ofstream(dir / "project.json") << R"({"scenes": [)" << list << "]}";
  // The streams are temporaries that close at the end of their statement, so the content is
  // written out before the engine is built on the directory.
  std::ofstream(dir / "scenes" / "Fine.json") << R"({"objects": [{"name": "Rock", "position": [1, 2]}]})";
  EngineConfig cfg;
  cfg.contentDir = dir;
  cfg.echoLog = false;
  Engine engine(cfg);
  EngineScope scope(engine);
  InstallPhysics(engine);
  engine.log().StartCapture();
  for (auto& c : cases) {
    SCOPED_TRACE(c.scene);
    // The captured log grows across the cases. Only entries from this index on belong to this
    // scene, so an earlier error cannot satisfy its checks.
    size_t before = engine.log().Captured().size();
    engine.LoadSceneNow(c.scene);
    std::string errors;
    for (size_t i = before; i < engine.log().Captured().size(); ++i)
      if (engine.log().Captured()[i].level == LogLevel::Error)
        errors += engine.log().Captured()[i].text + "\n";
    EXPECT_NE(errors.find(c.scene), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  // The same engine has been through all the refusals, so this shows they left it able to load and
  // step a good scene.
  EXPECT_TRUE(engine.LoadSceneNow("Fine"));
  engine.Frame(1.0f / 60);
}

}  // namespace
}  // namespace bv::test
