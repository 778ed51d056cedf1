// Identification of 20 lab agents (bridge br0 of a private network namespace):
// the run's BroadCastQuery of each address, next to net-snmp's snmpget of the
// same OIDs to each, one after another.  Prints the ratio against its bound.
//   tests/netns-run.sh build/test/bench/discovery/identify_bench
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_profile.h"
#include "discovery/run.h"
#include "tests/discovery/lab_device.h"
#include "tests/peers/device/device_sim.h"
#include "tests/peers/netlab/netlab.h"
#include "bench/bench_ratio.h"

namespace {

constexpr int kAgents = 20;
constexpr double kBound = 1.2;
constexpr const char* kDevice = lst::test::kLabDeviceJson;

std::string g_root;
std::vector<std::string> g_addresses;
// Points at the run made in main and is valid only while that local run lives; main clears it
// before returning.
lst::seek::DiscoveryRun* g_run = nullptr;
// Counts the devices the run's callback reports; BM_BroadCastQuery resets it before each pass.
std::atomic<int> g_rows{0};

void Identify() {
  for (const std::string& a : g_addresses) g_run->BroadCastQuery(a, 1);
}

int Snmpget(const std::string& address) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "", 1);
    setenv("SNMPCONFPATH", g_root.c_str(), 1);
    setenv("SNMP_PERSISTENT_DIR", g_root.c_str(), 1);
    // net-snmp loads no MIBs and takes its configuration and persistent folders from the throwaway
    // root, so the host's setup does not enter the timing; the tool's output is discarded.
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    // Sends five OIDs in one request per address, with a 3-second timeout and no retry. The exit
    // status is returned, but SnmpgetAll ignores it.
    execlp("snmpget", "snmpget", "-v1", "-c", "public", "-On", "-t", "3", "-r", "0", address.c_str(),
           "1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.11.1.1",
           "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.2.1.1", "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1.1",
           "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.4.1.1", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SnmpgetAll() {
  for (const std::string& a : g_addresses) Snmpget(a);
}

void BM_BroadCastQuery(benchmark::State& state) {
  for (auto _ : state) {
    g_rows = 0;
    Identify();
    // The pass must report exactly 20 devices; fewer or more marks the run as failed.
    if (g_rows != kAgents) state.SkipWithError("not every agent was listed");
  }
  state.SetItemsProcessed(state.iterations() * kAgents);
}

void BM_Snmpget(benchmark::State& state) {
  for (auto _ : state) SnmpgetAll();
  state.SetItemsProcessed(state.iterations() * kAgents);
}

BENCHMARK(BM_BroadCastQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snmpget)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!lst::test::InPrivateNetworkNamespace()) {
    std::cerr << "identify_bench: run it in a private network namespace\n";
    return 77;
  }
  g_root = lst::bench::SetUpBenchProfile(LISTARA_STAGE_DIR);
  lst::test::NetLab lab;
  std::string why;
  if (!lab.Up(&why)) {
    std::cerr << "identify_bench: " << why << "\n";
    return 1;
  }
  for (int host = 20; host < 20 + kAgents; ++host) {
    if (!lab.AddAgent(host, kDevice, g_root + "/agent" + std::to_string(host), &why)) {
      std::cerr << "identify_bench: " << why << "\n";
      return 1;
    }
    g_addresses.push_back("10.77.0." + std::to_string(host));
  }
  lst::seek::SetLibraryFolder(std::string(LISTARA_STAGE_DIR) + "/Common");
  if (LDDM::GetDiscoveryModule()->Load(std::string(LISTARA_STAGE_DIR) + "/Common/lstseek.mdl") != 0) {
    std::cerr << "identify_bench: the module file does not load\n";
    return 1;
  }
  // Every product is checked, so any of them can match an agent.
  for (LDDM::COID* p : LDDM::GetDiscoveryModule()->GetProducts()->List()) p->Checked = 1;
  lst::seek::RunConfig cfg;
  cfg.ipSearch = false;  // no broadcasts: only the identification is timed
  lst::seek::DiscoveryRun run(cfg, [](const lst::seek::FoundDevice&) { ++g_rows; }, nullptr);
  // One complete run is started and joined before timing; BroadCastQuery is then called on that
  // finished run.
  run.Start();
  run.Join();
  g_run = &run;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Runs five alternating passes of each. Element 2 of each set of five sorted times is the
  // median, and ms[0] / ms[1] compares BroadCastQuery with snmpget.
  std::vector<double> ms = lst::bench::InterleavedMediansMs({Identify, SnmpgetAll}, 5);
  double ratio = ms[0] / ms[1];
  std::cout << "BroadCastQuery " << ms[0] << " ms, snmpget " << ms[1] << " ms for " << kAgents
            << " addresses: ratio " << ratio << " (bound " << kBound << ")\n";
  benchmark::Shutdown();
  g_run = nullptr;
  std::filesystem::remove_all(g_root);
  return lst::bench::WithinBound(ratio, kBound) ? 0 : 1;
}
