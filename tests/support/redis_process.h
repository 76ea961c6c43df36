// A redis-server of the test's own: a free port on 127.0.0.1, its own temporary folder, nothing
// saved to disk; stopped when destroyed. Start gives null (with the reason) when redis-server is
// not installed or does not answer, so that a test can skip with a message.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace bv::test {

class RedisProcess {
 public:
  // why must not be null: each failure writes to it unchecked.
  static std::unique_ptr<RedisProcess> Start(std::string* why) {
    std::string binary = Find("redis-server");
    if (binary.empty()) {
      *why = "redis-server is not installed (scripts/deps installs it)";
      return nullptr;
    }
    uint16_t port = FreePort();
    if (port == 0) {
      *why = "no free TCP port for redis-server";
      return nullptr;
    }
    std::unique_ptr<RedisProcess> r(new RedisProcess);
    r->dir_ = FreshTempDir("redis");
    r->port_ = port;
    // Made before the fork, so the child has nothing left to do but execl.
    std::string portText = std::to_string(port), dir = r->dir_.string(),
                log = (r->dir_ / "redis.log").string();
    pid_t pid = ::fork();
    if (pid < 0) {
      *why = "fork failed";
      return nullptr;
    }
    // The child leaves by _exit if execl returns, so it does not run on into the parent's code and
    // destructors.
    if (pid == 0) {
      ::execl(binary.c_str(), binary.c_str(), "--port", portText.c_str(), "--bind", "127.0.0.1", "--dir",
              dir.c_str(), "--save", "", "--appendonly", "no", "--daemonize", "no", "--logfile", log.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // From here the destructor owns the process: a return that drops r also kills and reaps it.
    r->pid_ = pid;
    // Started in a few milliseconds; given up on well after.
    for (int i = 0; i < 500; ++i) {
      if (r->Ping()) return r;
      int status = 0;
      // WNOHANG gives pid only once the child has exited, and that call reaps it. pid_ goes back
      // to 0 so that the destructor does not signal a number the system may have given to another
      // process.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        r->pid_ = 0;
        break;
      }
      // 500 rounds of 10 ms make some five seconds of sleep before giving up.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *why = "redis-server did not answer on port " + portText + " (see " + log + ")";
    return nullptr;
  }

  ~RedisProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  uint16_t port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

  // Sends one command in the inline form and returns the first line of the answer ("" on failure).
  std::string Command(const std::string& line) const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      std::string out = line + "\r\n";
      if (::send(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size())) {
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) answer.assign(buf, static_cast<size_t>(n));
      }
    }
    ::close(fd);
    // Without a line end find gives npos and substr keeps the whole answer, so an empty one stays
    // empty; "+PONG\r\n" becomes "+PONG".
    return answer.substr(0, answer.find("\r\n"));
  }

 private:
  RedisProcess() = default;

  bool Ping() const { return Command("PING") == "+PONG"; }

  static std::string Find(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    dirs += ":/usr/sbin:/usr/local/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
      size_t to = dirs.find(':', from);
      if (to == std::string::npos) to = dirs.size();
      std::string candidate = dirs.substr(from, to - from) + "/" + name;
      // An empty entry, as in "/bin::/usr/bin", has to == from and is skipped; otherwise it would
      // be tried as a file in the root folder.
      if (to > from && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      from = to + 1;
    }
    return "";
  }

  // Binding to port 0 makes the kernel pick a free port, getsockname reads it back, and closing
  // the socket leaves it for the server to bind. 0 means failure.
  static uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    return port;
  }

  std::filesystem::path dir_;
  uint16_t port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace bv::test
