// The engine instance: objects, scenes, time, random numbers, input, preferences, log and the
// systems (physics, rendering, audio, network) plugged into its frame.
//
// Order within one frame (Engine::Frame):
//   1. (input set since the last frame counts as this frame's: went down / went up)
//   2. systems' BeginFrame (network events, remote calls and stream reads are delivered here)
//   3. Start for behaviours that have not started
//   4. zero or more physics steps of 0.02 s of game time, each: FixedUpdate of every behaviour,
//      systems' FixedStep (the physics world steps and delivers trigger and collision events)
//   5. Start for behaviours created since 3, then Update of every behaviour
//   6. routines resume (waits of seconds, frames and conditions)
//   7. LateUpdate of every behaviour
//   8. systems' LateFrame (animation, camera follow, drawing, the OnGUI pass)
//   9. delayed and end-of-frame destruction, then a requested scene load
// Only behaviours that are enabled and on objects active in the hierarchy get per-frame calls.
//
// "Process-wide" state of the game lives in Engine::Statics<T>() of the running engine, reached
// through Engine::Current(), so one process can run several engines (clients) side by side.
#pragma once

#include <cassert>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/content.h"
#include "platform/core/fields.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"

namespace bv {

struct Time {
  double time = 0;  // scaled game time since start, seconds
  double unscaledTime = 0;
  float deltaTime = 0;  // scaled time of this frame (fixedDeltaTime inside FixedUpdate)
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  uint64_t frameCount = 0;
  bool inFixedStep = false;
};

// A part of the platform that takes a share of every frame (physics, drawing, audio, network).
// A small number for each type, the same in every engine of the process: where an engine keeps its
// entries for that type (hashing type names on every lookup showed in the frame's profile).
size_t NextTypeSlot();
template <class T>
size_t TypeSlot() {
  static const size_t id = NextTypeSlot();
  return id;
}

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}
  virtual void FixedStep(float /*dt*/) {}
  virtual void LateFrame() {}
  virtual void OnObjectDestroyed(GameObject& /*go*/) {}
  virtual void OnSceneLoaded() {}
};

struct EngineConfig {
  std::filesystem::path contentDir;  // scenes/, templates/, project.json
  std::filesystem::path dataDir;     // the player's persistent data path
  uint32_t seed = 0;                 // 0: seeded from the clock
  bool echoLog = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine whose frame or calls run on this thread right now.
  static Engine& Current();
  static Engine* TryCurrent();

  // ---- services ----
  Log& log() { return log_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Prefs& prefs() { return *prefs_; }
  Registry& registry() { return registry_; }
  Content& content() { return *content_; }
  Time& time() { return time_; }
  const std::filesystem::path& persistentDataPath() const { return config_.dataDir; }

  template <class S>
  S& AddSystem(std::unique_ptr<S> s) {
    S& ref = *s;
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class S>
  S* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<S*>(s.get())) return t;
    return nullptr;
  }

  // Per-engine storage for what the game treats as static fields.
  template <class T>
  T& Statics() {
    size_t id = TypeSlot<T>();
    if (id >= statics_.size()) statics_.resize(id + 1);
    auto& slot = statics_[id];
    if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }

