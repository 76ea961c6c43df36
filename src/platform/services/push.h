// Push notifications as the game sees them: initialisation with an application identifier and the
// received/opened handlers, the in-focus display option, permission and subscription observers,
// and tags that pick the audience. Handlers and observers run on the main thread between frames.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace bv {

enum class PushLogLevel { None, Fatal, Error, Warn, Info, Debug, Verbose };
enum class PushInFocus { None, InAppAlert, Notification };
enum class PushPermission { NotDetermined, Denied, Authorized };
const char* ToString(PushPermission p);
const char* ToString(PushInFocus d);

struct PushNotification {
  std::string title, body;
  PushInFocus displayType = PushInFocus::Notification;
  std::optional<nlohmann::json> additionalData;  // none when the sender attached nothing
};

struct PushOpened {
  PushNotification notification;
  std::string actionId;  // the pressed notification button, "" when the body was tapped
};

struct PushSubscription {
  std::string userId;
  bool subscribed = false;
};
struct PushSubscriptionChange {
  PushSubscription from, to;
  std::string ToString() const;  // a one-line description for logs
};
struct PushPermissionChange {
  PushPermission from = PushPermission::NotDetermined, to = PushPermission::NotDetermined;
};
struct PushState {
  PushPermission permission = PushPermission::NotDetermined;
  PushSubscription subscription;
};

using PushReceivedHandler = std::function<void(const PushNotification&)>;
using PushOpenedHandler = std::function<void(const PushOpened&)>;

class PushService {
 public:
  virtual ~PushService() = default;
  virtual void SetLogLevel(PushLogLevel log, PushLogLevel visualAlerts) = 0;
  virtual void Init(const std::string& appId, PushReceivedHandler received, PushOpenedHandler opened) = 0;
  virtual void SetInFocusDisplay(PushInFocus display) = 0;
  virtual void AddPermissionObserver(std::function<void(const PushPermissionChange&)> observer) = 0;
  virtual void AddSubscriptionObserver(std::function<void(const PushSubscriptionChange&)> observer) = 0;
  virtual PushState GetState() const = 0;
  virtual void SendTag(const std::string& key, const std::string& value) = 0;
  virtual void DeleteTag(const std::string& key) = 0;
  virtual std::map<std::string, std::string> Tags() const = 0;
};

// The desktop's own push service: no server. A notification received while the in-focus display is
// "notification" goes to the notifier (the desktop's notifications), or to the log without one. Tags live in
// the preference store (key "pushTags", a JSON object), the user id under "pushUserId". Init grants
// permission and subscribes, which the observers hear about; Receive and Open play a notification through the
// handlers.
class LocalPush : public PushService {
 public:
  explicit LocalPush(Engine& engine) : engine_(engine) {}

  void SetLogLevel(PushLogLevel log, PushLogLevel visualAlerts) override;
  void Init(const std::string& appId, PushReceivedHandler received, PushOpenedHandler opened) override;
  void SetInFocusDisplay(PushInFocus display) override;
  void AddPermissionObserver(std::function<void(const PushPermissionChange&)> observer) override;
  void AddSubscriptionObserver(std::function<void(const PushSubscriptionChange&)> observer) override;
  PushState GetState() const override { return state_; }
  void SendTag(const std::string& key, const std::string& value) override;
  void DeleteTag(const std::string& key) override;
  std::map<std::string, std::string> Tags() const override;

  // True when the notification reached the desktop.
  using Notifier = std::function<bool(const PushNotification&)>;
  void SetNotifier(Notifier n) { notifier_ = std::move(n); }

  void Receive(PushNotification n);
  void Open(PushOpened o);
  bool initialised() const { return initialised_; }
  PushInFocus inFocusDisplay() const { return inFocus_; }

 private:
  void WriteTags(const std::map<std::string, std::string>& tags);
  // Posts f to run between frames, unless this service is gone by then.
  void Later(std::function<void()> f);
  Engine& engine_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  bool initialised_ = false;
  PushLogLevel logLevel_ = PushLogLevel::Warn;
  PushInFocus inFocus_ = PushInFocus::InAppAlert;
  PushState state_;
  Notifier notifier_;
  PushReceivedHandler received_;
  PushOpenedHandler opened_;
  std::vector<std::function<void(const PushPermissionChange&)>> permissionObservers_;
  std::vector<std::function<void(const PushSubscriptionChange&)>> subscriptionObservers_;
};

// The local service that also keeps every call the game made: "init <appId>", "tag <key>=<value>",
// "delete-tag <key>", "in-focus <display>".
class RecordingPush : public LocalPush {
 public:
  using LocalPush::LocalPush;
  void Init(const std::string& appId, PushReceivedHandler received, PushOpenedHandler opened) override;
  void SetInFocusDisplay(PushInFocus display) override;
  void SendTag(const std::string& key, const std::string& value) override;
  void DeleteTag(const std::string& key) override;
  std::vector<std::string> calls;
};

}  // namespace bv
