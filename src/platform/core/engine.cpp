/*
 * Runs the world frame by frame: it owns the objects, calls their hooks and steps routines. New
 * objects are staged first and enter lookups only in CommitNew, which also wakes them. Destroying
 * goes the other way: Destroy marks, DestroyTree and FlushDestroyed run the hooks and end
 * lifetimes, and PurgeDead drops the pointers and frees memory. The arrays behaviours_, seqs_ and
 * hookSkips_ run in parallel and must change together.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

#include "platform/core/builder.h"

namespace bv {

// One pointer per thread, so engines on different threads do not see each other.
static thread_local Engine* tCurrent = nullptr;

// Remembers the engine that was current and puts it back at the end, so scopes can nest.
EngineScope::EngineScope(Engine& e) : previous_(tCurrent) { tCurrent = &e; }
EngineScope::~EngineScope() { tCurrent = previous_; }

Engine& Engine::Current() {
  if (!tCurrent) throw std::logic_error("no engine is running on this thread");
  return *tCurrent;
}
Engine* Engine::TryCurrent() { return tCurrent; }

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  log_.SetEcho(config_.echoLog);
  uint32_t seed = config_.seed;
  // Seed 0 asks for one from the clock; any other is used as given.
  if (seed == 0) seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  random_.Seed(seed);
  if (!config_.dataDir.empty()) RemoveStaleTempFiles(config_.dataDir);
  prefs_ = std::make_unique<Prefs>(config_.dataDir.empty() ? std::filesystem::path()
                                                           : config_.dataDir / "prefs.json");
  content_ = std::make_unique<Content>(config_.contentDir);
  EngineScope scope(*this);
  for (auto& e : content_->errors()) log_.Write(LogLevel::Error, e);
}

size_t NextTypeSlot() {
  // The atomic counter gives each caller a different slot, also when several threads ask at once.
  static std::atomic<size_t> next{0};
  return next++;
}

Engine::~Engine() {
  EngineScope scope(*this);
  unloading_ = true;
  // Starts from roots only, as DestroyTree takes the children along. It leaves objects_ itself
  // alone; PurgeDead frees the objects afterwards.
  for (auto& go : objects_)
    if (go->inScene_ && !go->destroyPending_ && !go->transform().parent()) DestroyTree(*go, true);
  PurgeDead();
  typeIndex_.clear();
  tagIndex_.clear();
  objects_.clear();
  // Systems go after the objects, because DestroyTree reports every object to them.
  systems_.clear();
  // Saved last, so that what OnDestroy hooks stored is written too.
  if (prefs_) prefs_->Save();
}

namespace {

uint64_t IdOf(GameObject* g) { return g->id(); }
uint64_t IdOf(const Engine::TypedBehaviour& e) { return e.go->id(); }

// Objects keep creation order (their ids grow); a newcomer goes after everything of its object.
template <class V, class E>
void InsertById(V& list, E item) {
  // With ids 3, 5, 9 in the list, an item of id 5 goes between 5 and 9, and one of id 12 is
  // appended without a search.
  uint64_t id = IdOf(item);
  if (list.empty() || IdOf(list.back()) <= id) {
    list.push_back(item);
    return;
  }
  auto at = std::upper_bound(list.begin(), list.end(), id,
                             [](uint64_t v, const typename V::value_type& e) { return v < IdOf(e); });
  list.insert(at, item);
}

}  // namespace

// Fills a list from nothing. Since objects_ is in creation order, the result has the id order that
// InsertById relies on. Staged objects are left out, because CommitNew indexes them later.
void Engine::BuildTypeIndex(TypeList& list) const {
  ++sceneWalks_;
  for (auto& go : objects_)
    if (go->inScene_)
      for (auto& b : go->behaviours_)
        if (void* as = list.cast(b.get())) list.items.push_back({b.get(), as, go.get()});
}

// Each list's cast decides for itself, so one behaviour can enter several lists.
void Engine::IndexBehaviour(Behaviour& b) {
  for (auto& list : typeIndex_)
    if (list.cast)
      if (void* as = list.cast(&b)) InsertById(list.items, TypedBehaviour{&b, as, &b.gameObject()});
}

// Called with the new tag already in go; from is the old one. Inserting by id keeps the oldest
// object first in FindWithTag.
void Engine::OnTagChanged(GameObject& go, const std::string& from) {
  if (auto it = tagIndex_.find(from); it != tagIndex_.end()) std::erase(it->second, &go);
  InsertById(tagIndex_[go.tag.str()], &go);
}

namespace {

// The list must be sorted, which PurgeDead sees to before it calls UnindexDead.
bool Among(const std::vector<const void*>& sorted, const void* p) {
  return std::binary_search(sorted.begin(), sorted.end(), p);
}

}  // namespace

// Behaviours whose object died are on deadBehaviours_ too (DestroyTree puts them there).
void Engine::UnindexDead() {
  for (auto& list : typeIndex_)
    std::erase_if(list.items, [&](const TypedBehaviour& e) { return Among(deadBehaviours_, e.b); });
  for (auto& [tag, list] : tagIndex_)
    std::erase_if(list, [&](GameObject* g) { return Among(deadObjects_, g); });
}

// Stamps the object and its ancestors with the new version, and leaves siblings and other trees
// with the version they had.
void Engine::TouchTree(GameObject* go) {
  TouchHierarchy();
  for (Transform* t = go ? &go->transform_ : nullptr; t; t = t->parent_)
    t->gameObject().treeVersion_ = hierarchyVersion_;
}

// Sequence numbers only grow and are appended, so seqs_ stays sorted for the search in
// RefreshAsleep. Routines started before waking could not be registered without a number, so that
// happens here.
void Engine::AddWoken(Behaviour& b) {
  b.seq_ = nextBehaviourSeq_++;
  behaviours_.push_back(&b);
  hookSkips_.push_back(b.noHooks_ | (b.isActiveAndEnabled() ? 0 : kAsleep));
  seqs_.push_back(b.seq_);
  if (!b.routines_.empty()) routined_.emplace(b.seq_, &b);
}

void Engine::RefreshAsleep(const Behaviour& b) {
  if (b.seq_ == 0) return;  // not woken yet
  auto at = std::lower_bound(seqs_.begin(), seqs_.end(), b.seq_);
  if (at == seqs_.end() || *at != b.seq_) return;
  uint8_t& skips = hookSkips_[static_cast<size_t>(at - seqs_.begin())];
  // Changes the asleep bit alone; the other bits say which hooks to skip and must survive.
  skips = b.isActiveAndEnabled() ? skips & ~kAsleep : skips | kAsleep;
}

// ---- objects ----

GameObject& Engine::CreateStaged(std::string name, Transform* parent) {
  // The object gets its id and its parent here, but no index entry and no Awake until CommitNew.
  auto go = std::make_unique<GameObject>(*this, std::move(name));
  go->id_ = nextObjectId_++;
  GameObject& ref = *go;
  objects_.push_back(std::move(go));
  if (parent) {
    ref.transform_.parent_ = parent;
    parent->children_.push_back(&ref.transform_);
    TouchTree(&ref);
  }
  return ref;
}

// Undoes a failed build. No hooks run, since staged objects never woke, but they must leave their
// parent's child list, as that parent may be in the running scene.
void Engine::DiscardStaged(const std::vector<GameObject*>& created) {
  for (auto* g : created) {
    if (Transform* p = g->transform_.parent_) {
      TouchTree(&p->gameObject());
      auto& sib = p->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), &g->transform_), sib.end());
    }
    g->lifetime_.End();
  }
  // Freed here, so they must not be taken for dead ones at the next purge.
  auto built = [&](const void* p) {
    for (auto* g : created) {
      if (p == g) return true;
      for (auto& b : g->behaviours_)
        if (p == b.get()) return true;
    }
    return false;
  };
  std::erase_if(deadObjects_, built);
  std::erase_if(deadBehaviours_, built);
  // Reads lifetimes through the pending pointers, so it must come before the objects are freed
  // below.
  ForgetDeadPending();
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
    return std::find(created.begin(), created.end(), o.get()) != created.end();
  });
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
  GameObject& go = CreateStaged(std::move(name), parent);
  CommitNew({&go});
  return go;
}

// Works in separate passes, so that the first Awake can already find the last new object. Parents
// must come before their children in created, because a child's activity is worked out from its
// parent's.
void Engine::CommitNew(const std::vector<GameObject*>& created) {
  TouchHierarchy();
  for (auto* g : created) {
    g->inScene_ = true;
    InsertById(tagIndex_[g->tag.str()], g);
    for (auto& b : g->behaviours_) IndexBehaviour(*b);
  }
  for (auto* g : created) {
    Transform* p = g->transform_.parent_;
    g->activeInHierarchy_ = g->activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
  }
  // Tested object by object, since an earlier Awake may have switched off or destroyed a later
  // one.
  for (auto* g : created)
    if (g->activeInHierarchy_ && !g->destroyPending_) Wake(*g);
}

void Engine::Wake(GameObject& go) {
  // An Awake elsewhere can activate this object before its turn comes; the flag keeps it from
  // waking twice.
  if (go.awake_) return;
  go.awake_ = true;
  // Behaviours added by an Awake are woken by Attach itself.
  size_t n = go.behaviours_.size();
  // All are numbered before any Awake runs, so the order of hooks follows the order of the
  // components.
  for (size_t i = 0; i < n; ++i) AddWoken(*go.behaviours_[i]);
  // Each Awake runs before the first OnEnable, so OnEnable can rely on its neighbours being set
  // up. The loops use an index because a hook may add behaviours and move the array.
  for (size_t i = 0; i < n && !go.destroyPending_; ++i) go.behaviours_[i]->Awake();
  for (size_t i = 0; i < n && !go.destroyPending_; ++i) {
    Behaviour* b = go.behaviours_[i].get();
    if (b->enabled_ && go.activeInHierarchy_ && !b->enabledCalled_) {
      b->enabledCalled_ = true;
      b->OnEnable();
    }
    toStart_.push_back(b);
  }
}

void Engine::OnActivated(GameObject& go) {
  if (!go.awake_) {
    Wake(go);
    return;
  }
  // Components added while it slept were never woken.
  for (size_t i = 0; i < go.behaviours_.size() && go.activeInHierarchy_; ++i) {
    Behaviour* b = go.behaviours_[i].get();
    // Number 0 marks a behaviour that was never woken.
    if (b->seq_ != 0 || b->destroyPending_) continue;
    AddWoken(*b);
    b->Awake();
  }
  for (auto& b : go.behaviours_)
    if (b->enabled_ && !b->enabledCalled_ && !b->destroyPending_) {
      b->enabledCalled_ = true;
      b->OnEnable();
      // One may be queued twice this way; RunStarts skips those that have started.
      if (!b->started_) toStart_.push_back(b.get());
    }
}

// Routines are stopped and not merely paused. OnDisable goes only to behaviours that had their
// OnEnable, which keeps the two in pairs.
void Engine::OnDeactivated(GameObject& go) {
  for (auto& b : go.behaviours_) {
    b->StopAllRoutines();
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
  }
}

// Builds the whole copy off stage, so an error in any part discards all of it and returns null,
// and the scene never shows half a template.
GameObject* Engine::Instantiate(std::string_view templateName, Vec3 position, float rotation,
                                Transform* parent) {
  EngineScope scope(*this);
  std::vector<GameObject*> created;
  ObjectBuilder builder(*this, created);
  LoadContext ctx(this, "instantiate " + std::string(templateName));
  ctx.SetResolver([this](std::string_view path) { return ObjectBuilder::FindPath(RootObjects(), path); });
  GameObject* root = builder.BuildTemplate(templateName, parent, ctx);
  // Deferred work can wait for objects built later, so it runs after the build, and the context is
  // judged only after that.
  ctx.RunDeferred();
  if (!root || !ctx.ok()) {
    for (auto& e : ctx.errors()) log_.Write(LogLevel::Error, e);
    DiscardStaged(created);
    return nullptr;
  }
  // Placed before CommitNew, so that Awake already sees the final position and rotation.
  root->transform_.SetPosition(position);
  root->transform_.SetRotation(rotation);
  CommitNew(created);
  return root;
}

// Only marks the object; FlushDestroyed does the work at the end of the frame. With a delay even
// the mark waits: a delay of 2 asked for at time 5 falls due at the end of the first frame whose
// time is at least 7.
void Engine::Destroy(GameObject* go, float delay) {
  if (!go || go->destroyPending_) return;
  if (delay > 0) {
    delayed_.push_back({go, time_.time + delay});
    return;
  }
  go->destroyPending_ = true;
  pendingObjects_.emplace(go->id_, go);
  TouchActivity();
  // Children are marked at once too, so code that tests the mark passes over the whole tree for
  // the rest of the frame.
  for (auto* c : go->transform_.children()) Destroy(&c->gameObject());
  anyDestroyPending_ = true;
}

void Engine::Destroy(Behaviour* b) {
  if (!b || b->destroyPending_) return;
  b->destroyPending_ = true;
  const auto& own = b->owner_->behaviours_;
  auto at = std::find_if(own.begin(), own.end(), [b](const auto& p) { return p.get() == b; });
  // The key is the owner's id and the position among its components, so the flush goes by object
  // age and then by component order.
  pendingBehaviours_.emplace(std::pair{b->owner_->id_, static_cast<size_t>(at - own.begin())}, b);
  TouchActivity();
  anyDestroyPending_ = true;
}

// Hooks run inside this call and the lifetime ends, but the memory stays until PurgeDead. Staged
// objects are ignored.
void Engine::DestroyImmediate(GameObject* go) {
  if (!go || !go->inScene_) return;
  EngineScope scope(*this);
  DestroyTree(*go, true);
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  // The mark goes on the root, because LoadSceneNow looks only at roots; calling this on a child
  // keeps its whole tree.
  go->transform_.root().gameObject().keepOnLoad_ = true;
}

// Runs the hooks, detaches and ends the lifetime of an object and its children; memory is freed by
// PurgeDead so that loops over behaviours stay valid.
void Engine::DestroyTree(GameObject& go, bool runHooks) {
  if (go.lifetime_.Ended()) return;
  go.destroyPending_ = true;
  // Children go before their parent, the last one first. Each takes itself off children_, which is
  // what ends the loop.
  while (!go.transform_.children_.empty())
    DestroyTree(go.transform_.children_.back()->gameObject(), runHooks);
  for (auto& b : go.behaviours_) {
    b->destroyPending_ = true;
    b->StopAllRoutines();
    // An object that never woke gets neither hook, so OnDestroy always has an Awake before it.
    if (runHooks && go.awake_) {
      if (b->enabledCalled_) {
        b->enabledCalled_ = false;
        b->OnDisable();
      }
      b->OnDestroy();
    }
  }
  // Systems are told while the parent link and the lifetime still stand, so they can still read
  // the object's place.
  for (auto& s : systems_) s->OnObjectDestroyed(go);
  if (Transform* p = go.transform_.parent_) {
    TouchTree(&p->gameObject());
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &go.transform_), sib.end());
    go.transform_.parent_ = nullptr;
  }
  for (auto& b : go.behaviours_) {
    b->lifetime_.End();
    deadBehaviours_.push_back(b.get());
  }
  go.lifetime_.End();
  deadObjects_.push_back(&go);
  TouchHierarchy();
  anyDestroyPending_ = true;
}

void Engine::FlushDestroyed() {
  // After an erase the next entry slides into the same index, so i moves on only when an entry is
  // kept.
  for (size_t i = 0; i < delayed_.size();) {
    if (!delayed_[i].go) {
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
    } else if (delayed_[i].at <= time_.time) {
      Destroy(delayed_[i].go.get());
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  if (!anyDestroyPending_) return;
  // Hooks may destroy more; loop until nothing new is pending. Each pass meets what is marked in the
  // order of a walk over every object: by creation, so one marked during the pass further on is met
  // in it, one before it in the next.
  for (int pass = 0; pass < 8; ++pass) {
    bool any = false;
    for (auto it = pendingObjects_.begin(); it != pendingObjects_.end();) {
      auto [id, go] = *it;
      if (go->lifetime_.Ended()) {
        it = pendingObjects_.erase(it);
        continue;
      }
      if (!go->inScene_) {  // still being built: it goes once it is in the scene
        ++it;
        continue;
      }
      // The entry is removed before the hooks run, and the walk then looks up its place again by
      // id, because hooks may add entries. If destroying 7 marks 4 and 9, this pass meets 9 and
      // the next one 4.
      pendingObjects_.erase(it);
      DestroyTree(*go, true);
      any = true;
      it = pendingObjects_.upper_bound(id);
    }
    for (auto it = pendingBehaviours_.begin(); it != pendingBehaviours_.end();) {
      auto [key, bp] = *it;
      pendingBehaviours_.erase(it);
      Behaviour& b = *bp;
      GameObject& go = *b.owner_;
      // When the owner went in the loop above, DestroyTree has already run this behaviour's hooks.
      if (!b.lifetime_.Ended() && !go.lifetime_.Ended()) {
        b.StopAllRoutines();
        if (go.awake_) {
          if (b.enabledCalled_) {
            b.enabledCalled_ = false;
            b.OnDisable();
          }
          b.OnDestroy();
        }
        b.lifetime_.End();
        deadBehaviours_.push_back(&b);
        // The owner lives on with an ended component among its own; PurgeDead uses this list to
        // find and free it.
        lonelyOwners_.push_back(&go);
        any = true;
      }
      it = pendingBehaviours_.upper_bound(key);
    }
    if (!any) break;
  }
  PurgeDead();
}

// The pending maps hold plain pointers, so this has to run while the dead are still in memory.
void Engine::ForgetDeadPending() {
  std::erase_if(pendingObjects_, [](const auto& e) { return e.second->lifetime_.Ended(); });
  std::erase_if(pendingBehaviours_, [](const auto& e) {
    return e.second->lifetime_.Ended() || e.second->owner_->lifetime_.Ended();
  });
}

// Takes the dead out of every list first and frees the objects last. The sorting comes before all
// else, because the lookups in these lists are binary searches.
void Engine::PurgeDead() {
  std::sort(deadObjects_.begin(), deadObjects_.end());
  std::sort(deadBehaviours_.begin(), deadBehaviours_.end());
  UnindexDead();
  TouchHierarchy();  // lookups cached by version see components that went alone
  auto deadB = [&](const Behaviour* b) { return Among(deadBehaviours_, b); };
  // Closes the gaps in all three arrays in step and keeps their order. With A, B, C and B dead, C
  // moves from index 2 to 1 in each.
  size_t kept = 0;
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (!deadB(behaviours_[i])) {
      behaviours_[kept] = behaviours_[i];
      seqs_[kept] = seqs_[i];
      hookSkips_[kept++] = hookSkips_[i];
    }
  behaviours_.resize(kept);
  seqs_.resize(kept);
  hookSkips_.resize(kept);
  std::erase_if(toStart_, deadB);
  std::erase_if(routined_, [&](const auto& e) { return deadB(e.second); });
  // Only objects that lost a behaviour alone keep dead ones among their own (the dead go whole).
  auto ended = [](const std::unique_ptr<Behaviour>& b) { return b->lifetime_.Ended(); };
  for (GameObject* go : lonelyOwners_)
    if (!go->lifetime_.Ended() && std::erase_if(go->behaviours_, ended)) {
      go->ForgetLookups();
      TouchTree(go);
    }
  lonelyOwners_.clear();
  ForgetDeadPending();
  if (!deadObjects_.empty())
    std::erase_if(objects_,
                  [&](const std::unique_ptr<GameObject>& g) { return Among(deadObjects_, g.get()); });
  deadObjects_.clear();
  deadBehaviours_.clear();
  anyDestroyPending_ = false;
}

// The list is in id order, so the oldest object that can be found wins.
GameObject* Engine::FindWithTag(std::string_view tag) const {
  if (auto it = tagIndex_.find(tag); it != tagIndex_.end())
    for (GameObject* go : it->second)
      if (Findable(*go)) return go;
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  if (auto it = tagIndex_.find(tag); it != tagIndex_.end())
    for (GameObject* go : it->second)
      if (Findable(*go)) out.push_back(go);
  return out;
}

GameObject* Engine::Find(std::string_view path) const {
  ++sceneWalks_;
  // "A/B/C" splits into the root name "A" and the path "B/C" below it. Without a slash the whole
  // path is the root's name. Several roots may share a name, so a miss under one goes on to the
  // next.
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& go : objects_) {
    if (!go->inScene_ || go->destroyPending_ || go->transform_.parent_ || go->name != first) continue;
    if (slash == std::string_view::npos) {
      if (go->activeInHierarchy_) return go.get();
      continue;
    }
    Transform* t = go->transform_.Find(path.substr(slash + 1));
    if (t && t->gameObject().activeInHierarchy_) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> Engine::RootObjects() const {
  ++sceneWalks_;
  std::vector<GameObject*> out;
  for (auto& go : objects_)
    if (go->inScene_ && !go->destroyPending_ && !go->transform_.parent_) out.push_back(go.get());
  return out;
}

// False means that the type or the method is not registered. A method that ran gives true whatever
// it did.
bool Engine::CallMethod(Behaviour& target, std::string_view method) {
  const TypeInfo* info = registry_.Find(target.TypeName());
  if (!info) return false;
  auto it = info->methods.find(method);
  if (it == info->methods.end()) return false;
  EngineScope scope(*this);
  it->second(target);
  return true;
}

bool Engine::SendMessage(GameObject& target, std::string_view method) {
  bool any = false;
  // The called method may destroy the target; the reference then tests false and ends the loop
  // before behaviours_ is read again.
  Ref<GameObject> keep(&target);
  for (size_t i = 0; keep && i < target.behaviours_.size(); ++i) {
    Behaviour* b = target.behaviours_[i].get();
    // The call stands left of the "or", so it runs for every behaviour even after one has
    // answered.
    if (!b->destroyPending_) any = CallMethod(*b, method) || any;
  }
  return any;
}

// ---- scenes ----

bool Engine::LoadScene(std::string_view name) {
  if (!content_->HasScene(name)) {
    log_.Write(LogLevel::Error, "LoadScene: scene '" + std::string(name) + "' is not in the build list");
    return false;
  }
  // Only notes the name; Frame loads it after the hooks are done. A second request in the same
  // frame replaces the first.
  pendingScene_ = std::string(name);
  return true;
}

bool Engine::LoadScene(int buildIndex) {
  auto& b = content_->buildScenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(b.size())) {
    log_.Write(LogLevel::Error, "LoadScene: no scene at build index " + std::to_string(buildIndex));
    return false;
  }
  return LoadScene(b[static_cast<size_t>(buildIndex)]);
}

int Engine::sceneBuildIndex() const { return content_->BuildIndex(sceneName_); }

bool Engine::BuildScene(std::string_view name, std::vector<GameObject*>& created) {
  std::string err;
  const Content::Doc* doc = content_->Scene(name, &err);
  if (!doc) {
    log_.Write(LogLevel::Error, "LoadScene: " + err);
    return false;
  }
  ObjectBuilder builder(*this, created);
  LoadContext ctx(this, doc->file);
  if (!builder.BuildScene(doc->json, ctx)) {
    for (auto& e : ctx.errors()) log_.Write(LogLevel::Error, e);
    DiscardStaged(created);
    // The objects were just freed, so the caller must not be left with their pointers.
    created.clear();
    return false;
  }
  return true;
}

// Builds the new scene before it touches the old one, so a load that fails leaves the running
// scene as it was.
bool Engine::LoadSceneNow(std::string_view name) {
  EngineScope scope(*this);
  std::vector<GameObject*> created;
  if (!BuildScene(name, created)) return false;
  // The old scene goes first (its OnDestroy runs), then the new one wakes.
  std::vector<GameObject*> old;
  // The new objects are in objects_ too, but are not in the scene yet, so this gathers old roots
  // only.
  for (auto& go : objects_)
    if (go->inScene_ && !go->transform_.parent_ && !go->keepOnLoad_) old.push_back(go.get());
  unloading_ = true;
  for (auto* g : old) DestroyTree(*g, true);
  unloading_ = false;
  delayed_.clear();
  // Purged before the new scene wakes, so that its Awake hooks cannot find objects of the old one.
  PurgeDead();
  // Set before CommitNew, so that an Awake asking for the scene gets the new name.
  sceneName_ = std::string(name);
  ++sceneLoads_;
  CommitNew(created);
  for (auto& s : systems_) s->OnSceneLoaded();
  return true;
}

// ---- routines ----

RoutineHandle Engine::StartRoutine(Behaviour& owner, Routine r, std::string name) {
  if (!r.valid()) return {};
  if (owner.destroyPending_ || !owner.owner_ || !owner.owner_->activeInHierarchy()) {
    log_.Write(LogLevel::Warning, std::string("routine not started: ") + owner.TypeName() + " on '" +
                                      (owner.owner_ ? owner.owner_->name : "?") + "' is inactive");
    return {};
  }
  RoutineSlot slot;
  slot.handle = r.Release();
  slot.name = std::move(name);
  slot.id = nextRoutineId_++;
  // Counts the first step below as this frame's, so RunRoutines leaves the routine alone until the
  // next one.
  slot.lastStep = time_.frameCount;
  RoutineHandle h{slot.id};
  Routine::Handle handle = slot.handle;
  owner.routines_.push_back(std::move(slot));
  // A behaviour not woken yet has no number; AddWoken registers it later.
  if (owner.seq_ != 0) routined_.emplace(owner.seq_, &owner);
  EngineScope scope(*this);
  // Protects the slot while its coroutine is on the stack: the cleanup in RunRoutines does not
  // destroy a running one.
  owner.routines_.back().running = true;
  bool done = StepRoutine(handle);
  // The routine may have started others on the same behaviour: find its slot again.
  for (auto& s : owner.routines_)
    if (s.id == h.id) {
      s.running = false;
      if (done) s.stopped = routinesStopped_ = true;
    }
  return h;
}

// Resumes a routine whose wait is over; returns true once it has finished.
bool Engine::StepRoutine(Routine::Handle h) {
  for (int guard = 0; guard < 1000; ++guard) {
    auto& p = h.promise();
    using W = Routine::Wait;
    if (p.wait == W::Child) {
      // The innermost routine is stepped first. Once it has finished, its parent goes on in the
      // same call without losing a frame.
      if (!StepRoutine(p.child)) return false;
      p.child.destroy();
      p.child = {};
      p.wait = W::None;
    }
    bool ready = false;
    switch (p.wait) {
      case W::None:
        ready = true;
        break;
      case W::Seconds:
        ready = time_.time >= p.amount;
        break;
      case W::Realtime:
        ready = time_.unscaledTime >= p.amount;
        break;
      case W::Frame:
        // A wait noted in frame 10 is over in frame 11.
        ready = time_.frameCount > p.frame;
        break;
      case W::Until:
        // With no condition set, Until never ends, while While below ends at once.
        ready = p.condition && p.condition();
        break;
      case W::While:
        ready = !p.condition || !p.condition();
        break;
      case W::Child:
        break;
    }
    if (!ready) return false;
    p.wait = W::None;
    h.resume();
    if (p.error) {
      try {
        std::rethrow_exception(p.error);
      } catch (const std::exception& e) {
        log_.Write(LogLevel::Error, std::string("routine failed: ") + e.what());
      } catch (...) {
        log_.Write(LogLevel::Error, "routine failed");
      }
      // A failed routine counts as finished. If it was nested, its parent carries on after it.
      return true;
    }
    if (h.done()) return true;
    // Turn the new wait into a deadline.
    switch (p.wait) {
      case W::Seconds:
        // The wait arrives as a length and becomes a moment: 2 seconds asked for at time 5 are
        // over at 7.
        p.amount += time_.time;
        break;
      case W::Realtime:
        p.amount += time_.unscaledTime;
        break;
      case W::Frame:
        p.frame = time_.frameCount;
        break;
      default:
        break;
    }
    p.armed = true;
    // A nested routine starts at once; a zero wait still yields to the next frame.
    if (p.wait != W::Child) return false;
  }
  log_.Write(LogLevel::Error, "routine resumed too often in one frame; stopped");
  return true;
}

// Goes through behaviours in the order they woke, since routined_ is keyed by their sequence
// numbers.
void Engine::RunRoutines() {
  // A routine started while stepping has run to its first wait already: none steps twice a frame.
  for (auto it = routined_.begin(); it != routined_.end(); ++it) {
    Behaviour* b = it->second;
    if (b->destroyPending_ || b->routines_.empty()) continue;
    for (size_t k = 0; k < b->routines_.size(); ++k) {
      RoutineSlot& s = b->routines_[k];
      if (s.stopped || s.running || s.lastStep == time_.frameCount) continue;
      s.running = true;
      s.lastStep = time_.frameCount;
      // The step may start another routine on this behaviour and move the slots, so s is not used
      // after it; the slot is found again by its id.
      uint64_t id = s.id;
      Routine::Handle h = s.handle;
      bool done = StepRoutine(h);
      for (auto& t : b->routines_)
        if (t.id == id) {
          t.running = false;
          if (done) t.stopped = routinesStopped_ = true;
        }
    }
  }
  // Finished and stopped routines go; there are none unless one stopped since the last pass.
  if (!routinesStopped_) return;
  routinesStopped_ = false;
  for (auto it = routined_.begin(); it != routined_.end();) {
    Behaviour* b = it->second;
    std::erase_if(b->routines_, [](RoutineSlot& s) {
      if (!s.stopped || s.running) return false;
      if (s.handle) s.handle.destroy();
      return true;
    });
    it = b->routines_.empty() ? routined_.erase(it) : std::next(it);
  }
}

// ---- frame ----

void Engine::RunStarts() {
  // Start may create objects that need starting too.
  for (int pass = 0; pass < 8 && !toStart_.empty(); ++pass) {
    // The batch is taken out first, because a Start can add to toStart_ while this loop runs. What
    // it adds is met in the next pass.
    auto batch = std::move(toStart_);
    toStart_.clear();
    for (auto* b : batch) {
      if (b->started_ || b->destroyPending_) continue;
      if (!b->isActiveAndEnabled()) continue;  // re-queued when enabled
      b->started_ = true;
      b->Start();
    }
  }
}

void Engine::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void Engine::RunPosted() {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    // Swapped under the lock but run outside it, so a posted function may call Post without
    // blocking itself. What it posts runs in the next frame.
    run.swap(posted_);
  }
  for (auto& f : run) f();
}

// Fixes the order of a frame: posted work, starts, fixed steps, updates, routines, late updates,
// and only then destruction and a scene change, when no hook loop is running over the objects.
void Engine::Frame(float dt) {
  EngineScope scope(*this);
  time_.unscaledDeltaTime = dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.unscaledTime += dt;
  ++time_.frameCount;

  RunPosted();
  for (auto& s : systems_) s->BeginFrame();
  RunStarts();

  fixedAccumulator_ += time_.deltaTime;
  int steps = 0;
  const float frameDelta = time_.deltaTime;
  // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. The small
  // tolerance keeps rounding from putting off a step that is due.
  while (fixedAccumulator_ + 1e-6 >= time_.fixedDeltaTime && steps < 8) {
    fixedAccumulator_ -= time_.fixedDeltaTime;
    ++steps;
    time_.inFixedStep = true;
    // Fixed hooks read the fixed step as deltaTime; the frame's own value is put back after the
    // loop.
    time_.deltaTime = time_.fixedDeltaTime;
    ForEachHook(Behaviour::kFixedUpdate, [](Behaviour& b) { b.FixedUpdate(); });
    for (auto& s : systems_) s->FixedStep(time_.fixedDeltaTime);
    time_.inFixedStep = false;
  }
  if (steps == 8) fixedAccumulator_ = 0;  // far behind: drop the backlog rather than spiral
  time_.deltaTime = frameDelta;
  // Time moves on after the fixed steps, so they still see the time of the frame before.
  time_.time += frameDelta;

  // Runs again for objects made during the fixed steps, so that their Start comes before their
  // first Update.
  RunStarts();
  ForEachHook(Behaviour::kUpdate, [](Behaviour& b) { b.Update(); });
  RunRoutines();
  ForEachHook(Behaviour::kLateUpdate, [](Behaviour& b) { b.LateUpdate(); });
  for (auto& s : systems_) s->LateFrame();

  FlushDestroyed();
  if (pendingScene_) {
    std::string name = std::move(*pendingScene_);
    // Cleared before loading, so a LoadScene called by a hook of the new scene stays pending for
    // the next frame.
    pendingScene_.reset();
    LoadSceneNow(name);
  }
  prefs_->Save();
  input_.EndFrame();
}

void Engine::Quit() {
  EngineScope scope(*this);
  ForEachActiveBehaviour([](Behaviour& b) { b.OnApplicationQuit(); });
  // Saved after the hooks, so that what they stored is kept. Nothing is destroyed here; only the
  // flag is set.
  prefs_->Save();
  quit_ = true;
}

}  // namespace bv