  // ---- objects ----
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Copies a template (or named resource); logs an error and returns null when the name is unknown
  // or the template is malformed.
  GameObject* Instantiate(std::string_view templateName, Vec3 position = {}, float rotation = 0,
                          Transform* parent = nullptr);
  GameObject* Instantiate(const TemplateRef& t, Vec3 position = {}, float rotation = 0,
                          Transform* parent = nullptr) {
    return Instantiate(std::string_view(t.name), position, rotation, parent);
  }
  // Destroys at the end of this frame, or after a delay of scaled game time.
  void Destroy(GameObject* go, float delay = 0);
  void Destroy(Behaviour* b);
  void DestroyImmediate(GameObject* go);
  void DontDestroyOnLoad(GameObject* go);

  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // Finds an active root-level object by name, or a path "Root/Child".
  GameObject* Find(std::string_view path) const;
  template <class T>
  T* FindObjectOfType() const {
    for (const TypedBehaviour& e : TypeIndex<T>())
      if (Findable(*e.go)) return static_cast<T*>(e.as);
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    FindObjectsOfType(out);
    return out;
  }
  // The same into the caller's list, whose storage a lookup each frame can keep.
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out) const {
    out.clear();
    const std::vector<TypedBehaviour>& items = TypeIndex<T>();
    constexpr size_t kAhead = 8;
    for (size_t i = 0, n = items.size(); i < n; ++i) {
      if (i + kAhead < n) {
        items[i + kAhead].go->Prefetch();
        // What the caller reads first of what it finds.
        PrefetchBytes(items[i + kAhead].b, 128);
      }
      if (Findable(*items[i].go)) out.push_back(static_cast<T*>(items[i].as));
    }
  }
  // Every behaviour of a committed object that is a T, in the order a walk over all objects would
  // meet them (objects by creation, then their components); built at the first query of T and kept
  // current as objects and components come and go, so lookups by type never walk the scene.
  struct TypedBehaviour {
    Behaviour* b;
    void* as;        // b as a T*
    GameObject* go;  // b's object, which a lookup reads first
  };
  template <class T>
  const std::vector<TypedBehaviour>& TypeIndex() const {
    size_t id = TypeSlot<T>();
    if (id >= typeIndex_.size()) typeIndex_.resize(id + 1);
    TypeList& list = typeIndex_[id];
    if (!list.cast) {
      list.cast = [](Behaviour* b) -> void* { return dynamic_cast<T*>(b); };
      BuildTypeIndex(list);
    }
    return list.items;
  }
  // How many times a lookup walked every object (tools and start-up only; a frame should not).
  uint64_t sceneWalks() const { return sceneWalks_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> RootObjects() const;

  // Calls an argument-less operation by name on every behaviour of the object that has it.
  // Returns false (and changes nothing) when none has it.
  bool SendMessage(GameObject& target, std::string_view method);
  bool CallMethod(Behaviour& target, std::string_view method);

  // ---- scenes ----
  // The load happens at the end of the frame; an unknown name is refused with a logged error.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Loads at once (tools, tests, start-up). Returns false and keeps the open scene on an error.
  bool LoadSceneNow(std::string_view name);
  const std::string& sceneName() const { return sceneName_; }
  int sceneBuildIndex() const;
  uint64_t sceneLoadCount() const { return sceneLoads_; }
  // True while the open scene is being torn down (a scene load or the engine's end), so OnDestroy
  // hooks can skip leaving effects behind.
  bool sceneUnloading() const { return unloading_; }
  // Grows whenever an object is parented, created, destroyed or given a behaviour, so systems can
  // cache what they found by walking the hierarchy.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  void TouchHierarchy() {
    ++hierarchyVersion_;
    ++activityVersion_;
  }
  // TouchHierarchy, for a change at this object: it and its ancestors take the new version.
  void TouchTree(GameObject* go);
  // Grows with the hierarchy and whenever an object is activated, deactivated or marked for
  // destruction, or a behaviour enabled or disabled: what a lookup by type finds stands while it does.
  uint64_t activityVersion() const { return activityVersion_; }
  void TouchActivity() { ++activityVersion_; }

  // ---- frame ----
  // Runs one frame of dt seconds of unscaled time.
  void Frame(float dt);
  // Calls f for every started, enabled behaviour on an active object.
  template <class F>
  void ForEachActiveBehaviour(F&& f) {
    ForEachHook(Behaviour::Hook{}, f);  // no hook: only the sleeping are passed by
  }
  // The same for one frame hook, passing those known to leave it empty.
  template <class F>
  void ForEachHook(Behaviour::Hook hook, F&& f) {
    // The skips are read from a dense copy, so behaviours without the hook or asleep are not
    // touched; those to call are asked for a few ahead, their misses overlapping.
    constexpr size_t kAhead = 4;
    const uint8_t pass = hook | kAsleep;
    for (size_t i = 0; i < behaviours_.size(); ++i) {
      if (i + kAhead < behaviours_.size() && !(hookSkips_[i + kAhead] & pass))
        PrefetchBytes(behaviours_[i + kAhead], 64);
      uint8_t skips = hookSkips_[i];
      if (skips & pass) continue;
      Behaviour* b = behaviours_[i];
      if (b->noHooks_ & hook) {
        hookSkips_[i] = skips | b->noHooks_;
        continue;
      }
      // Not asleep: enabled on an active object.
      assert(b->isActiveAndEnabled());
      if (b->started() && !b->destroyPending()) f(*b);
    }
  }
  void Quit();  // OnApplicationQuit everywhere, then quitRequested() is true
  bool quitRequested() const { return quit_; }
  // Runs a function on the main thread between frames (safe to call from any thread).
  void Post(std::function<void()> fn);

  // ---- routines (used by Behaviour) ----
  RoutineHandle StartRoutine(Behaviour& owner, Routine r, std::string name);

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class TagName;
  friend class EngineScope;
  friend class ObjectBuilder;
  GameObject& CreateStaged(std::string name, Transform* parent);
  void DiscardStaged(const std::vector<GameObject*>& created);

  void CommitNew(const std::vector<GameObject*>& created);
  void Wake(GameObject& go);
  void OnActivated(GameObject& go);
  void OnDeactivated(GameObject& go);
  void RunStarts();
  void RunRoutines();
  bool StepRoutine(Routine::Handle h);
  void FlushDestroyed();
  void DestroyTree(GameObject& go, bool runHooks);
  void PurgeDead();
  // Drops from the marked what died another way (with a parent, with the scene, a discarded build),
  // before its memory goes.
  void ForgetDeadPending();
  bool BuildScene(std::string_view name, std::vector<GameObject*>& created);
  void RunPosted();

  struct TypeList {
    void* (*cast)(Behaviour*) = nullptr;
    std::vector<TypedBehaviour> items;
  };
  static bool Findable(const GameObject& go) {
    return go.inScene_ && !go.destroyPending_ && go.activeInHierarchy_;
  }
  void BuildTypeIndex(TypeList& list) const;
  void IndexBehaviour(Behaviour& b);
  void OnTagChanged(GameObject& go, const std::string& from);
  void UnindexDead();
  void AddWoken(Behaviour& b);
  // Keeps the kAsleep bit of a woken behaviour true to it (disabled, or on an inactive object).
  void RefreshAsleep(const Behaviour& b);
  static constexpr uint8_t kAsleep = 0x80;

  EngineConfig config_;
  Log log_;
  Random random_;
  Input input_;
  std::unique_ptr<Prefs> prefs_;
  Registry registry_;
  std::unique_ptr<Content> content_;
  Time time_;
  double fixedAccumulator_ = 0;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  // Both by TypeSlot; a deque keeps earlier entries in place as it grows.
  std::deque<std::shared_ptr<void>> statics_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  mutable std::deque<TypeList> typeIndex_;
  // Committed objects by tag, in creation order.
  std::map<std::string, std::vector<GameObject*>, std::less<>> tagIndex_;
  mutable uint64_t sceneWalks_ = 0;
  std::vector<Behaviour*> behaviours_;  // every woken behaviour, in creation order
  // Of each: the hooks it was seen to leave empty and kAsleep, and its seq_ to find it by.
  std::vector<uint8_t> hookSkips_;
  std::vector<uint64_t> seqs_;
  uint64_t nextBehaviourSeq_ = 1;
  // Woken behaviours that may hold routines, in the order of behaviours_.
  std::map<uint64_t, Behaviour*> routined_;
  // Whose lifetime ended since the last purge, so that it need not look at everything else.
  std::vector<const void*> deadObjects_, deadBehaviours_;
  std::vector<Behaviour*> toStart_;
  struct DelayedDestroy {
    Ref<GameObject> go;
    double at;
  };
  std::vector<DelayedDestroy> delayed_;
  bool anyDestroyPending_ = false;
  // Marked by Destroy and not yet flushed: objects by id, behaviours by their object's id and place
  // on it (the order a walk over every object meets them), and objects that lost one alone.
  std::map<uint64_t, GameObject*> pendingObjects_;
  std::map<std::pair<uint64_t, size_t>, Behaviour*> pendingBehaviours_;
  std::vector<GameObject*> lonelyOwners_;
  bool routinesStopped_ = false;  // some behaviour may hold stopped routines
  uint64_t nextObjectId_ = 1;
  uint64_t nextRoutineId_ = 1;

  std::string sceneName_;
  std::optional<std::string> pendingScene_;
  uint64_t sceneLoads_ = 0;
  uint64_t hierarchyVersion_ = 0;
  uint64_t activityVersion_ = 0;
  bool quit_ = false;
  bool unloading_ = false;

  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
};

// Makes an engine the current one on this thread for the scope's lifetime.
class EngineScope {
 public:
  explicit EngineScope(Engine& e);
  ~EngineScope();
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

 private:
  Engine* previous_;
};

}  // namespace bv
