#include "server/web_counter.h"

#include <httplib.h>

#include <chrono>

namespace bv::server {

WebCounter::WebCounter() = default;

WebCounter::~WebCounter() { Stop(); }

bool WebCounter::Start(const std::string& bind, uint16_t port, std::string* error) {
  Stop();
  http_ = std::make_unique<httplib::Server>();
  // The library's default also shares the port with any other listener; a second server must fail.
  http_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  http_->set_payload_max_length(4096);
  http_->set_read_timeout(5, 0);
  http_->set_write_timeout(5, 0);
  http_->Get(kPage, [this](const httplib::Request&, httplib::Response& res) {
    uint64_t n = ++requests_;
    res.set_content(std::to_string(n), "text/plain");
  });
  if (extraRoutes_) extraRoutes_(*http_);
  int bound = port == 0 ? http_->bind_to_any_port(bind) : (http_->bind_to_port(bind, port) ? port : -1);
  if (bound <= 0) {
    if (error) *error = "cannot listen for HTTP on " + bind + ":" + std::to_string(port);
    http_.reset();
    return false;
  }
  port_ = static_cast<uint16_t>(bound);
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  // Stop only works once the loop runs, so wait for it (bounded).
  for (int i = 0; i < 2000 && !http_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void WebCounter::Stop() {
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
  http_.reset();
  port_ = 0;
}

}  // namespace bv::server
