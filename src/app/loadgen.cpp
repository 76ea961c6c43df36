// brawlvane-loadgen: rooms of five protocol-level clients that send the game's real traffic to a
// room server, then one JSON line with what the server and the clients saw. With --bots, real
// headless game clients driven by bots instead (loadgen_bots.h).
//
// Per client and frame (60 per second): the four calls an idle fighter sends every frame, a state
// stream of the fighter's six values; once a second a skill spawn call; a property write per kill.
// The stream's two integers carry the send time, so receivers measure the relay latency; idle
// fighters send their unchanged stream once a second, as the game does. The idle
// calls are state-like in the game, so they pass the same repeat filter as the game's client.
#include <poll.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "loadgen_bots.h"
#include "loadgen_stats.h"
#include "platform/core/json_text.h"
#include "platform/net/client.h"
#include "platform/net/link.h"
#include "platform/net/protocol.h"
#include "platform/net/repeat_filter.h"
#include "platform/net/view.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace net = bv::net;
constexpr int kPlayersPerRoom = 5;
constexpr size_t kIpUdpHeader = 28;
const char* const kIdleCalls[] = {"ChargeDuafalse", "StopChargeidle", "StopParticle", "CurrentBulletMore"};

struct Options {
  std::string server;
  int rooms = 1, threads = 12;
  double seconds = 10, killSeconds = 10, frameRate = 60;
  int probeEvery = 20;  // one room in this many measures latency
  bool idle = false;
};

struct Bot {
  std::unique_ptr<net::Link> link;  // one socket per client, like the game
  std::string address;              // the host it talks to: the front host, then its room's shard
  int32_t actor = 0;
  uint32_t view = 0;
  bool joined = false;
  bool full = false;   // told "server full": not retried
  bool probe = false;  // reads as soon as something arrives; only probes time the relay
  net::OutgoingNames names;
  net::RepeatFilter repeats;
  double phase = 0;
  int64_t nextFrame = 0;
  int frames = 0, kills = 0;
  int attempts = 0;           // connections that failed before the room was joined
  int64_t retryAt = -1;       // when the next one starts (-1: none due)
  net::LinkTraffic measured;  // over the measurement window
};

struct RoomRig {
  std::vector<Bot> bots;
  bool probe = false;  // reads all the time to time the relay; left out of the per-client bytes
};

int64_t Micros(Clock::time_point epoch) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count();
}

void SendWriter(net::Link& link, net::Writer& w, uint8_t channel) {
  link.Send(w, channel);
  w.Clear();
}

uint32_t NameId(Bot& b, net::Writer& w, const std::string& name) {
  auto id = b.names.Of(name);
  if (id.fresh) w.Add(net::DefineName{id.id, name});
  return id.id;
}

struct Shared {
  Options opt;
  Clock::time_point epoch;
  std::atomic<int> joined{0}, full{0}, handedOver{0}, retried{0}, dropped{0};
  // go: the measurement window opens; over: it has closed (the clients play on until stop).
  std::atomic<bool> go{false}, over{false}, stop{false};
  std::atomic<uint64_t> upBytes{0}, downBytes{0}, upDatagrams{0}, downDatagrams{0};
  std::atomic<int> measuredClients{0};
  std::mutex hostsMutex;
  std::vector<std::string> hosts;  // every host a client joined a room on
  void JoinedOn(const std::string& host) {
    std::lock_guard lock(hostsMutex);
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
  }
};

class Worker {
 public:
  Worker(Shared& sh, int firstRoom, int rooms) : sh_(sh), firstRoom_(firstRoom) { rigs_.resize(rooms); }

