/*
 * Loads service settings from small JSON files in a temporary directory, and from the shipped
 * file, to check merging and error handling. Files apply in list order, with later values
 * replacing earlier ones, and problems are reported through the engine log that the base fixture
 * captures.
 */
#include <fstream>

#include "platform/services/settings.h"
#include "services_fixture.h"

namespace bv::test {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The process id keeps test processes that run side by side out of each other's files.
    dir = fs::temp_directory_path() / ("bv_services_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ServicesTest::TearDown();
  }
  fs::path Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(SettingsTest, ShippedFileLoadsCleanly) {
  ServiceSettings s = LoadServiceSettings({fs::path(BV_CONTENT_DIR) / "services.json"});
  for (auto& l : engine->log().Captured()) EXPECT_LT(l.level, LogLevel::Warning) << l.text;
  EXPECT_FALSE(s.ads.interstitialUnitId.empty());
  EXPECT_EQ(s.ads.testDeviceId.size(), 32u);
  EXPECT_FALSE(s.push.testTagKey.empty());
  EXPECT_EQ(s.TestDevices().front(), "SIMULATOR");
  EXPECT_FLOAT_EQ(s.houseAd.closeDelay, 2);
}

TEST_F(SettingsTest, LaterFilesOverrideSingleValues) {
  auto base = Write("a.json", R"({"ads": {"interstitialUnitId": "i", "testDeviceId": "D"},
                                  "web": {"leaderboardWriteCode": ""}})");
  auto local = Write("b.json", R"({"web": {"leaderboardWriteCode": "secret-code"}})");
  // The second file names one value, so "i" and "D" survive from the first. The absent third file
  // does not disturb the result.
  ServiceSettings s = LoadServiceSettings({base, local, dir / "missing.json"});
  EXPECT_EQ(s.ads.interstitialUnitId, "i");
  EXPECT_EQ(s.web.leaderboardWriteCode, "secret-code");
  EXPECT_EQ(s.MakeAdRequest().testDevices, (std::vector<std::string>{"SIMULATOR", "D"}));
}

TEST_F(SettingsTest, BadFilesAndValuesAreReportedAndSkipped) {
  auto broken = Write("broken.json", "{not json");
  // A wrong type costs just that entry: the number for bannerUnitId is dropped while its neighbour
  // "ok" is kept. The delay of -3 has the right type and is raised to 0.
  auto typed = Write("typed.json", R"({"ads": {"bannerUnitId": 5, "interstitialUnitId": "ok"},
                                       "push": "nope", "houseAd": {"closeDelay": -3}})");
  ServiceSettings s = LoadServiceSettings({broken, typed});
  EXPECT_TRUE(Logged("is not valid JSON"));
  EXPECT_TRUE(Logged("ads.bannerUnitId has the wrong type"));
  EXPECT_TRUE(Logged("push has the wrong type"));
  EXPECT_EQ(s.ads.interstitialUnitId, "ok");
  EXPECT_EQ(s.ads.bannerUnitId, "");
  EXPECT_FLOAT_EQ(s.houseAd.closeDelay, 0);  // never negative
}

}  // namespace
}  // namespace bv::test
