/*
 * Keeps the object tree and the state that depends on it. Transforms store local values and work
 * out world ones on demand by walking up their parents, so moving a parent needs no update of its
 * children. Activity runs the other way: it is cached per object and pushed down the tree whenever
 * a flag or a parent changes. Behaviours get their enable and disable calls from that activity
 * combined with their own flag. Tag and activity changes are stored before the engine is told, so
 * it sees the new state.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace bv {

// ---- Transform ----

const Lifetime& Transform::lifetime() const { return owner_.lifetime(); }

void Transform::SetLocalPosition(Vec3 p) { localPosition_ = p; }
void Transform::SetLocalRotation(float degrees) { localRotation_ = degrees; }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; }

// Positive angles turn x towards y: {1, 0} by 90 degrees becomes {0, 1}. Zero returns the input
// untouched, free of rounding.
static Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Scales, rotates, then moves, and hands the result to the parent as a point in its space. With
// position {10, 0}, rotation 90 and scale 2, the point {1, 0} becomes {2, 0}, then {0, 2}, then
// {10, 2}.
Vec3 Transform::TransformPoint(Vec3 p) const {
  Vec2 xy = Rotate({p.x * localScale_.x, p.y * localScale_.y}, localRotation_);
  Vec3 r{localPosition_.x + xy.x, localPosition_.y + xy.y, localPosition_.z + p.z * localScale_.z};
  return parent_ ? parent_->TransformPoint(r) : r;
}

// Undoes TransformPoint in reverse, outermost ancestor first. An axis with zero scale has lost its
// coordinate, so it comes back as 0 instead of infinity.
Vec3 Transform::InverseTransformPoint(Vec3 w) const {
  Vec3 q = parent_ ? parent_->InverseTransformPoint(w) : w;
  Vec2 xy = Rotate({q.x - localPosition_.x, q.y - localPosition_.y}, -localRotation_);
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {div(xy.x, localScale_.x), div(xy.y, localScale_.y), div(q.z - localPosition_.z, localScale_.z)};
}

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

// A plain sum of angles that is not wrapped: 270 under a parent at 180 reads 450.
float Transform::rotation() const { return localRotation_ + (parent_ ? parent_->rotation() : 0.0f); }

void Transform::SetRotation(float degrees) {
  localRotation_ = degrees - (parent_ ? parent_->rotation() : 0.0f);
}

// Multiplies axis by axis and ignores rotation, so it is only approximate when a rotated child
// sits under an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
  Vec3 p = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
  return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

Vec2 Transform::right() const { return Rotate({1, 0}, rotation()); }
Vec2 Transform::up() const { return Rotate({0, 1}, rotation()); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && (newParent == this || newParent->IsChildOf(*this))) return;  // no cycles
  // World values must be read while the old parent is still linked; after the switch the same
  // calls would answer for the new one.
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    owner_.engine().TouchTree(&parent_->owner_);
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  owner_.engine().TouchTree(&owner_);
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    // Under a parent axis of zero scale no local value can restore the world scale, so the wanted
    // scale itself is kept as the local one.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  // Comes last because it can call into the engine, which then finds the links and the placement
  // already settled. A root counts as having an active parent.
  owner_.RefreshActive(parent_ ? parent_->owner_.activeInHierarchy() : true);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    return 0;
  }
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// The index counts places among the other siblings, as this one is taken out first: moving A to 1
// in A, B, C gives B, A, C. Values out of range go to the nearest end.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
  owner_.engine().TouchTree(&parent_->owner_);
}

void Transform::SetAsLastSibling() {
  // The count still includes this transform, so it is one past the last place and the clamp brings
  // it back.
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// Walks down one name per step, taking the first child that matches in sibling order without
// backtracking to a later namesake. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* c : cur->children_)
      if (c->owner_.name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// Starts at the parent, so a transform is not a child of itself; SetParent tests that case
// separately.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = parent_; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// ---- GameObject ----

TagName& TagName::operator=(std::string v) {
  if (v == value_) return *this;
  std::string from = std::move(value_);
  value_ = std::move(v);
  if (owner_.inScene_) owner_.engine_.OnTagChanged(owner_, from);
  return *this;
}

GameObject::GameObject(Engine& engine, std::string n)
    : name(std::move(n)), engine_(engine), transform_(*this), id_(0) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  RefreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

// Recomputes this object and then its subtree, so a parent's callback comes before its children's.
// A child whose own flag is off stays inactive when its parent turns on, and gets no callback
// because its result did not change.
void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  bool was = activeInHierarchy_;
  activeInHierarchy_ = now;
  if (was != now) {
    engine_.TouchActivity();
    for (auto& b : behaviours_) engine_.RefreshAsleep(*b);
  }
  if (inScene_ && !destroyPending_ && was != now) {
    if (now)
      engine_.OnActivated(*this);
    else
      engine_.OnDeactivated(*this);
  }
  for (auto* c : transform_.children()) c->gameObject().RefreshActive(now);
}

Behaviour* GameObject::GetComponentByName(std::string_view typeName) const {
  for (auto& b : behaviours_)
    if (typeName == b->TypeName()) return b.get();
  return nullptr;
}

// Casts each behaviour once and stores the matches as one run in the shared list: with 3 items
// already there and 2 matches, begin is 3 and count is 2. A search without matches is stored too,
// with a null first. The near array fills up before the far list is used.
const GameObject::Lookup& GameObject::AddLookup(const void* key, Cast cast) const {
  Lookup l{key, nullptr, static_cast<uint32_t>(lookupItems_.size()), 0};
  for (auto& b : behaviours_)
    if (void* t = cast(b.get())) lookupItems_.push_back(t);
  l.count = static_cast<uint32_t>(lookupItems_.size()) - l.begin;
  if (l.count > 0) l.first = lookupItems_[l.begin];
  if (nearCount_ < kNearLookups) return nearLookups_[nearCount_++] = l;
  return farLookups_.emplace_back(l);
}

Behaviour& GameObject::Attach(std::unique_ptr<Behaviour> b, bool wake) {
  b->owner_ = this;
  engine_.TouchTree(this);
  Behaviour& ref = *b;
  behaviours_.push_back(std::move(b));
  // Stored lookups were built without this behaviour and would go on missing it.
  ForgetLookups();
  if (inScene_) engine_.IndexBehaviour(ref);
  if (wake && inScene_ && awake_ && activeInHierarchy_ && !destroyPending_) {
    engine_.AddWoken(ref);
    ref.Awake();
    // Tested again because Awake may have disabled the behaviour or deactivated its object. The
    // flag is set before OnEnable so that disabling from inside it still leads to OnDisable.
    if (ref.enabled_ && activeInHierarchy_) {
      ref.enabledCalled_ = true;
      ref.OnEnable();
    }
    engine_.toStart_.push_back(&ref);
  }
  return ref;
}

std::string GameObject::Path() const {
  std::string p = name;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
  return p;
}

// ---- Behaviour ----

Behaviour::~Behaviour() {
  // Handles still set belong to this behaviour and are destroyed with it.
  for (auto& s : routines_)
    if (s.handle) s.handle.destroy();
}

void Behaviour::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (owner_) {
    owner_->engine().TouchActivity();
    owner_->engine().RefreshAsleep(*this);
  }
  // The new flag is already stored, so outside a live, active object only the callbacks are
  // skipped.
  if (!owner_ || !owner_->live() || !owner_->activeInHierarchy() || destroyPending_) return;
  if (e) {
    enabledCalled_ = true;
    OnEnable();
    if (!started_) engine().toStart_.push_back(this);
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineHandle Behaviour::StartRoutine(Routine routine, std::string name) {
  return engine().StartRoutine(*this, std::move(routine), std::move(name));
}

RoutineHandle Behaviour::StartRoutine(std::string_view name) {
  const TypeInfo* info = engine().registry().Find(TypeName());
  // An unregistered type yields an empty handle silently, while an unknown routine name also logs
  // a warning.
  if (!info) return {};
  auto it = info->routines.find(name);
  if (it == info->routines.end()) {
    LogWarning(std::string(TypeName()) + ": no routine named '" + std::string(name) + "'");
    return {};
  }
  return engine().StartRoutine(*this, it->second(*this), std::string(name));
}

// Marks every slot of that name, as several may share it. Slots are not erased here, so stopping a
// routine does not disturb a walk over the list.
void Behaviour::StopRoutine(std::string_view name) {
  for (auto& s : routines_)
    if (s.name == name) s.stopped = true;
  RoutinesStopped();
}

void Behaviour::StopRoutine(RoutineHandle h) {
  for (auto& s : routines_)
    if (s.id == h.id) s.stopped = true;
  RoutinesStopped();
}

void Behaviour::StopAllRoutines() {
  for (auto& s : routines_) s.stopped = true;
  RoutinesStopped();
}

// Raises one engine-wide flag for the marked slots; without an owner or any slots there is nothing
// to report.
void Behaviour::RoutinesStopped() {
  if (owner_ && !routines_.empty()) engine().routinesStopped_ = true;
}

// Marked slots can still be in the list, so its size would count too many.
size_t Behaviour::RoutineCount() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const RoutineSlot& s) { return !s.stopped; }));
}

}  // namespace bv
