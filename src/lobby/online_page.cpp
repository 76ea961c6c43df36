#include "lobby/online_page.h"

#include "lobby/lobby_rules.h"
#include "platform/services/services.h"

namespace bv {
std::string OnlinePageUrl(Engine& engine) {
  std::string host = Services::Of(engine).settings().web.host;
  if (!host.empty() && host.back() != '/') host += '/';
  return host + lobby::kOnlinePage;
}

Routine GetOnlinePage(Behaviour& owner) {
  HttpRequestPtr request = Services::Of(owner.engine()).http().Get(OnlinePageUrl(owner.engine()));
  // The frame's local keeps the request alive; a lambda holding a shared_ptr inside a co_await
  // is destroyed twice by this compiler.
  HttpRequest* pending = request.get();
  co_await WaitUntil{[pending] { return pending->done(); }};
}

}  // namespace bv
