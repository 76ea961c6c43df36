/*
 * Trades room hosts and room-name claims between a RoomDirectory and a shared store on one
 * background thread. Run does a full Round and a claim refresh when the refresh time is due, and
 * sends waiting claims in between when the directory's callback wakes it. mutex_ guards just stop_
 * and claimsDue_ and is let go during store calls, so the callback does not wait for the network.
 * End joins the thread before it uses the store itself, so the two never call it at once.
 */
#include "server/directory_sync.h"

#include "server/directory_codec.h"

namespace bv::server {

DirectorySync::DirectorySync(std::shared_ptr<RoomDirectory> directory, std::unique_ptr<DirectoryStore> store,
                             std::string process, std::shared_ptr<spdlog::logger> log,
                             DirectorySyncOptions options)
    : directory_(std::move(directory)),
      store_(std::move(store)),
      process_(std::move(process)),
      log_(std::move(log)),
      options_(options) {}

DirectorySync::~DirectorySync() { Stop(); }

void DirectorySync::Start() {
  if (thread_.joinable()) return;
  // Gives the store one full expiry from the start before Round may clear the remote hosts for
  // want of an answer.
  lastHeard_ = std::chrono::steady_clock::now();
  directory_->EnableClaims([this] {
    {
      std::lock_guard lock(mutex_);
      claimsDue_ = true;
    }
    wake_.notify_all();
  });
  thread_ = std::thread([this] { Run(); });
}

void DirectorySync::Stop() { End(true); }
void DirectorySync::Abandon() { End(false); }

void DirectorySync::End(bool remove) {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Nothing is left to do once the thread was joined, so the destructor's Stop after Abandon does
  // not remove the entry that Abandon left to expire.
  if (!thread_.joinable()) return;
  thread_.join();
  directory_->DisableClaims();
  if (remove) {
    std::vector<RoomClaim> release;
    for (auto& h : directory_->LocalHosts())
      for (auto& r : h.rooms) release.push_back({r.version, r.name, h.id});
    store_->Release(release);
    store_->Remove(process_);
  }
  directory_->SetRemote({});
}

void DirectorySync::Run() {
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    bool round = std::chrono::steady_clock::now() >= next;
    // Cleared before the lock is let go: a claim that arrives during the store calls sets it
    // again, and the wait below then returns at once.
    claimsDue_ = false;
    lock.unlock();
    if (round) {
      Round();
      Claims(true);
      // Counted from the end of the work, so a slow store stretches the interval: with a 500 ms
      // refresh, a round of 200 ms puts the starts about 700 ms apart.
      next = std::chrono::steady_clock::now() + options_.refresh;
    } else {
      Claims(false);
    }
    lock.lock();
    wake_.wait_until(lock, next, [this] { return stop_ || claimsDue_; });
  }
}

void DirectorySync::Claims(bool refresh) {
  std::vector<RoomClaim> ask, release;
  directory_->ClaimsToSend(refresh, &ask, &release);
  std::string error;
  // Comes before the early return, since there may be names to give up when there are none to ask
  // for.
  if (!release.empty()) store_->Release(release);
  if (ask.empty()) return;
  std::vector<bool> held;
  if (!store_->Claim(ask, options_.expiry, &held, &error)) {
    if (!failing_) log_->warn("room directory: {}; new rooms are made without claiming their names", error);
    failing_ = true;
    directory_->ClaimAnswers(ask, nullptr);
    return;
  }
  for (auto& c : directory_->ClaimAnswers(ask, &held))
    log_->warn("room directory: room '{}' of {} is claimed by another server too (both keep it)", c.name,
               c.host);
}

void DirectorySync::Round() {
  auto now = std::chrono::steady_clock::now();
  std::string error;
  std::vector<std::string> entries;
  // Put comes first and a failure skips List, so error holds the reason of the call that failed.
  bool ok =
      store_->Put(process_, DirectoryCodec::Encode(directory_->LocalHosts()), options_.expiry, &error) &&
      store_->List(process_, &entries, &error);
  if (!ok) {
    if (!failing_)
      log_->warn("room directory: {}; other servers' rooms are not listed until it answers", error);
    failing_ = true;
    // What the store said may no longer hold: after the expiry those servers may be gone.
    if (now - lastHeard_ > options_.expiry) directory_->SetRemote({});
    return;
  }
  if (failing_) log_->info("room directory: the store answers again");
  failing_ = false;
  lastHeard_ = now;
  std::vector<HostState> others;
  std::string problems;
  for (auto& e : entries) {
    std::string problem;
    for (auto& h : DirectoryCodec::Decode(e, &problem)) others.push_back(std::move(h));
    if (!problem.empty() && problems.empty()) problems = problem;
  }
  // Said once per kind of fault, not every refresh.
  if (problems != lastProblem_ && !problems.empty())
    log_->warn("room directory: left out what another server wrote: {}", problems);
  // Stored even when empty, so a fault that goes away and comes back is logged again.
  lastProblem_ = problems;
  directory_->SetRemote(std::move(others));
}

}  // namespace bv::server
