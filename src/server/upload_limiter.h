// Uploads per address: a bucket of `burst` uploads that refills at `perMinute`. The table of
// addresses is bounded; when it is full of active addresses, new ones wait their turn.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace bv::server {

class UploadLimiter {
 public:
  UploadLimiter(double perMinute, double burst, size_t maxAddresses = 10000)
      : perSecond_(perMinute / 60), burst_(burst), maxAddresses_(maxAddresses) {}

  // Takes one upload for the address at time now (seconds, any steady clock); false when it has none left.
  bool Allow(const std::string& address, double now);
  size_t tracked() const;

 private:
  struct Bucket {
    double tokens = 0;
    double at = 0;
  };
  double Refilled(const Bucket& b, double now) const;
  mutable std::mutex mutex_;
  double perSecond_, burst_;
  size_t maxAddresses_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace bv::server
