// The outside services' settings: ad units and test device, push application and tag key, web
// addresses and codes, share and social links, the house advertisement and HTTP timeouts.
//
// Read from services.json in the content folder, then from services.json in the player's data
// folder when it exists; the second file overrides single values, so a private code (such as the
// leaderboard's write code) can be set per installation instead of shipping with the content.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/house_ads.h"
#include "platform/services/http.h"

namespace bv {

struct ServiceSettings {
  struct Ads {
    std::string interstitialUnitId;
    std::string bannerUnitId;
    std::string testDeviceId;
  } ads;
  struct Push {
    std::string appId;
    std::string testTagKey;
  } push;
  struct Web {
    std::string host;             // base of the online-counter page, ends with "/"
    std::string leaderboardBase;  // ends with "/"
    std::string leaderboardWriteCode;
    std::string leaderboardReadCode;
  } web;
  struct Links {
    std::string store, donate, facebook, instagram, youtube;
    std::string leaderboardPage;  // the web leaderboard's page
  } links;
  HouseAdContent houseAd;
  HttpOptions http;

  // The test devices every ad request names: the emulator and the configured device.
  std::vector<std::string> TestDevices() const;
  AdRequest MakeAdRequest() const;
};

// Applies the values present in j over s; unknown keys are ignored, a value of the wrong type is
// skipped and named in *error (the rest still applies).
void ApplyServiceSettings(ServiceSettings& s, const nlohmann::json& j, std::string* error);

// Defaults, then each file that exists, in order. Problems are logged; they never stop the game.
ServiceSettings LoadServiceSettings(const std::vector<std::filesystem::path>& files);

}  // namespace bv