  void Run() {
    std::mt19937 rng(static_cast<uint32_t>(firstRoom_ * 7919 + 1));
    std::uniform_real_distribution<double> phase(0, 1);
    for (size_t i = 0; i < rigs_.size(); ++i) {
      auto& r = rigs_[i];
      r.probe = (firstRoom_ + static_cast<int>(i) + 1) % sh_.opt.probeEvery == 0;
      r.bots.resize(kPlayersPerRoom);
      for (auto& b : r.bots) {
        Connect(b, sh_.opt.server);
        b.phase = phase(rng);
        b.probe = r.probe;
      }
    }
    int64_t frameMicros = static_cast<int64_t>(1e6 / sh_.opt.frameRate);
    bool started = false, ended = false;
    while (!sh_.stop) {
      if (started && !ended && sh_.over) {
        ended = true;
        for (auto& r : rigs_)
          for (auto& b : r.bots) b.measured = b.link->traffic();
      }
      // Clients on their way in (and, until the measurement, all): read once a frame, as the
      // game's client does, and tried again after a failed connection.
      for (size_t i = 0; i < rigs_.size(); ++i)
        for (auto& b : rigs_[i].bots) {
          if (b.joined && started) continue;
          int64_t now = Micros(sh_.epoch);
          if (b.retryAt >= 0 && now >= b.retryAt) {
            b.retryAt = -1;
            ++sh_.retried;
            Connect(b, sh_.opt.server);
          }
          if (now < b.nextFrame) continue;
          b.nextFrame = now + frameMicros;
          Service(b, static_cast<int>(i) + firstRoom_);
        }
      if (sh_.go && !started) {
        started = true;
        int64_t now = Micros(sh_.epoch);
        for (auto& r : rigs_)
          for (auto& b : r.bots) {
            b.link->Flush();
            b.link->ResetTraffic();
            b.nextFrame = now + static_cast<int64_t>(b.phase * frameMicros);
          }
        latency_.clear();
        late_.clear();
        framesSent_ = 0;
      }
      if (started) {
        int64_t nextDue = Micros(sh_.epoch) + 5000;
        for (size_t i = 0; i < rigs_.size(); ++i)
          for (auto& b : rigs_[i].bots) {
            int64_t now = Micros(sh_.epoch);
            // A game client reads once a frame, just before it sends; probes also read as soon as
            // something arrives (below).
            if (b.joined && now >= b.nextFrame) {
              if (!sh_.over) late_.push_back(static_cast<uint32_t>(now - b.nextFrame));
              Service(b, static_cast<int>(i) + firstRoom_);
              if (!b.joined) continue;  // its link went down
              Frame(b, Micros(sh_.epoch));
              b.link->Flush();
              if (!sh_.over) ++framesSent_;
              // Behind by a whole frame or more: those frames are missed, as a game that stalls
              // misses them (no burst), and the client keeps its own phase: moved to "now", the
              // clients of a late thread would all send in step from then on.
              b.nextFrame += frameMicros;
              while (b.nextFrame + frameMicros <= now) b.nextFrame += frameMicros;
            }
            if (b.joined) nextDue = std::min(nextDue, b.nextFrame);
          }
        WaitForProbes(nextDue - Micros(sh_.epoch));
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    }
    for (auto& r : rigs_)
      for (auto& b : r.bots) {
        if (!r.probe && b.joined) {
          const net::LinkTraffic& t = b.measured;
          sh_.upBytes += t.sentBytes + kIpUdpHeader * t.sentDatagrams;
          sh_.downBytes += t.receivedBytes + kIpUdpHeader * t.receivedDatagrams;
          sh_.upDatagrams += t.sentDatagrams;
          sh_.downDatagrams += t.receivedDatagrams;
          ++sh_.measuredClients;
        }
      }
    Goodbye();
  }

  std::vector<uint32_t> latency_;
  std::vector<uint32_t> late_;  // how late each frame ran, in microseconds
  uint64_t framesSent_ = 0;

 private:
  // Says goodbye on every link and waits (bounded) for the answers, so that the server frees the
  // peers at once instead of timing them out.
  void Goodbye() {
    for (auto& r : rigs_)
      for (auto& b : r.bots)
        if (b.link->up()) b.link->DisconnectLater();
    auto until = Clock::now() + std::chrono::seconds(3);
    for (bool open = true; open && Clock::now() < until;) {
      open = false;
      for (auto& r : rigs_)
        for (auto& b : r.bots) {
          if (!b.link) continue;
          bool down = false;
          b.link->Service(0,
                          [&](net::LinkEvent& e) { down |= e.kind == net::LinkEvent::Kind::Disconnected; });
          if (down || !b.link->up())
            b.link.reset();
          else
            open = true;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& r : rigs_)
      for (auto& b : r.bots) b.link.reset();
  }

  void Connect(Bot& b, const std::string& address) {
    b.address = address;
    b.link = std::make_unique<net::Link>();
    b.link->Connect(b.address, {.validate = false}, nullptr);
  }

  // The room lives on another host: connect there (an empty host: the one of --server).
  void HandOver(Bot& b, const net::MoveTo& m) {
    std::string host = m.host;
    if (host.empty()) host = sh_.opt.server.substr(0, sh_.opt.server.rfind(':'));
    Connect(b, host + ":" + std::to_string(m.port));
    ++sh_.handedOver;
  }

  // Sleeps until the next frame is due or a probe's socket has something to read, and reads it.
  void WaitForProbes(int64_t micros) {
    if (probeFds_.empty())
      for (size_t i = 0; i < rigs_.size(); ++i)
        if (rigs_[i].probe)
          for (auto& b : rigs_[i].bots) {
            probeFds_.push_back(pollfd{b.link->socket(), POLLIN, 0});
            probeBots_.emplace_back(&b, static_cast<int>(i) + firstRoom_);
          }
    micros = std::clamp<int64_t>(micros, 0, 5000);
    timespec ts{0, static_cast<long>(micros * 1000)};
    int n = ppoll(probeFds_.data(), probeFds_.size(), &ts, nullptr);
    if (n <= 0) return;
    for (size_t k = 0; k < probeFds_.size(); ++k)
      if (probeFds_[k].revents & POLLIN) Service(*probeBots_[k].first, probeBots_[k].second);
  }

  void Service(Bot& b, int roomIndex) {
    b.link->Service(0, [&](net::LinkEvent& e) {
      if (e.kind == net::LinkEvent::Kind::Disconnected) {
        if (b.joined) {
          b.joined = false;
          ++sh_.dropped;
          std::fprintf(stderr, "loadgen: a client in room %d lost its link to %s (reason %u)\n", roomIndex,
                       b.address.c_str(), e.disconnectData);
        } else if (!b.full) {
          // As the game's client does: again after 1, 2, 4 ... s.
          b.retryAt = Micros(sh_.epoch) + static_cast<int64_t>(bv::ReconnectDelay(++b.attempts, 8) * 1e6);
        }
        return;
      }
      if (e.kind == net::LinkEvent::Kind::Connected) {
        net::Writer w;
        w.Add(net::Hello{net::kProtocolVersion, "loadgen", "bot"});
        w.Add(net::EnterRoom{"lg-" + std::to_string(roomIndex), kPlayersPerRoom,
                             static_cast<uint8_t>(net::JoinMode::JoinOrCreate)});
        SendWriter(*b.link, w, net::kReliableChannel);
        return;
      }
      int64_t now = Micros(sh_.epoch);
      for (auto& m : e.messages) {
        if (auto* to = std::get_if<net::MoveTo>(&m)) {
          moves_.emplace_back(&b, *to);
        } else if (auto* f = std::get_if<net::OpFailed>(&m)) {
          if (f->code == static_cast<uint8_t>(net::ErrorCode::ServerFull)) ++sh_.full, b.full = true;
        } else if (auto* r = std::get_if<net::Refused>(&m)) {
          // A front host whose room hosts are all full says so at the hello already.
          if (r->code == static_cast<uint8_t>(net::ErrorCode::ServerFull)) ++sh_.full, b.full = true;
        } else if (auto* j = std::get_if<net::RoomJoined>(&m)) {
          b.actor = j->actor;
          b.view = static_cast<uint32_t>(j->actor) * net::kViewsPerActor + 1;
          net::Writer w;
          w.Add(net::Spawn{b.view, "stickman", {}, 0});
          SendWriter(*b.link, w, net::kReliableChannel);
          b.joined = true;
          ++sh_.joined;
          sh_.JoinedOn(b.address);
        } else if (std::holds_alternative<net::PlayerEntered>(m)) {
          b.repeats.ForgetAll();
        } else if (auto* s = std::get_if<net::Streamed>(&m)) {
          // Bots that read once a frame would add their wait for the frame.
          if (b.probe && s->values.size() >= 3 && sh_.go && !sh_.over) {
            auto* lo = std::get_if<int32_t>(&s->values[1]);
            auto* hi = std::get_if<int32_t>(&s->values[2]);
            if (lo && hi) {
              int64_t sent = (static_cast<int64_t>(*hi) << 31) | *lo;
              latency_.push_back(static_cast<uint32_t>(std::max<int64_t>(0, now - sent)));
            }
          }
        }
      }
    });
    // Not inside the link's own callback: the hand-over replaces the link.
    for (auto& [bot, to] : moves_) HandOver(*bot, to);
    moves_.clear();
  }

  void Frame(Bot& b, int64_t now) {
    net::Writer rel, str;
    for (const char* c : kIdleCalls) {
      uint32_t id = NameId(b, rel, c);
      b.repeats.Hold(net::Call{b.view, id, 0, {}});
    }
    auto release = [&b, &rel] {
      for (auto& c : b.repeats.Release()) rel.Add(c);
    };
    if (!sh_.opt.idle) {
      int perSecond = static_cast<int>(sh_.opt.frameRate);
      if (b.frames % perSecond == 0) {
        release();
        b.repeats.Forget(b.view);
        rel.Add(net::Call{b.view,
                          NameId(b, rel, "SpawnBullet14"),
                          0,
                          {bv::NetValue(bv::PlayerRef(b.actor)), bv::NetValue(true)}});
      }
      if (b.frames > 0 && b.frames % static_cast<int>(sh_.opt.killSeconds * perSecond) == 0) {
        release();
        rel.Add(net::SetProps{b.actor, {{"Kills", bv::NetValue(++b.kills)}}});
      }
      bv::Vec3 one(1, 1, 1);
      str.Add(net::Stream{
          b.view,
          {bv::NetValue(bv::PlayerRef(b.actor)), bv::NetValue(static_cast<int32_t>(now & 0x7fffffff)),
           bv::NetValue(static_cast<int32_t>(now >> 31)), bv::NetValue(one), bv::NetValue(one),
           bv::NetValue(one)}});
    } else if (b.frames % static_cast<int>(bv::kStreamRefreshSeconds * sh_.opt.frameRate) == 0) {
      // An idle fighter's unchanged state still goes out once per refresh period.
      bv::Vec3 one(1, 1, 1);
      str.Add(
          net::Stream{b.view,
                      {bv::NetValue(bv::PlayerRef(b.actor)), bv::NetValue(int32_t{0}),
                       bv::NetValue(int32_t{0}), bv::NetValue(one), bv::NetValue(one), bv::NetValue(one)}});
    }
    for (auto& c : b.repeats.EndFrame(static_cast<double>(now) / 1e6)) rel.Add(c);
    ++b.frames;
    SendWriter(*b.link, rel, net::kReliableChannel);
    SendWriter(*b.link, str, net::kStreamChannel);
  }

  Shared& sh_;
  int firstRoom_;
  std::vector<RoomRig> rigs_;
  std::vector<pollfd> probeFds_;
  std::vector<std::pair<Bot*, int>> probeBots_;
  std::vector<std::pair<Bot*, net::MoveTo>> moves_;
};

double Percentile(std::vector<uint32_t>& v, double p) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k] / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Load generator for the Brawlvane room server"};
  Options opt;
  app.add_option("--server", opt.server, "HOST:PORT of the room server (its front host)")->required();
  app.add_option("--rooms", opt.rooms, "Rooms of five clients")->check(CLI::Range(1, 1000));
  app.add_option("--seconds", opt.seconds, "How long to measure")->check(CLI::PositiveNumber);
  app.add_option("--threads", opt.threads, "Client threads")->check(CLI::Range(1, 64));
  app.add_option("--kill-seconds", opt.killSeconds, "Seconds between one client's kills (property writes)");
  app.add_option("--probe-every", opt.probeEvery, "One room in this many measures the relay latency")
      ->check(CLI::Range(1, 1000));
  app.add_flag("--idle", opt.idle,
               "Idle fighters: only the per-frame idle calls, no stream changes, skills or kills");
  int bots = 0;
  loadgen::BotLoadOptions botOpt;
  app.add_option("--bots", bots,
                 "Real headless game clients instead (in rooms of five), each fighter driven by a bot")
      ->check(CLI::Range(1, 200));
  app.add_option("--level", botOpt.level, "With --bots: the level played");
  app.add_option("--bot-level", botOpt.botLevel, "With --bots: easy, normal or hard")
      ->check(CLI::IsMember({"easy", "normal", "hard"}));
  CLI11_PARSE(app, argc, argv);
  {
    std::string host, err;
    uint16_t port = 0;
    if (!net::Link::ParseAddress(opt.server, host, port, &err)) {
      std::fprintf(stderr, "loadgen: %s\n", err.c_str());
      return 1;
    }
  }

