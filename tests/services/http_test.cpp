/*
 * Runs the HTTP client against a real cpp-httplib server on loopback, covering replies, failures,
 * redirects, timeouts, vanished owners and shutdown. The server listens on its own thread, while
 * results reach the caller only as engine frames run, so waiting means alternating frames with
 * short sleeps. The /stall route holds its reply until Release, which lets a test act while a
 * request is known to be unfinished. State shared with that route is guarded by the server's
 * mutex.
 */
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/services/http.h"
#include "platform/services/services.h"
#include "platform/services/url.h"
#include "services_fixture.h"

namespace bv::test {
namespace {

// A cpp-httplib server on 127.0.0.1 at a free port, for the length of one test.
class LocalServer {
 public:
  LocalServer() {
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("anna|120|x\nbo|90|y\n", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server.Get(R"(/echo/(.*))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.path, "text/plain");
    });
    // Answers only once the test lets it (or the server stops).
    server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex);
      // Counted under the mutex so a test can tell that the request has reached the server. The
      // wait below gives the mutex up while it sleeps, so Release can take it.
      ++stalled;
      release.wait(lock, [this] { return released; });
      res.set_content("late", "text/plain");
    });
    // Binding before the thread starts means the port is known by the time Url needs it; listening
    // then occupies the thread until stop.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Waits up to 500 x 2 ms, about a second, so that a test's first request does not race the
    // server's start.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~LocalServer() {
    // Must come before the join: a handler still parked in /stall would keep the server thread
    // from finishing.
    Release();
    server.stop();
    thread.join();
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set under the lock so a handler cannot check the flag, miss the notification and then
      // sleep forever. It is not reset, so later /stall requests are answered at once.
      released = true;
    }
    release.notify_all();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable release;
  bool released = false;
  int stalled = 0;
};

