// 1000 hits from the test slapd: GetLDAPData (search, mapping, result file)
// against ldapsearch writing the same search to a file, in the same run.
// With --check, exits 1 when GetLDAPData takes more than 1.5 times as long.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "bench/bench_profile.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/peers/device/device_sim.h"
#include "tests/peers/ldap/ldap_peer.h"
#include "bench/bench_ratio.h"

namespace {

using GetLdapDataFn = int (*)(const char*, const char*, const char*, const char*, const char*, int,
                              unsigned char, int, int, unsigned char, const char*);

constexpr const char* kBase = "ou=bulk,dc=example,dc=com";
constexpr const char* kFilter = "(objectClass=inetOrgPerson)";
constexpr double kBound = 1.5;
std::string g_root;
GetLdapDataFn g_search = nullptr;

void BM_GetLDAPData(benchmark::State& state) {
  for (auto _ : state) {
    // Expects GetLDAPData to return 1000 for the 1000 entries under kBase; any other count marks
    // the run as failed.
    int n = g_search("127.0.0.1", "", "", kBase, kFilter, 389, 0, 1, 1000, 0, "UTF-8");
    if (n != 1000) state.SkipWithError("GetLDAPData did not give 1000 entries");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_Ldapsearch(benchmark::State& state) {
  std::string out = g_root + "/ldapsearch.ldif";
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child sends its stdout to the LDIF file, so ldapsearch writes its results to disk.
      // _exit codes 126 and 127 report a failed redirect or exec through the status checked below.
      if (!freopen(out.c_str(), "w", stdout)) _exit(126);
      execlp("ldapsearch", "ldapsearch", "-x", "-LLL", "-o", "ldif-wrap=no", "-H",
             "ldap://127.0.0.1:389", "-z", "1000", "-b", kBase, kFilter,
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Any abnormal or non-zero exit, including the child's 126 or 127, flags the run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("ldapsearch failed");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// Real time is reported because ldapsearch runs in a child and the library waits on a socket;
// neither shows up in this process's CPU time.
BENCHMARK(BM_GetLDAPData)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Ldapsearch)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Keeps the real time of each run (the last one of a name, or its median when repeated).
class Keeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // A later run of the same function overwrites an earlier one. GetAdjustedRealTime gives the
      // time in the run's unit, milliseconds for both here, so the ratio has no unit.
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Iteration || median)
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void SetUpProfile() { g_root = lst::bench::SetUpBenchProfile(LISTARA_STAGE_DIR); }

}  // namespace

int main(int argc, char** argv) {
  if (!lst::test::InPrivateNetworkNamespace()) {
    std::cerr << "directory_bench: run it in a private network namespace "
                 "(tests/netns-run.sh directory_bench)\n";
    return 77;
  }
  bool check = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
      // Removes --check by shifting later arguments down, so benchmark::Initialize never sees it:
      // {prog, --check, --benchmark_filter=Ldap} becomes {prog, --benchmark_filter=Ldap} with argc
      // 2.
      for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  SetUpProfile();
  int rc = 0;
  {
    lst::test::LdapPeer peer(g_root + "/slapd");
    std::string why;
    if (!peer.Start(lst::test::LdapPeer::Directory::Main, &why)) {
      std::cerr << "directory_bench: " << why << "\n";
      return 1;
    }
    // LISTARA_STAGE, when set and non-empty, overrides the compiled-in stage folder.
    std::string common =
        std::string(getenv("LISTARA_STAGE") && *getenv("LISTARA_STAGE") ? getenv("LISTARA_STAGE")
                                                                        : LISTARA_STAGE_DIR) +
        "/Common";
    HMODULE lib = LoadLibrary((common + "/lstdir.so").c_str());
    g_search = lib ? GetProc<GetLdapDataFn>(lib, "GetLDAPData") : nullptr;
    if (!g_search) {
      std::cerr << "directory_bench: cannot load lstdir.so\n";
      return 1;
    }
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    FreeLibrary(lib);
    double ours = keeper.times["BM_GetLDAPData"], theirs = keeper.times["BM_Ldapsearch"];
    // A zero time means the filter left a benchmark out, so no ratio is formed; with --check that
    // also sets rc to 1. For example, 30 ms against 25 ms gives 1.2, under the 1.5 bound.
    if (ours > 0 && theirs > 0) {
      double ratio = ours / theirs;
      std::cout << "GetLDAPData / ldapsearch: " << ratio << " (bound " << kBound << ")\n";
      if (check && !lst::bench::WithinBound(ratio, kBound)) rc = 1;
    } else if (check) {
      rc = 1;
    }
  }
  // The peer's block has ended by now, so slapd has stopped before its folder under g_root is
  // removed.
  std::filesystem::remove_all(g_root);
  return rc;
}
