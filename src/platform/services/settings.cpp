/*
 * Builds the settings by laying JSON files over the defaults, one after another.
 * LoadServiceSettings parses each file and hands the result to ApplyServiceSettings, where a
 * Reader copies the known keys that are present with a fitting type and gathers complaints for the
 * log. A key absent from a file keeps the value it had before, which is how a later file can
 * change a single entry.
 */
#include "platform/services/settings.h"

#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace bv {
namespace {

class Reader {
 public:
  // Root is held by reference and must outlive the reader. With a null error, mismatches are
  // skipped silently.
  Reader(const nlohmann::json& root, std::string* error) : root_(root), error_(error) {}

  template <class T>
  void Get(const char* section, const char* key, T& out) {
    const nlohmann::json* node = &root_;
    if (section) {
      auto it = root_.find(section);
      if (it == root_.end()) return;
      if (!it->is_object()) {
        Bad(section);
        return;
      }
      node = &*it;
    }
    auto it = node->find(key);
    if (it == node->end()) return;
    // The type is tested first because get would throw on a mismatch. An int takes whole numbers
    // only, so 2.5 is refused, while a floating-point target also accepts 3.
    bool ok;
    if constexpr (std::is_same_v<T, std::string>)
      ok = it->is_string();
    else if constexpr (std::is_same_v<T, int>)
      ok = it->is_number_integer();
    else
      ok = it->is_number();
    if (!ok) {
      // Gives names such as "http.readTimeout", so the log points to the exact entry.
      Bad(std::string(section ? section : "") + "." + key);
      return;
    }
    out = it->get<T>();
  }

 private:
  void Bad(const std::string& what) {
    if (!error_) return;
    if (!error_->empty()) *error_ += ", ";
    *error_ += what + " has the wrong type";
  }
  const nlohmann::json& root_;
  std::string* error_;
};

}  // namespace

std::vector<std::string> ServiceSettings::TestDevices() const {
  // The simulator comes first and is always present, so the list is never empty.
  std::vector<std::string> out{kAdSimulator};
  if (!ads.testDeviceId.empty()) out.push_back(ads.testDeviceId);
  return out;
}

AdRequest ServiceSettings::MakeAdRequest() const {
  AdRequest r;
  for (auto& d : TestDevices()) r.AddTestDevice(d);
  return r;
}

void ApplyServiceSettings(ServiceSettings& s, const nlohmann::json& j, std::string* error) {
  if (!j.is_object()) {
    if (error) *error = "not a JSON object";
    return;
  }
  Reader r(j, error);
  r.Get("ads", "interstitialUnitId", s.ads.interstitialUnitId);
  r.Get("ads", "bannerUnitId", s.ads.bannerUnitId);
  r.Get("ads", "testDeviceId", s.ads.testDeviceId);
  r.Get("push", "appId", s.push.appId);
  r.Get("push", "testTagKey", s.push.testTagKey);
  r.Get("web", "host", s.web.host);
  r.Get("web", "leaderboardBase", s.web.leaderboardBase);
  r.Get("web", "leaderboardWriteCode", s.web.leaderboardWriteCode);
  r.Get("web", "leaderboardReadCode", s.web.leaderboardReadCode);
  r.Get("links", "store", s.links.store);
  r.Get("links", "donate", s.links.donate);
  r.Get("links", "facebook", s.links.facebook);
  r.Get("links", "instagram", s.links.instagram);
  r.Get("links", "youtube", s.links.youtube);
  r.Get("links", "leaderboardPage", s.links.leaderboardPage);
  r.Get("houseAd", "title", s.houseAd.title);
  r.Get("houseAd", "text", s.houseAd.text);
  r.Get("houseAd", "bannerText", s.houseAd.bannerText);
  r.Get("houseAd", "closeDelay", s.houseAd.closeDelay);
  r.Get("http", "connectTimeout", s.http.connectTimeout);
  r.Get("http", "readTimeout", s.http.readTimeout);
  // Runs after all values are read, so a negative delay from the file, say -5, becomes 0.
  s.houseAd.closeDelay = std::max(0.0f, s.houseAd.closeDelay);
}

ServiceSettings LoadServiceSettings(const std::vector<std::filesystem::path>& files) {
  ServiceSettings s;
  for (auto& f : files) {
    std::error_code ec;
    // The error_code overload reports trouble without throwing; a missing file, a folder or an
    // empty path is passed over without a log entry.
    if (f.empty() || !std::filesystem::is_regular_file(f, ec)) continue;
    std::ifstream in(f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    // Covers broken text and an empty file. Valid JSON that is not an object gets past this and is
    // reported through error below.
    if (j.is_discarded()) {
      LogError("services: " + f.string() + " is not valid JSON; its settings are ignored");
      continue;
    }
    // A fresh string per file keeps one file's complaints out of the next one's warning.
    std::string error;
    ApplyServiceSettings(s, j, &error);
    if (!error.empty()) LogWarning("services: " + f.string() + ": " + error);
  }
  return s;
}

}  // namespace bv
