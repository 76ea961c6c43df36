/*
 * Keeps one token bucket per address and refills it from the elapsed time whenever Allow looks at
 * it, so no timer is needed; one mutex guards the table.
 */
#include "server/upload_limiter.h"

#include <algorithm>

namespace bv::server {

double UploadLimiter::Refilled(const Bucket& b, double now) const {
  // With 6 per minute and a burst of 3, an empty bucket holds 1.5 tokens after 15 seconds. A time
  // earlier than b.at adds nothing.
  return std::min(burst_, b.tokens + std::max(0.0, now - b.at) * perSecond_);
}

bool UploadLimiter::Allow(const std::string& address, double now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxAddresses_) {
      // Addresses with a full bucket are as good as new: forget them.
      std::erase_if(buckets_, [&](const auto& kv) { return Refilled(kv.second, now) >= burst_; });
      if (buckets_.size() >= maxAddresses_) return false;
    }
    it = buckets_.emplace(address, Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  b.tokens = Refilled(b, now);
  b.at = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

size_t UploadLimiter::tracked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return buckets_.size();
}

}  // namespace bv::server