  if (bots > 0) {
    botOpt.server = opt.server;
    botOpt.clients = bots;
    botOpt.seconds = opt.seconds;
    return loadgen::RunBotLoad(botOpt);
  }

  // The front host's counters are asked for on a connection made now: once every room host is
  // full, a new one is refused at its hello.
  loadgen::StatsProbes probes;
  probes.Add(opt.server);
  probes.WaitWelcomed();

  Shared sh;
  sh.opt = opt;
  sh.epoch = Clock::now();
  int threads = std::min(opt.threads, opt.rooms);
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0, room = 0; t < threads; ++t) {
    int n = opt.rooms / threads + (t < opt.rooms % threads ? 1 : 0);
    workers.push_back(std::make_unique<Worker>(sh, room, n));
    room += n;
  }
  std::vector<std::thread> pool;
  for (auto& w : workers) pool.emplace_back([&w] { w->Run(); });

  int users = opt.rooms * kPlayersPerRoom;
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (sh.joined + sh.full < users && Clock::now() < deadline) probes.Idle(0.02);
  if (sh.joined < users)
    std::fprintf(stderr, "loadgen: %d of %d clients joined, %d got \"server full\"\n", sh.joined.load(),
                 users, sh.full.load());
  // Every host's own counters: the front host and each shard a client plays on.
  {
    std::lock_guard lock(sh.hostsMutex);
    for (auto& h : sh.hosts) probes.Add(h);
  }
  probes.WaitWelcomed();
  const std::vector<std::string> hosts = probes.hosts();
  std::vector<net::Stats> before, after;
  std::vector<bool> have, haveAfter;
  probes.Get(before, have);
  sh.go = true;
  const auto windowStart = Clock::now();
  for (auto until = windowStart +
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opt.seconds));
       Clock::now() < until;)
    probes.Idle(0.02);
  sh.over = true;
  const double secs = std::chrono::duration<double>(Clock::now() - windowStart).count();
  probes.Get(after, haveAfter);
  have = probes.BothAnswered(have, haveAfter, "; its figures left out");
  bool haveStats = std::all_of(have.begin(), have.end(), [](bool b) { return b; });
  sh.stop = true;
  for (auto& t : pool) t.join();

  std::vector<uint32_t> lat, late;
  uint64_t frames = 0;
  for (auto& w : workers) {
    lat.insert(lat.end(), w->latency_.begin(), w->latency_.end());
    late.insert(late.end(), w->late_.begin(), w->late_.end());
    frames += w->framesSent_;
  }
  auto rate = [](uint64_t a, uint64_t b, double s) { return static_cast<double>(a - b) / s; };
  nlohmann::json out;
  net::Stats sum{}, sumBefore{};
  int32_t serverUsers = 0;
  nlohmann::json perHost = nlohmann::json::array();
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (!have[i]) continue;
    const net::Stats &a = after[i], &b = before[i];
    double hs = (a.uptimeMicros - b.uptimeMicros) / 1e6;
    if (hs <= 0) continue;
    serverUsers += a.users - 1;  // less the counter probe
    perHost.push_back({{"host", hosts[i]},
                       {"users", a.users - 1},
                       {"rooms", a.rooms},
                       {"busy_fraction", static_cast<double>(a.busyMicros - b.busyMicros) / (hs * 1e6)},
                       {"datagrams_out_per_s", rate(a.datagramsOut, b.datagramsOut, hs)}});
    for (auto [x, y] : {std::pair{&sum, &a}, std::pair{&sumBefore, &b}}) {
      x->messagesIn += y->messagesIn;
      x->messagesOut += y->messagesOut;
      x->bytesIn += y->bytesIn;
      x->bytesOut += y->bytesOut;
      x->datagramsIn += y->datagramsIn;
      x->datagramsOut += y->datagramsOut;
      x->busyMicros += y->busyMicros;
    }
  }
  out["users_offered"] = users;
  out["users_joined"] = sh.joined.load();
  out["users_server_full"] = sh.full.load();
  out["handed_over"] = sh.handedOver.load();
  out["connections_retried"] = sh.retried.load();
  out["users_dropped"] = sh.dropped.load();
  out["concurrent_users"] = haveStats ? serverUsers : sh.joined.load();
  out["rooms"] = opt.rooms;
  out["idle"] = opt.idle;
  out["seconds"] = secs;
  out["hosts"] = perHost;
  out["server_messages_in_per_s"] = rate(sum.messagesIn, sumBefore.messagesIn, secs);
  out["server_messages_out_per_s"] = rate(sum.messagesOut, sumBefore.messagesOut, secs);
  out["server_bytes_in_per_s"] = rate(sum.bytesIn, sumBefore.bytesIn, secs) +
                                 kIpUdpHeader * rate(sum.datagramsIn, sumBefore.datagramsIn, secs);
  out["server_bytes_out_per_s"] = rate(sum.bytesOut, sumBefore.bytesOut, secs) +
                                  kIpUdpHeader * rate(sum.datagramsOut, sumBefore.datagramsOut, secs);
  out["server_datagrams_out_per_s"] = rate(sum.datagramsOut, sumBefore.datagramsOut, secs);
  out["server_busy_cores"] = static_cast<double>(sum.busyMicros - sumBefore.busyMicros) / (secs * 1e6);
  out["relay_latency_ms_p50"] = Percentile(lat, 0.50);
  out["relay_latency_ms_p99"] = Percentile(lat, 0.99);
  out["latency_samples"] = lat.size();
  // The loadgen's own health: frames per client and second (the game sends one datagram a frame)
  // and how late they ran; late frames mean the loadgen, not the server, is short of time.
  out["client_frames_per_s"] = static_cast<double>(frames) / std::max(1, sh.joined.load()) / secs;
  out["client_frame_late_ms_p50"] = Percentile(late, 0.50);
  out["client_frame_late_ms_p99"] = Percentile(late, 0.99);
  int measured = std::max(1, sh.measuredClients.load());
  double clientSecs = secs;  // the clients' counters cover the window too
  out["client_up_bytes_per_s"] = static_cast<double>(sh.upBytes) / measured / clientSecs;
  out["client_down_bytes_per_s"] = static_cast<double>(sh.downBytes) / measured / clientSecs;
  out["client_up_datagrams_per_s"] = static_cast<double>(sh.upDatagrams) / measured / clientSecs;
  out["client_down_datagrams_per_s"] = static_cast<double>(sh.downDatagrams) / measured / clientSecs;
  std::printf("%s\n", bv::JsonText(out).c_str());
  return 0;
}
