/*
 * Runs headless game engines inside one process, one per client, and measures what they cost this
 * process and the server. Rig owns the engines: it joins them to rooms, steps them in turn on the
 * calling thread at a paced rate, and disconnects them. RunBotLoad connects its counter probes
 * first, waits for the fighters to appear, then brackets a timed run with readings of frames, CPU
 * time and host counters, and prints the differences as rates. During paced runs the probes are
 * serviced from the callback handed to Run, so that callback must keep pumping them.
 */
#include "loadgen_bots.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "game_registry.h"
#include "loadgen_stats.h"
#include "match/bot_controller.h"
#include "match/quick_start.h"
#include "match/scoreboard.h"
#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "platform/net/client.h"
#include "player/player_controller.h"

namespace loadgen {

namespace {

// Client i joins room i / 5, so 12 clients fill rooms 0 to 4, 5 to 9 and 10 to 11. Kills steps by
// the same constant to find each room's first client.
constexpr int kPerRoom = 5;
constexpr float kFrame = 1.0f / 60;

// Sums the CPU time of all threads in the process, so a difference can exceed the wall time: 3 CPU
// seconds over 2 wall seconds is 1.5 cores.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct GameClient {
  std::unique_ptr<bv::Engine> engine;
  // Set once when the bot is attached and not cleared afterwards, so Driven counts clients that
  // have reached the match at some time.
  bool driven = false;
  int frames = 0;
};

// One frame of every client, then a wait for the next sixtieth of a second.
class Rig {
 public:
  Rig(const BotLoadOptions& o, std::filesystem::path dir) : o_(o), dir_(std::move(dir)) {}

  // Gives up at the first client that cannot join. The ones joined before it stay in clients_
  // until the Rig is destroyed.
  bool Start() {
    level_ = bv::BotLevelNamed(o_.botLevel).value_or(bv::BotLevel::Normal);
    for (int i = 0; i < o_.clients; ++i) {
      bv::EngineConfig cfg;
      cfg.contentDir = BV_CONTENT_DIR;
      // A separate data folder for each engine keeps the clients from writing over one another's
      // files.
      cfg.dataDir = dir_ / std::to_string(i);
      std::filesystem::create_directories(cfg.dataDir);
      // Each client gets its own repeatable seed. Counting from 1 avoids 0, which the game's
      // --seed option describes as taken from the clock.
      cfg.seed = static_cast<uint32_t>(i + 1);
      cfg.echoLog = false;
      auto e = std::make_unique<bv::Engine>(cfg);
      bv::EngineScope scope(*e);
      bv::InstallGame(*e);
      const std::string room =
          "loadgen-bots-" + std::to_string(getpid()) + "-" + std::to_string(i / kPerRoom);
      std::string bad =
          bv::StartQuickMatch(*e, {o_.level, room, "bot" + std::to_string(i), o_.server, false});
      if (!bad.empty()) {
        std::fprintf(stderr, "loadgen: %s\n", bad.c_str());
        return false;
      }
      // Only the pointer moves. The engine keeps its address, so the scope opened on it above
      // stays valid until the end of this pass.
      clients_.push_back({std::move(e)});
    }
    return true;
  }

  void Frame() {
    for (auto& c : clients_) {
      bv::EngineScope scope(*c.engine);
      c.engine->Frame(kFrame);
      ++c.frames;
      if (c.driven) continue;
      // LocalPlayerInstance takes no engine, so the scope opened above ties it to this client. It
      // is polled each frame until it returns a player, and the driven flag then prevents a second
      // bot.
      if (bv::GameObject* own = bv::PlayerController::LocalPlayerInstance()) {
        auto& bot = own->AddComponent<bv::BotController>();
        bot.level = level_;
        c.driven = true;
      }
    }
  }

