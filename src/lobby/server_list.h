// The lobby's servers panel: the servers the player listed (and this machine's), each with its
// players online and round trip as a probe last found them; tapping one plays there, a typed
// "host:port" is added and used. The strip above the panel names the server in use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/net/server_probe.h"

namespace bv {

class InputField;
class Text;

class ServerList : public Behaviour {
  BV_BEHAVIOUR(ServerList)
 public:
  Ref<GameObject> panel;
  Ref<Transform> rowHolder;
  Ref<InputField> addressField;
  Ref<Text> currentText;  // the strip: the server in use
  Ref<Text> noticeText;   // why a typed address was refused
  float probeSeconds = 5;
  float rowSpacing = 6;

  static void Describe(Fields<ServerList>& f);

  void Update() override;
  void OnDestroy() override;

  // Controls.
  void OpenServers();
  void CloseServers();
  void AddServer();
  void UseServer(const std::string& address);  // "" is this machine's
  void Dump(DumpWriter& out) const override;

  struct Entry {
    std::string address;  // "" for this machine's
    net::ServerProbe probe;
    net::ServerProbe::Result last;
    bool probed = false;
  };
  const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }

 private:
  void Refresh();
  void ProbeAll();
  void BuildRows();
  std::string InUse() const;

  std::vector<std::unique_ptr<Entry>> entries_;
  double nextProbe_ = 0;
  std::string rowsShown_;
};

// One row of the servers panel; uses its server when pressed.
class ServerRowController : public Behaviour {
  BV_BEHAVIOUR(ServerRowController)
 public:
  std::string address;
  static void Describe(Fields<ServerRowController>& f);
  void Use();
};

}  // namespace bv
