// Timed routines as C++20 coroutines.
//
//   Routine Flash() {
//     renderer->SetVisible(false);
//     co_await WaitForSeconds{0.2f};   // scaled game time
//     renderer->SetVisible(true);
//     co_await NextFrame{};
//     co_await WaitUntil{[&] { return grounded; }};
//     co_await OtherRoutine();          // runs the nested routine to its end
//   }
//   StartRoutine(Flash(), "Flash");
//
// A routine belongs to the behaviour that started it and resumes after that frame's Update.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <string>
#include <utility>

namespace bv {

struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct NextFrame {};
namespace detail {
// GCC 12 destroys the temporaries of a co_await expression twice, so a temporary condition that
// owns something (a lambda capturing a shared_ptr, say) would release it twice. The awaitables
// below therefore carry only a number; the condition waits in a per-thread table until the
// routine's promise takes it, and a temporary condition must be trivially destructible:
//   co_await WaitUntil{[this] { return ready; }};        // fine
//   auto done = [req] { return req->done(); };
//   co_await WaitUntil{done};                            // fine: a named condition
uint64_t PutCondition(std::function<bool()> f);
std::function<bool()> TakeCondition(uint64_t id);
template <class F>
std::function<bool()> CheckedCondition(F&& f) {
  static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>,
                "a temporary wait condition must not own anything: name it first (see routine.h)");
  return std::function<bool()>(std::forward<F>(f));
}
}  // namespace detail

struct WaitUntil {
  template <class F>
  WaitUntil(F&& f) : id(detail::PutCondition(detail::CheckedCondition(std::forward<F>(f)))) {}  // NOLINT
  uint64_t id;
};
struct WaitWhile {
  template <class F>
  WaitWhile(F&& f) : id(detail::PutCondition(detail::CheckedCondition(std::forward<F>(f)))) {}  // NOLINT
  uint64_t id;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class Wait { None, Seconds, Realtime, Frame, Until, While, Child };

  struct promise_type {
    Wait wait = Wait::None;
    bool armed = false;  // relative wait already turned into a deadline
    double amount = 0;   // seconds (relative until armed, then absolute)
    uint64_t frame = 0;
    std::function<bool()> condition;
    Handle child{};
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(WaitForSeconds w) { return Set(Wait::Seconds, w.seconds); }
    std::suspend_always await_transform(WaitForSecondsRealtime w) { return Set(Wait::Realtime, w.seconds); }
    std::suspend_always await_transform(NextFrame) { return Set(Wait::Frame, 0); }
    std::suspend_always await_transform(WaitUntil w) {
      condition = detail::TakeCondition(w.id);
      return Set(Wait::Until, 0);
    }
    std::suspend_always await_transform(WaitWhile w) {
      condition = detail::TakeCondition(w.id);
      return Set(Wait::While, 0);
    }
    std::suspend_always await_transform(Routine&& nested) {
      child = nested.Release();
      return Set(Wait::Child, 0);
    }
    ~promise_type() {
      if (child) child.destroy();
    }

   private:
    std::suspend_always Set(Wait w, double a) {
      wait = w;
      amount = a;
      armed = false;
      return {};
    }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  Handle h_{};
};

struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

struct RoutineSlot {
  Routine::Handle handle{};
  std::string name;
  uint64_t id = 0;
  bool stopped = false;
  bool running = false;
  uint64_t lastStep = ~0ull;  // frame of the last resume; one resume per frame
};

}  // namespace bv