  // Frames paced to the clock for `seconds`, or until done() holds.
  template <class Done>
  void Run(double seconds, Done done) {
    const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
    auto next = Clock::now();
    const auto until =
        next + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // done() is called before each frame, which makes it a per-frame hook as well as a stop test.
    while (Clock::now() < until && !done()) {
      Frame();
      // If a frame begun at 0 ms takes 40 ms, the deadline of 16.7 ms has passed and moves to 40,
      // so the next one is 56.7 ms rather than 33.3.
      next += tick;
      if (Clock::now() < next)
        std::this_thread::sleep_until(next);
      else
        next = Clock::now();  // behind: no catching up in a burst
    }
  }

  // Every host a client plays on: the front host and the ones rooms were handed over to.
  std::vector<std::string> Hosts() const {
    std::vector<std::string> out = {o_.server};
    for (auto& c : clients_) {
      std::string h = bv::NetworkClient::Of(*c.engine).serverAddress();
      if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
    }
    return out;
  }
  int Driven() const {
    return static_cast<int>(
        std::count_if(clients_.begin(), clients_.end(), [](auto& c) { return c.driven; }));
  }
  int Frames() const {
    int n = 0;
    for (auto& c : clients_) n += c.frames;
    return n;
  }
  // Kills counted in each room, as its first client sees them.
  int Kills() const {
    int n = 0;
    // For 12 clients this visits 0, 5 and 10. Asking every client would count the same room's
    // kills up to five times. Players with no kill property, or one that is not an int32, add
    // nothing.
    for (size_t i = 0; i < clients_.size(); i += kPerRoom) {
      bv::Engine& e = *clients_[i].engine;
      bv::EngineScope scope(e);
      bv::NetworkClient& net = bv::NetworkClient::Of(e);
      for (bv::PlayerRef p : net.playerList())
        if (const bv::NetValue* v = net.PlayerProperty(p, bv::kPlayerKills))
          if (auto* k = std::get_if<int32_t>(v)) n += *k;
    }
    return n;
  }
  void Stop() {
    for (auto& c : clients_) {
      bv::EngineScope scope(*c.engine);
      bv::NetworkClient::Of(*c.engine).Disconnect();
    }
    // Steps the engines ten more times, unpaced, between the disconnect and their destruction.
    for (int i = 0; i < 10; ++i) Frame();
    clients_.clear();
  }

 private:
  // A reference, so the options must outlive the Rig.
  const BotLoadOptions& o_;
  std::filesystem::path dir_;
  bv::BotLevel level_ = bv::BotLevel::Normal;
  std::vector<GameClient> clients_;
};

}  // namespace

