// qzBoxGetAddressBook of a 20 MiB book from the box peer, against the curl
// program fetching the same URL (output discarded), in the same run.  Needs a
// private network namespace:
//   tests/netns-run.sh build/test/bench/box/box_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "box/lstbox.h"
#include "platform/memblock.h"
#include "platform/registry.h"
#include "tests/peers/box/box_peer.h"
#include "tests/peers/device/device_sim.h"
#include "bench/bench_ratio.h"

namespace {

// 20u << 20 is 20 × 1,048,576 = 20,971,520 bytes; the peer is told this size, and each library
// download must come back exactly this long.
constexpr size_t kBookBytes = 20u << 20;
constexpr double kBound = 1.2;
constexpr const char* kBookUrl = "http://127.0.0.1:80/StowlyBox/book/abook.xml";

std::string g_root;
BoxSession g_session{};
SnmpSettings g_snmp{};
// Each benchmark sets its own value to its mean seconds per fetch; one the filter skips stays at
// zero, and main compares the two after the runs.
double g_library = 0, g_curl = 0;  // seconds per fetch

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_GetAddressBook(benchmark::State& state) {
  BoxTransfer t{};
  std::strcpy(t.FilePath, "/StowlyBox/book/abook.xml");
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    DWORD rc = qzBoxGetAddressBook(&g_session, &t, nullptr, nullptr, nullptr, 0);
    total += Seconds(std::chrono::steady_clock::now() - t0);
    // The library hands the book back as a memory block whose handle travels in the integer field
    // Block; the loop frees it each iteration, success or not, so repeated fetches do not pile up
    // 20 MiB blocks.
    auto* block = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(t.Block));
    if (rc || GlobalSize(block) != kBookBytes) state.SkipWithError("download failed");
    GlobalFree(block);
  }
  g_library = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
}

// The baseline is curl's own time for the transfer (its "time_total"), so that
// the program's start does not count in our favour.
void BM_CurlProgram(benchmark::State& state) {
  double total = 0;
  std::string cmd = std::string("curl -s -f --noproxy '*' -o /dev/null -w '%{time_total}' ") +
                    kBookUrl;
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    double secs = -1;
    // secs stays -1 when popen fails or curl printed no number, so the check below flags that run.
    if (!p || std::fscanf(p, "%lf", &secs) != 1) secs = -1;
    int status = p ? pclose(p) : -1;
    if (status != 0 || secs < 0) state.SkipWithError("curl failed");
    // With UseManualTime this becomes the iteration's reported time, so curl's start-up and the
    // pipe read are left out; a failed run reports zero.
    state.SetIterationTime(secs > 0 ? secs : 0);
    total += secs;
  }
  g_curl = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
}

BENCHMARK(BM_GetAddressBook)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (!lst::test::InPrivateNetworkNamespace()) {
    std::fprintf(stderr, "run me in a private network namespace (tests/netns-run.sh)\n");
    return 77;
  }
  char templ[] = "/tmp/boxbench.XXXXXX";
  if (!mkdtemp(templ)) return 1;
  g_root = templ;
  std::filesystem::create_directories(g_root + "/profile");
  setenv("USERPROFILE", (g_root + "/profile").c_str(), 1);
  // TMPDIR points into the throwaway root, so temporary files go away with it.
  setenv("TMPDIR", g_root.c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (g_root + "/machine-hive.db").c_str(), 1);

  auto sim = std::make_unique<lst::test::DeviceSim>(g_root + "/device");
  auto peer = std::make_unique<lst::test::BoxPeer>(g_root + "/box");
  std::string why;
  if (!sim->Start(lst::test::DeviceSim::Fixture("box"), &why) ||
      !peer->Start("{\"book_size\": " + std::to_string(kBookBytes) + "}", &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::strcpy(g_session.Host, "127.0.0.1");
  std::strcpy(g_snmp.Community, "public");
  if (qzBoxOpenConnectionEx(&g_session, &g_snmp) || qzBoxAuthenticate(&g_session)) {
    std::fprintf(stderr, "cannot log in to the box peer\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Teardown runs in reverse order: the session closes while the peer still answers, then the peer
  // and the simulator stop, and only then is their folder removed.
  qzBoxCloseConnectionEx(&g_session);
  peer.reset();
  sim.reset();
  std::filesystem::remove_all(g_root);
  if (g_curl <= 0 || g_library <= 0) return 0;  // filtered out
  // For example, 24 ms against curl's 20 ms gives 1.20, equal to the bound.
  double ratio = g_library / g_curl;
  std::printf("qzBoxGetAddressBook %.1f ms, curl %.1f ms: ratio %.2f (bound %.1f)\n",
              g_library * 1e3, g_curl * 1e3, ratio, kBound);
  return lst::bench::WithinBound(ratio, kBound) ? 0 : 2;
}
