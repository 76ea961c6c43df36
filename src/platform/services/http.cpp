/*
 * Runs GET requests on a small pool of threads and hands the results back through the engine. Get
 * checks the address and queues a job, a worker fetches it with an httplib client of its own, and
 * Deliver posts the result, which fills the request handle before the callback runs. One mutex
 * guards the queue, the stop flag and the table of functions that cut running requests; the fetch
 * itself runs outside it.
 */
#include "platform/services/http.h"

#include <httplib.h>

#include <cmath>

#include "platform/services/url.h"

namespace bv {
namespace {

void SetTimeout(double seconds, const std::function<void(time_t, time_t)>& set) {
  // Zero and negative times become one millisecond. The rest is split into whole seconds and
  // microseconds: 2.5 gives 2 and 500000.
  seconds = std::max(seconds, 0.001);
  auto whole = static_cast<time_t>(std::floor(seconds));
  set(whole, static_cast<time_t>((seconds - static_cast<double>(whole)) * 1e6));
}

std::string DescribeError(httplib::Error e) {
  switch (e) {
    case httplib::Error::Connection:
      return "could not connect";
    case httplib::Error::ConnectionTimeout:
      return "connection timed out";
    case httplib::Error::Read:
      return "no reply (read failed or timed out)";
    case httplib::Error::Write:
      return "sending the request failed";
    case httplib::Error::ExceedRedirectCount:
      return "too many redirects";
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification:
      return "secure connection failed";
    default:
      return httplib::to_string(e);
  }
}

}  // namespace

HttpClient::HttpClient(Engine& engine, HttpOptions options) : engine_(engine), options_(options) {
  int n = std::max(1, options_.workers);
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
    // Stopping the clients makes blocked transfers return, so the joins below need not wait for a
    // timeout. Holding the lock keeps each client alive meanwhile, since Fetch must take it to
    // remove its entry before returning.
    for (auto& [id, stop] : stoppers_) stop();
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

HttpRequestPtr HttpClient::Get(std::string url, HttpCallback done) {
  auto request = std::make_shared<HttpRequest>(std::move(url));
  // Counted before the address check, because refused requests also go through Deliver, which
  // counts down.
  ++*pending_;
  std::string why;
  if (!ParseWebUrl(request->url(), &why)) {
    LogWarning("http: refused an address: " + why);
    HttpResult r;
    r.error = "bad address: " + why;
    Deliver({request, std::move(done)}, std::move(r));
    return request;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({request, std::move(done)});
  }
  wake_.notify_one();
  return request;
}

HttpRequestPtr HttpClient::Get(std::string url, Behaviour& owner, HttpCallback done) {
  Ref<Behaviour> ref(&owner);
  return Get(std::move(url), [ref, done = std::move(done)](const HttpResult& r) {
    if (ref && done) done(r);
  });
}

size_t HttpClient::pending() const { return pending_->load(); }

void HttpClient::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping takes precedence over any job left in the queue.
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    HttpResult result = Fetch(job.request->url());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;  // the engine is going away: nothing to deliver to
    }
    Deliver(std::move(job), std::move(result));
  }
}

HttpResult HttpClient::Fetch(const std::string& url) {
  HttpResult out;
  auto parsed = ParseWebUrl(url);  // checked in Get
  httplib::Client client(parsed->Origin());
  SetTimeout(options_.connectTimeout, [&](time_t s, time_t us) { client.set_connection_timeout(s, us); });
  SetTimeout(options_.readTimeout, [&](time_t s, time_t us) {
    client.set_read_timeout(s, us);
    client.set_write_timeout(s, us);
  });
  client.set_follow_location(true);
  // The target is sent just as ParseWebUrl returned it, without a further round of encoding.
  client.set_url_encode(false);
  client.enable_server_certificate_verification(true);

  uint64_t id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the same lock that registers the stopper: a shutdown either is seen here or
    // finds the entry and stops the client.
    if (stopping_) return out;
    id = nextId_++;
    stoppers_[id] = [&client] { client.stop(); };
  }
  bool tooLarge = false;
  std::string body;
  httplib::ContentReceiver receive = [&](const char* data, size_t len) {
    // The limit is tested before appending, so body never exceeds maxReplyBytes; a reply of
    // exactly that size still passes.
    if (body.size() + len > options_.maxReplyBytes) {
      tooLarge = true;
      return false;
    }
    body.append(data, len);
    return true;
  };
  auto res = client.Get(parsed->target, receive);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stoppers_.erase(id);
  }

  // Tested first because refusing data makes the library report a failure too, and its general
  // error would hide the real cause.
  if (tooLarge) {
    out.error = "reply larger than " + std::to_string(options_.maxReplyBytes) + " bytes";
  } else if (!res) {
    out.error = DescribeError(res.error());
  } else {
    out.status = res->status;
    // The body is kept for error statuses as well, so a caller can read what the server said with
    // a 404.
    out.text = std::move(body);
    if (res->status >= 400) {
      out.error = "HTTP " + std::to_string(res->status);
    } else {
      out.ok = true;
    }
  }
  return out;
}

void HttpClient::Deliver(Job job, HttpResult result) {
  // The closure shares ownership of the counter rather than using the client, so it can still
  // count down if the client is gone when it runs.
  engine_.Post([job = std::move(job), result = std::move(result), pending = pending_]() mutable {
    job.request->result_ = std::move(result);
    // The handle is complete and the count lowered before the callback, which may therefore read
    // both or start another request.
    job.request->done_ = true;
    --*pending;
    const HttpResult& r = job.request->result_;
    // Refused addresses were already logged in Get, so they are left out here.
    if (!r.ok && r.error.rfind("bad address", 0) != 0)
      if (auto u = ParseWebUrl(job.request->url()))
        LogInfo("http: GET " + u->Origin() + " failed: " + r.error);
    if (job.done) job.done(job.request->result_);
  });
}

}  // namespace bv