// A loopback port that was free a moment ago, with nothing listening on it now.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class HttpTest : public ServicesTest {
 protected:
  // Runs frames until the request is delivered; bounded.
  bool Await(const HttpRequestPtr& r) {
    // About 4 s of real sleeping at most. The frames are what deliver the result; the sleeps give
    // the network time to work.
    for (int i = 0; i < 2000 && !r->done(); ++i) {
      engine->Frame(0.016f);
      if (!r->done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return r->done();
  }
  LocalServer server;
};

TEST_F(HttpTest, TextArrivesOnTheMainThreadBetweenFrames) {
  ASSERT_GT(server.port, 0);
  HttpClient http(*engine);
  auto main = std::this_thread::get_id();
  // A plain int is enough because the callback is expected on this same thread, inside a frame.
  int calls = 0;
  std::thread::id calledOn;
  auto r = http.Get(server.Url("/hello"), [&](const HttpResult& res) {
    ++calls;
    calledOn = std::this_thread::get_id();
    EXPECT_TRUE(res.ok);
  });
  // Holds however fast the server answers, since completion is published by a frame and none has
  // run yet.
  EXPECT_FALSE(r->done());
  EXPECT_EQ(http.pending(), 1u);
  ASSERT_TRUE(Await(r));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledOn, main);
  EXPECT_TRUE(r->result().ok);
  EXPECT_EQ(r->result().status, 200);
  EXPECT_EQ(r->result().text, "anna|120|x\nbo|90|y\n");
  EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpTest, FailuresReachTheCaller) {
  HttpOptions small;
  small.maxReplyBytes = 1024;
  HttpClient http(*engine, small);
  struct Case {
    std::string url;
    int status;
    // Matched as a substring of the error, so the rest of the wording may change.
    std::string errorPart;
  };
  // A port that was free a moment ago: nothing listens there.
  int closedPort = ClosedPort();
  const Case cases[] = {
      {server.Url("/missing"), 404, "HTTP 404"},
      {server.Url("/big"), 0, "larger than 1024"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", 0, "connect"},
      {"file:///etc/passwd", 0, "bad address"},
      {"javascript:alert(1)", 0, "bad address"},
  };
  for (const Case& c : cases) {
    std::string seen;
    auto r = http.Get(c.url, [&](const HttpResult& res) { seen = res.error; });
    // Refused addresses finish through the same path as network failures, so a caller needs just
    // one way to handle errors.
    ASSERT_TRUE(Await(r)) << c.url;
    EXPECT_FALSE(r->result().ok) << c.url;
    EXPECT_EQ(r->result().status, c.status) << c.url;
    EXPECT_NE(r->result().error.find(c.errorPart), std::string::npos) << c.url << ": " << r->result().error;
    EXPECT_EQ(seen, r->result().error);
  }
  EXPECT_TRUE(Logged("http: refused an address"));
}

TEST_F(HttpTest, FollowsRedirectsAndSendsTheEscapedPathAsIs) {
  HttpClient http(*engine);
  auto moved = http.Get(server.Url("/moved"));
  // Only the name is escaped, giving /echo/bo%20b/90. If the client escaped it again, the server
  // would decode %2520 to %20 and the echo would differ.
  auto echo = http.Get(server.Url("/echo/") + UrlEscape("bo b") + "/90");
  ASSERT_TRUE(Await(moved));
  ASSERT_TRUE(Await(echo));
  EXPECT_EQ(moved->result().text, "anna|120|x\nbo|90|y\n");
  ASSERT_TRUE(echo->result().ok) << echo->result().error;
  EXPECT_EQ(echo->result().text, "/echo/bo b/90");  // the server decodes %20 once
}

TEST_F(HttpTest, ReadTimeoutIsAnError) {
  HttpOptions quick;
  // Far shorter than the time Await allows, so the client's timeout ends the wait and not the loop
  // bound.
  quick.readTimeout = 0.2;
  HttpClient http(*engine, quick);
  auto r = http.Get(server.Url("/stall"));
  ASSERT_TRUE(Await(r));
  EXPECT_FALSE(r->result().ok);
  EXPECT_NE(r->result().error.find("no reply"), std::string::npos) << r->result().error;
  server.Release();
}

// Game code's way: a routine that waits for the page, as the lobby's web ping does.
class Asker : public Behaviour {
  BV_BEHAVIOUR(Asker)
 public:
  static void Describe(Fields<Asker>&) {}
  std::string url, text, error;
  bool finished = false;
  Routine Ask() {
    auto r = Services::Of(Engine::Current()).http().Get(url);
    // The predicate holds `r` by reference, which is valid across frames because `r` lives in the
    // suspended coroutine's own frame.
    co_await WaitUntil{[&r] { return r->done(); }};
    text = r->result().text;
    error = r->result().error;
    // Set last, so whoever polls this flag finds the text and error already filled in.
    finished = true;
  }
};

TEST_F(HttpTest, RoutineWaitsForTheReply) {
  GameObject& go = engine->CreateObject("asker");
  auto& asker = go.AddComponent<Asker>();
  asker.url = server.Url("/hello");
  Frames(1);
  asker.StartRoutine(asker.Ask(), "Ask");
  for (int i = 0; i < 2000 && !asker.finished; ++i) {
    engine->Frame(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(asker.finished);
  EXPECT_EQ(asker.error, "");
  EXPECT_EQ(asker.text.substr(0, 8), "anna|120");
}

TEST_F(HttpTest, CallbackSkippedWhenItsOwnerIsGone) {
  HttpClient http(*engine);
  GameObject& go = engine->CreateObject("asker");
  auto& owner = go.AddComponent<Asker>();
  int calls = 0;
  // Passing the owner ties the callback to that component. Using /stall ensures the reply cannot
  // arrive before the owner is destroyed.
  auto r = http.Get(server.Url("/stall"), owner, [&](const HttpResult&) { ++calls; });
  engine->Destroy(&go);
  Frames(1);
  server.Release();
  ASSERT_TRUE(Await(r));
  // The request itself still completes normally; just the callback is dropped.
  EXPECT_TRUE(r->result().ok);
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, StoppingTheClientCutsARequestInFlight) {
  int calls = 0;
  {
    HttpClient http(*engine);
    http.Get(server.Url("/stall"), [&](const HttpResult&) { ++calls; });
    // Waits, for about 2 s at most, until the handler is running; otherwise the client might be
    // destroyed before its request ever reached the server.
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard<std::mutex> lock(server.mutex);
        if (server.stalled > 0) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }  // returns without waiting for the reply
  // Gives any callback left behind a chance to run, so the zero count means something.
  Frames(3);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace bv::test
