// Objects, their transforms and the behaviours attached to them.
//
// An object has a name, a tag, a layer, an active flag, an ordered list of children through its
// transform, and behaviours. The engine owns every object; game code holds Ref<> handles.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace bv {

// Asks the CPU for the cache lines of [p, p + bytes) ahead of use. Walks over many heap objects call
// it a few items ahead, so their misses overlap; it never faults, whatever lies there.
inline void PrefetchBytes(const void* p, int bytes) {
  auto at = reinterpret_cast<uintptr_t>(p);
  for (int off = 0; off < bytes; off += 64) __builtin_prefetch(reinterpret_cast<const void*>(at + off));
}

class Engine;
class GameObject;
class Behaviour;
class Collider2D;
struct Collision2D;

// An object's tag: reads as a string; setting it keeps the engine's tag index current.
class TagName {
 public:
  explicit TagName(GameObject& owner) : owner_(owner), value_("Untagged") {}
  TagName(const TagName&) = delete;
  TagName& operator=(const TagName& o) { return *this = o.value_; }
  TagName& operator=(std::string v);
  TagName& operator=(const char* v) { return *this = std::string(v); }
  TagName& operator=(std::string_view v) { return *this = std::string(v); }
  operator const std::string&() const { return value_; }
  operator std::string_view() const { return value_; }
  const std::string& str() const { return value_; }
  // The reading side of std::string, so code written against a plain string keeps working.
  bool empty() const { return value_.empty(); }
  size_t size() const { return value_.size(); }
  const char* c_str() const { return value_.c_str(); }
  auto begin() const { return value_.begin(); }
  auto end() const { return value_.end(); }
  template <class... A>
  auto find(A&&... a) const {
    return value_.find(std::forward<A>(a)...);
  }
  template <class... A>
  auto rfind(A&&... a) const {
    return value_.rfind(std::forward<A>(a)...);
  }
  template <class... A>
  auto compare(A&&... a) const {
    return value_.compare(std::forward<A>(a)...);
  }
  template <class... A>
  auto substr(A&&... a) const {
    return value_.substr(std::forward<A>(a)...);
  }
  template <class A>
  bool starts_with(A&& a) const {
    return value_.starts_with(std::forward<A>(a));
  }
  template <class A>
  bool ends_with(A&& a) const {
    return value_.ends_with(std::forward<A>(a));
  }
  friend bool operator==(const TagName& a, std::string_view b) { return a.value_ == b; }
  friend bool operator==(const TagName& a, const char* b) { return a.value_ == b; }
  friend bool operator==(const TagName& a, const std::string& b) { return a.value_ == b; }
  friend std::ostream& operator<<(std::ostream& os, const TagName& t) { return os << t.value_; }

 private:
  GameObject& owner_;
  std::string value_;
};

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }
  const Lifetime& lifetime() const;

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  float localRotation() const { return localRotation_; }  // degrees about z
  void SetLocalRotation(float degrees);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);

  Vec3 position() const;  // world
  void SetPosition(Vec3 world);
  float rotation() const;  // world, degrees about z
  void SetRotation(float degrees);
  Vec3 lossyScale() const;

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec2 right() const;  // world +x axis of this transform
  Vec2 up() const;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  Transform& root();
  // Finds a descendant by a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;

 private:
  friend class Engine;
  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
};

