/*
 * Each bound method opens one web link taken from the service settings. The handlers differ only
 * in the member pointer they give Open, which reads the link at the time of the call.
 */
#include "frontend/openweb.h"

#include "platform/services/services.h"

namespace bv {
namespace {
// `link` selects a string field of Links, so a new button needs just a field and a one-line
// handler.
void Open(Engine& engine, std::string ServiceSettings::Links::*link) {
  Services& s = Services::Of(engine);
  s.urls().OpenUrl(s.settings().links.*link);
}
}  // namespace

void openweb::Describe(Fields<openweb>& f) {
  f.Method("openfb", &openweb::openfb)
      .Method("openig", &openweb::openig)
      .Method("openyt", &openweb::openyt)
      .Method("openleaderboard", &openweb::openleaderboard);
}

void openweb::openfb() { Open(engine(), &ServiceSettings::Links::facebook); }
void openweb::openig() { Open(engine(), &ServiceSettings::Links::instagram); }
void openweb::openyt() { Open(engine(), &ServiceSettings::Links::youtube); }
void openweb::openleaderboard() { Open(engine(), &ServiceSettings::Links::leaderboardPage); }

}  // namespace bv
