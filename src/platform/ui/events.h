// Events of UI controls. Data binds argument-less operations by name:
//   "onClick": [{"target": {"ref": "Canvas/Menu"}, "method": "Continue"},
//               {"target": {"ref": "Player"}, "component": "PlayerController", "method": "Jump"}]
// Without "component" every behaviour of the target that has the operation is called. Code adds
// listeners that also receive the event's value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

struct UICall {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  static void Describe(Fields<UICall>& f) {
    f.Field("target", &UICall::target)
        .Field("component", &UICall::component)
        .Field("method", &UICall::method);
  }
  // Logs a warning when nothing on the target has the operation.
  void Invoke(Engine& e) const;
};

template <class... A>
class UIEventOf {
 public:
  std::vector<UICall> calls;
  void AddListener(std::function<void(A...)> f) { listeners_.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Engine& e, A... args) const {
    auto ls = listeners_;  // a listener may add or remove listeners
    for (auto& l : ls) l(args...);
    for (auto& c : calls) c.Invoke(e);
  }

 private:
  std::vector<std::function<void(A...)>> listeners_;
};

using UIEvent = UIEventOf<>;
using UIStringEvent = UIEventOf<const std::string&>;
using UIFloatEvent = UIEventOf<float>;

template <class... A>
struct FieldCodec<UIEventOf<A...>> {
  static bool Read(const Json& j, UIEventOf<A...>& v, LoadContext& ctx) {
    return FieldCodec<std::vector<UICall>>::Read(j, v.calls, ctx);
  }
  static Json Write(const UIEventOf<A...>& v) { return FieldCodec<std::vector<UICall>>::Write(v.calls); }
};

}  // namespace bv
