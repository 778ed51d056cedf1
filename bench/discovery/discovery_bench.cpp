// The module file: loading a large one and looking a device up in it, against
// one read of the file and a plain scan of the product ids as lower bounds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "discovery/lddm/module.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProducts = 2000;
constexpr int kResIds = 5000;

struct Fixture {
  std::string dir;
  std::string path;
  std::vector<std::string> ids;
  Fixture() {
    char templ[] = "/tmp/lstseekbench.XXXXXX";
    dir = mkdtemp(templ) ? templ : "/tmp";
    path = dir + "/large.mdl";
    LDDM::CDiscoveryModule m;
    m.Key = "LST";
    m.m_strLangDLLPath64 = "lstseekres6.so";
    for (int i = 0; i < kResIds; ++i) m.GenericResIDs.SetID("RES" + std::to_string(i), i);
    for (int i = 0; i < kProducts; ++i) {
      auto p = std::make_unique<LDDM::COID>(&m);
      p->ID = "1.3.6.1.4.1.32473.2.3." + std::to_string(100 + i);
      p->Key = "Model " + std::to_string(i);
      p->Enabled = p->Checked = 1;
      p->Priority = i;
      p->DriverTypes = {"PCL", "PS"};
      p->SpecificResIDs.SetID("FIND", 300 + i);
      ids.push_back(p->ID);
      m.Products->Add(std::move(p));
    }
    m.Checks.SetValue("SNMP", "v1:v2:v3");
    m.Save(path);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// Lower bound of a load: one read of the whole file.
void BM_ReadModuleFile(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(F().path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ReadModuleFile)->Unit(benchmark::kMicrosecond);

void BM_LoadModuleFile(benchmark::State& state) {
  for (auto _ : state) {
    LDDM::CDiscoveryModule m;
    benchmark::DoNotOptimize(m.Load(F().path));
  }
}
BENCHMARK(BM_LoadModuleFile)->Unit(benchmark::kMicrosecond);

// Lower bound of a lookup: a substring test against every product id.
void BM_ScanIds(benchmark::State& state) {
  const std::string oid = "1.3.6.1.4.1.32473.2.3.9999.1";
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& id : F().ids) hits += oid.find(id) != std::string::npos;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ScanIds)->Unit(benchmark::kMicrosecond);

// A device that matches no product: every product is visited.
void BM_FindByOidMiss(benchmark::State& state) {
  LDDM::CDiscoveryModule m;
  m.Load(F().path);
  for (auto _ : state) benchmark::DoNotOptimize(m.Products->FindByOid("1.3.6.1.4.1.32473.2.3.9999.1"));
}
BENCHMARK(BM_FindByOidMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