class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  TagName tag{*this};
  int layer = 0;

  Engine& engine() const { return engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  const Lifetime& lifetime() const { return lifetime_; }
  uint64_t id() const { return id_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool destroyed() const { return destroyPending_; }
  // The engine's hierarchy version when this object or anything under it last changed (a child
  // added, removed or reordered, a behaviour added or removed): lookups into the children cached
  // by it hold while it does.
  uint64_t treeVersion() const { return treeVersion_; }
  // Committed to the engine and woken (not a copy still being built).
  bool live() const { return inScene_ && awake_; }

  template <class T>
  T* GetComponent() const {
    return static_cast<T*>(Find<T>().first);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&](T* t) { out.push_back(t); });
    return out;
  }
  // Calls f with each behaviour that is a T, in order, without building a list (walks each frame);
  // f adds or removes no behaviour of this object.
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    const Lookup l = Find<T>();  // a copy: f may look up other types
    if (l.count == 1) return f(static_cast<T*>(l.first));
    for (uint32_t i = l.begin, end = l.begin + l.count; i < end; ++i) f(static_cast<T*>(lookupItems_[i]));
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  Behaviour* GetComponentByName(std::string_view typeName) const;

  // Adds a behaviour; it wakes at once when the object is active.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto b = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *b;
    Attach(std::move(b));
    return ref;
  }
  Behaviour& Attach(std::unique_ptr<Behaviour> b, bool wake = true);
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

  // Asks the CPU ahead of use for what a walk over many objects reads (transform, flags, lookups):
  // objects lie all over the heap, and misses asked for together overlap.
  void Prefetch() const { Prefetch(transform_); }
  // The same for the object of a transform, without waiting for the transform first.
  static void Prefetch(const Transform& t) { PrefetchBytes(&t, kPrefetchSpan); }

  // The path of names from the root, for dumps and logs.
  std::string Path() const;

 private:
  friend class Engine;
  friend class Transform;
  friend class TagName;
  friend class ObjectBuilder;
  void RefreshActive(bool parentActive);
  // What a lookup by type found, kept until the behaviours change: the casts are made once.
  struct Lookup {
    const void* type;
    void* first;            // the first match as a T*, or null
    uint32_t begin, count;  // all matches, in lookupItems_
  };
  using Cast = void* (*)(Behaviour*);
  template <class T>
  static const void* TypeKey() {
    static const char key = 0;
    return &key;
  }
  template <class T>
  const Lookup& Find() const {
    const void* key = TypeKey<T>();
    for (uint32_t i = 0; i < nearCount_; ++i)
      if (nearLookups_[i].type == key) return nearLookups_[i];
    for (const Lookup& l : farLookups_)
      if (l.type == key) return l;
    return AddLookup(key, [](Behaviour* b) -> void* { return dynamic_cast<T*>(b); });
  }
  const Lookup& AddLookup(const void* key, Cast cast) const;
  void ForgetLookups() {
    nearCount_ = 0;
    farLookups_.clear();
    lookupItems_.clear();
  }

  Engine& engine_;
  Transform transform_;
  Lifetime lifetime_;
  uint64_t id_;
  uint64_t treeVersion_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool awake_ = false;       // wake-up ran (first time active)
  bool keepOnLoad_ = false;  // survives scene loads
  bool destroyPending_ = false;
  bool inScene_ = false;  // committed to the engine (not a staged copy)
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
  // The first few types looked up live in the object itself: a lookup each frame touches no other memory.
  static constexpr uint32_t kNearLookups = 4;
  static constexpr int kPrefetchSpan = 320;  // from the transform past the near lookups
  mutable uint32_t nearCount_ = 0;
  mutable Lookup nearLookups_[kNearLookups];
  mutable std::vector<Lookup> farLookups_;
  mutable std::vector<void*> lookupItems_;
};

// The base of every component. Override the hooks you need; the engine calls them in the order
// documented in engine.h.
class Behaviour {
 public:
  virtual ~Behaviour();
  Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  virtual const char* TypeName() const = 0;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  Engine& engine() const { return owner_->engine(); }
  const Lifetime& lifetime() const { return lifetime_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }
  bool started() const { return started_; }
  bool destroyPending() const { return destroyPending_; }

  template <class T>
  T* GetComponent() const {
    return owner_->GetComponent<T>();
  }

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // A behaviour that keeps these empty is passed by the frame loops after their first call.
  enum Hook : uint8_t { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kOnGUI = 8 };
  virtual void Update() { noHooks_ |= kUpdate; }
  virtual void FixedUpdate() { noHooks_ |= kFixedUpdate; }
  virtual void LateUpdate() { noHooks_ |= kLateUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnGUI() { noHooks_ |= kOnGUI; }
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter2D(const Collision2D& /*c*/) {}
  virtual void OnCollisionExit2D(const Collision2D& /*c*/) {}

  // Timed routines. A routine runs at once up to its first wait; all end when the object is
  // destroyed or deactivated.
  RoutineHandle StartRoutine(Routine routine, std::string name = {});
  // Starts a routine registered under this name by the behaviour's type (see Fields::Routine).
  RoutineHandle StartRoutine(std::string_view name);
  void StopRoutine(std::string_view name);
  void StopRoutine(RoutineHandle h);
  void StopAllRoutines();
  size_t RoutineCount() const;

  // Opt-in fields for the headless dump.
  virtual void Dump(struct DumpWriter& /*out*/) const {}

 private:
  friend class Engine;
  friend class GameObject;
  friend class ObjectBuilder;
  GameObject* owner_ = nullptr;
  Lifetime lifetime_;
  bool enabled_ = true;
  bool started_ = false;
  uint8_t noHooks_ = 0;    // Hook bits
  uint64_t seq_ = 0;       // place among the engine's woken behaviours, from 1
  void RoutinesStopped();  // tells the engine there may be stopped routines to clear
  bool enabledCalled_ = false;
  bool destroyPending_ = false;
  std::vector<RoutineSlot> routines_;
};

// Declares the type name that data files use for this behaviour.
#define BV_BEHAVIOUR(Name)                                    \
 public:                                                      \
  static constexpr const char* kTypeName = #Name;             \
  const char* TypeName() const override { return kTypeName; } \
                                                              \
 private:

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* c : transform_.children())
    if (auto* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (auto* c : transform_.children())
    for (auto* t : c->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace bv
