/*
 * Acts as a push service inside one process: the user id and tags live in the preference store,
 * and state changes and notifications become callbacks posted to the engine. Init stores the
 * handlers on each call but grants permission and subscribes only once. Receive and Open queue a
 * task that looks up its handler when it runs. The recording variant notes four kinds of call as
 * text before passing them on.
 */
#include "platform/services/push.h"

#include <random>
#include "platform/core/json_text.h"

namespace bv {
namespace {

constexpr const char* kTagsKey = "pushTags";
constexpr const char* kUserIdKey = "pushUserId";

// Not from the engine's random numbers: those are the game's and stay reproducible.
std::string NewUserId() {
  std::random_device rd;
  std::uniform_int_distribution<int> hex(0, 15);
  std::string id = "local-";
  // Each round adds one hex digit, so an id is "local-" plus 32 digits, 38 characters in all.
  for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[hex(rd)];
  return id;
}

}  // namespace

const char* ToString(PushPermission p) {
  switch (p) {
    case PushPermission::NotDetermined:
      return "NotDetermined";
    case PushPermission::Denied:
      return "Denied";
    case PushPermission::Authorized:
      return "Authorized";
  }
  // Reached only by a value outside the enumerators, for instance one cast from an integer.
  return "NotDetermined";
}

const char* ToString(PushInFocus d) {
  switch (d) {
    case PushInFocus::None:
      return "None";
    case PushInFocus::InAppAlert:
      return "InAppAlert";
    case PushInFocus::Notification:
      return "Notification";
  }
  return "None";
}

std::string PushSubscriptionChange::ToString() const {
  auto one = [](const PushSubscription& s) {
    return "{userId: " + (s.userId.empty() ? std::string("none") : s.userId) +
           ", subscribed: " + (s.subscribed ? "true" : "false") + "}";
  };
  return "from " + one(from) + " to " + one(to);
}

void LocalPush::SetLogLevel(PushLogLevel log, PushLogLevel) { logLevel_ = log; }

void LocalPush::Init(const std::string& appId, PushReceivedHandler received, PushOpenedHandler opened) {
  // The handlers are replaced before the guard below, so a second Init swaps them without a new
  // id, a new grant or another round of observer calls.
  received_ = std::move(received);
  opened_ = std::move(opened);
  if (initialised_) return;
  initialised_ = true;
  Prefs& prefs = engine_.prefs();
  std::string userId = prefs.GetString(kUserIdKey);
  if (userId.empty()) {
    userId = NewUserId();
    prefs.SetString(kUserIdKey, userId);
  }
  if (logLevel_ >= PushLogLevel::Info) LogInfo("push: initialised (app " + appId + ")");
  // Both changes are built before state_ is overwritten, since their "from" half is the old state.
  // On a first Init the permission goes from NotDetermined to Authorized. GetState already gives
  // the new values while the observers are still waiting.
  PushPermissionChange perm{state_.permission, PushPermission::Authorized};
  PushSubscriptionChange sub{state_.subscription, {userId, true}};
  state_.permission = perm.to;
  state_.subscription = sub.to;
  // Observers are usually added right after Init: they hear about it between frames.
  Later([this, perm, sub] {
    // Iterating over a copy lets an observer add another one; growing the member vector during the
    // loop would invalidate its iterators. A permission observer added inside this loop does not
    // hear this change.
    auto permObservers = permissionObservers_;
    for (auto& o : permObservers) o(perm);
    auto subObservers = subscriptionObservers_;
    for (auto& o : subObservers) o(sub);
  });
}

void LocalPush::SetInFocusDisplay(PushInFocus display) { inFocus_ = display; }

void LocalPush::Later(std::function<void()> f) {
  // The weak pointer expires with the service. Tasks capture the raw this, so running one after
  // destruction would touch freed memory; the check comes before f is called.
  std::weak_ptr<char> alive = alive_;
  engine_.Post([alive, f = std::move(f)] {
    if (!alive.expired()) f();
  });
}

void LocalPush::AddPermissionObserver(std::function<void(const PushPermissionChange&)> observer) {
  if (observer) permissionObservers_.push_back(std::move(observer));
}

void LocalPush::AddSubscriptionObserver(std::function<void(const PushSubscriptionChange&)> observer) {
  if (observer) subscriptionObservers_.push_back(std::move(observer));
}

std::map<std::string, std::string> LocalPush::Tags() const {
  std::map<std::string, std::string> out;
  std::string text = engine_.prefs().GetString(kTagsKey);
  if (text.empty()) return out;
  // Parsing without exceptions yields a discarded value for bad text, which is not an object
  // either, so one test catches both broken JSON and JSON of another kind.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    LogWarning("push: stored tags are not readable; starting without tags");
    return out;
  }
  // Entries that are not strings are left out, and they disappear from the store at the next write
  // because the whole map is written back.
  for (auto& [k, v] : j.items())
    if (v.is_string()) out[k] = v.get<std::string>();
  return out;
}

void LocalPush::WriteTags(const std::map<std::string, std::string>& tags) {
  engine_.prefs().SetString(kTagsKey, JsonText(nlohmann::json(tags)));
}

void LocalPush::SendTag(const std::string& key, const std::string& value) {
  if (key.empty()) {
    LogWarning("push: a tag needs a key");
    return;
  }
  // A tag change is a read, an edit and a rewrite of the full set. An existing key is overwritten,
  // and unreadable stored text is replaced here by a set holding just this tag.
  auto tags = Tags();
  tags[key] = value;
  WriteTags(tags);
  if (logLevel_ >= PushLogLevel::Debug) LogDebug("push: tag " + key + " = " + value);
}

void LocalPush::DeleteTag(const std::string& key) {
  auto tags = Tags();
  if (tags.erase(key) == 0) return;
  WriteTags(tags);
  if (logLevel_ >= PushLogLevel::Debug) LogDebug("push: tag " + key + " deleted");
}

void LocalPush::Receive(PushNotification n) {
  // The display option and the handler are read when the task runs, so a change made between
  // Receive and that moment still counts.
  Later([this, n = std::move(n)] {
    if (inFocus_ == PushInFocus::Notification) {
      if (notifier_ && notifier_(n))
        LogInfo("push: notification shown on the desktop");
      else
        LogInfo("push: notification: " + n.body);
    }
    // The handler gets the notification whatever the display option is. The local copy keeps the
    // function alive if it calls Init and thereby replaces received_.
    if (auto h = received_) h(n);
  });
}

void LocalPush::Open(PushOpened o) {
  Later([this, o = std::move(o)] {
    if (auto h = opened_) h(o);
  });
}

void RecordingPush::Init(const std::string& appId, PushReceivedHandler received, PushOpenedHandler opened) {
  calls.push_back("init " + appId);
  LocalPush::Init(appId, std::move(received), std::move(opened));
}

void RecordingPush::SetInFocusDisplay(PushInFocus display) {
  calls.push_back(std::string("in-focus ") + ToString(display));
  LocalPush::SetInFocusDisplay(display);
}

void RecordingPush::SendTag(const std::string& key, const std::string& value) {
  // Recorded before the base class checks anything, so a call with an empty key is listed too, as
  // "tag =value", although no tag is stored.
  calls.push_back("tag " + key + "=" + value);
  LocalPush::SendTag(key, value);
}

void RecordingPush::DeleteTag(const std::string& key) {
  calls.push_back("delete-tag " + key);
  LocalPush::DeleteTag(key);
}

}  // namespace bv
