// HTTP GET that returns text. Requests run on worker threads; the result reaches the game on the
// main thread between frames (Engine::Post), as the callback and as the request handle's state, so
// a routine can also wait for it: co_await WaitUntil{[&r] { return r->done(); }}.
// Capture the handle by reference there: GCC 12 destroys a by-value capture of a co_await
// temporary twice.
//
// Logs show only the origin of an address, never its path or query (they may carry codes).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

struct HttpResult {
  bool ok = false;    // a reply with status below 400 arrived in full
  int status = 0;     // HTTP status, 0 when no reply arrived
  std::string text;   // the reply body
  std::string error;  // why it failed, "" when ok
};

class HttpRequest {
 public:
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}
  const std::string& url() const { return url_; }
  // Main-thread view: true from the frame boundary at which the result was delivered.
  bool done() const { return done_; }
  const HttpResult& result() const { return result_; }

 private:
  friend class HttpClient;
  std::string url_;
  bool done_ = false;
  HttpResult result_;
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;
using HttpCallback = std::function<void(const HttpResult&)>;

struct HttpOptions {
  double connectTimeout = 5;  // seconds
  double readTimeout = 10;    // seconds without data
  size_t maxReplyBytes = 1 << 20;
  int workers = 2;
};

class HttpClient {
 public:
  explicit HttpClient(Engine& engine, HttpOptions options = {});
  // Cuts requests in flight and joins the workers; no callback is delivered afterwards.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET. A refused address fails the same way as a network error (delivered later).
  HttpRequestPtr Get(std::string url, HttpCallback done = {});
  // As above; the callback is skipped when owner has been destroyed by then.
  HttpRequestPtr Get(std::string url, Behaviour& owner, HttpCallback done);

  // Requests started and not yet delivered.
  size_t pending() const;
  const HttpOptions& options() const { return options_; }

 private:
  struct Job {
    HttpRequestPtr request;
    HttpCallback done;
  };
  void WorkerLoop();
  HttpResult Fetch(const std::string& url);
  void Deliver(Job job, HttpResult result);

  Engine& engine_;
  HttpOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::map<uint64_t, std::function<void()>> stoppers_;  // requests in flight
  uint64_t nextId_ = 1;
  std::shared_ptr<std::atomic<size_t>> pending_ = std::make_shared<std::atomic<size_t>>(0);
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace bv
