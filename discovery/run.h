// One discovery run: the broadcast thread collects the agents that answer, the
// unicast thread identifies each address while the sets fill and reports the
// devices that qualify.  The run owns its state; Stop returns at once and the
// threads end within one request's time-out.  No wx here.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/engine.h"
#include "discovery/snmp_settings.h"

namespace lst::seek {

struct RunConfig {
  int caller = kModuleMode;
  int version = 1;  // 1, 3 or 13
  std::string idFile;
  bool ipSearch = true, ipxSearch = false, ipv4Search = true, ipv6Search = false;
  bool ipv4Present = true, ipv6Installed = false, ipxUsable = false, discoveryIpv6 = true;
  RangeFilter range;
  unsigned familyFlags = 0;  // numeric callers
  std::string community;     // the run community (module mode)
  // Where the broadcasts go.
  std::string ipv4Target = "255.255.255.255:161";
  std::string ipv6Target = "FF02::1/161";
};

struct FoundDevice {
  std::string name, address, location, model;
  int version = 1;
};

// Guards the product lookups of an identification and of the dialog's selection.
std::mutex& ProductLock();

class DiscoveryRun {
 public:
  using RowSink = std::function<void(const FoundDevice&)>;
  DiscoveryRun(RunConfig cfg, RowSink onRow, std::function<void()> onFinish);
  ~DiscoveryRun();
  DiscoveryRun(const DiscoveryRun&) = delete;
  DiscoveryRun& operator=(const DiscoveryRun&) = delete;

  // Decrypts the IdFile (v3) and starts both threads.
  void Start();
  // Sets the stop flag; the threads end on their own.
  void Stop() { sets_.stop = true; }
  // Waits for both threads.
  void Join();
  // Both threads have ended (or never started).
  bool Done() const { return live_ == 0; }
  bool IdFileValid() const { return idValid_; }

  // Identification of one address (also used by the walk).
  void BroadCastQuery(const std::string& address, int version);

 private:
  void FnBroadCast();
  void FnUnicast();
  void Broadcast(Proto proto, int seconds, UdpAddressCollection& set, int version);
  bool Uses(Proto proto) const;
  // The per-address time-out ("TimeOut" in hundredths), read once per run.
  int RequestTimeout(const SeekLanguage& lang) const;
  std::string CommunityForRequest() const;

  RunConfig cfg_;
  RowSink onRow_;
  std::function<void()> onFinish_;
  RunSets sets_;
  V3Credentials cred_;
  bool idValid_ = false;
  bool hasLanguage_ = false;
  int requestTimeout_ = 3;
  std::string model67_, model68_;
  std::atomic<int> live_{0};
  std::thread broadcast_, unicast_;
};

}  // namespace lst::seek