int RunBotLoad(const BotLoadOptions& o) {
  const auto dir = std::filesystem::temp_directory_path() / ("brawlvane-loadgen-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Only a failed Start turns this into 1. Clients that miss the match are reported on stderr and
  // the measurement goes ahead.
  int code = 0;
  {
    // Connected before the clients: a set whose room hosts are full refuses new hellos.
    StatsProbes probes;
    probes.Add(o.server);
    probes.WaitWelcomed();
    Rig rig(o, dir);
    if (!rig.Start()) code = 1;
    if (code == 0) {
      rig.Run(60, [&] {
        probes.Pump();
        return rig.Driven() == o.clients;
      });
      if (rig.Driven() < o.clients)
        std::fprintf(stderr, "loadgen: %d of %d clients reached the match\n", rig.Driven(), o.clients);
      rig.Run(2, [&] {  // the fighters spread out
        probes.Pump();
        return false;
      });

      // Asked only now because rooms may have been handed to other hosts while the clients joined.
      // Add ignores hosts it already has.
      for (auto& h : rig.Hosts()) probes.Add(h);
      probes.WaitWelcomed();
      // No host is added after this point, so index i means the same host here, in before and in
      // after.
      const std::vector<std::string> hosts = probes.hosts();
      std::vector<net::Stats> before, after;
      std::vector<bool> have, haveAfter;
      // The counters are read before the local baselines here and after the closing readings
      // below, so waiting for answers does not inflate the clients' CPU or wall time.
      probes.Get(before, have);
      const int frames0 = rig.Frames();
      const double cpu0 = CpuSeconds();
      const auto wall0 = Clock::now();
      rig.Run(o.seconds, [&] {
        probes.Pump();
        return false;
      });
      const double cpu = CpuSeconds() - cpu0;
      const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
      const int frames = rig.Frames() - frames0;
      probes.Get(after, haveAfter);
      const std::vector<bool> both = probes.BothAnswered(have, haveAfter);
      const bool haveStats = std::all_of(both.begin(), both.end(), [](bool b) { return b; });
      // 3000 frames from 5 clients over 10 seconds give 600 per client, printed as 60 per second.
      const double perClientFrames = static_cast<double>(frames) / std::max(1, o.clients);

      nlohmann::json out;
      out["mode"] = "bots";
      out["clients"] = o.clients;
      out["clients_in_match"] = rig.Driven();
      out["level"] = o.level;
      out["bot_level"] = o.botLevel;
      out["seconds"] = wall;
      out["frames_per_client_per_s"] = perClientFrames / wall;
      out["cpu_cores"] = cpu / wall;
      out["cpu_per_client"] = cpu / wall / std::max(1, o.clients);  // of one core
      out["cpu_ms_per_client_frame"] = frames > 0 ? cpu * 1000 / frames : 0;
      out["kills"] = rig.Kills();
      if (haveStats) {
        // Despite its type, d collects per-second rates summed over the hosts, not raw counters.
        net::Stats d{};
        double busy = 0;
        for (size_t i = 0; i < hosts.size(); ++i) {
          // Each host is timed by its own uptime, since its two readings lie further apart than
          // the local clock's.
          const double hs = (after[i].uptimeMicros - before[i].uptimeMicros) / 1e6;
          if (hs <= 0) continue;
          auto add = [hs](uint64_t& into, uint64_t a, uint64_t b) {
            // Each host's rate is cut to a whole number before summing: 1005 more messages in 10
            // seconds adds 100.
            into += static_cast<uint64_t>(static_cast<double>(a - b) / hs);
          };
          add(d.messagesIn, after[i].messagesIn, before[i].messagesIn);
          add(d.messagesOut, after[i].messagesOut, before[i].messagesOut);
          add(d.bytesIn, after[i].bytesIn, before[i].bytesIn);
          add(d.bytesOut, after[i].bytesOut, before[i].bytesOut);
          add(d.datagramsIn, after[i].datagramsIn, before[i].datagramsIn);
          add(d.datagramsOut, after[i].datagramsOut, before[i].datagramsOut);
          busy += static_cast<double>(after[i].busyMicros - before[i].busyMicros) / (hs * 1e6);
        }
        const double n = std::max(1, o.clients);
        out["server_hosts"] = hosts.size();
        out["server_messages_in_per_s"] = d.messagesIn;
        out["server_messages_out_per_s"] = d.messagesOut;
        out["server_bytes_in_per_s"] = d.bytesIn;
        out["server_bytes_out_per_s"] = d.bytesOut;
        out["server_busy_cores"] = busy;
        // Directions flip here: what the server takes in is what the clients send up.
        out["client_messages_up_per_s"] = static_cast<double>(d.messagesIn) / n;
        out["client_up_bytes_per_s"] = static_cast<double>(d.bytesIn) / n;
        out["client_down_bytes_per_s"] = static_cast<double>(d.bytesOut) / n;
        // As the protocol-level loadgen counts them (its figures add the IP and UDP headers).
        out["client_up_datagrams_per_s"] = static_cast<double>(d.datagramsIn) / n;
        out["client_down_datagrams_per_s"] = static_cast<double>(d.datagramsOut) / n;
      } else {
        std::fprintf(stderr, "loadgen: a host did not report its counters; the server's figures left out\n");
      }
      std::printf("%s\n", bv::JsonText(out).c_str());
      rig.Stop();
    }
  }
  // Runs after the block has ended, so the engines are gone before their data folders are deleted.
  std::filesystem::remove_all(dir);
  return code;
}

}  // namespace loadgen
