// Sorting a 3000-row contact list with CompareListItems, against the same sort
// with a plain byte comparison.  Prints the ratio of the medians against the
// bound of 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "core/window/list_sort.h"
#include "core/window/viewer_session.h"
#include "bench/bench_ratio.h"

using lst::core::ContactListItem;

namespace {

constexpr int kRows = 3000;
constexpr double kBound = 1.5;

std::vector<ContactListItem> MakeRows() {
  std::vector<ContactListItem> rows;
  std::mt19937 rng(11);
  const char* first[] = {"Anna", "bert", "Carla", "dieter", "Emil", "frieda", "Gustav", "hanna"};
  for (int i = 0; i < kRows; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %s%05u", first[rng() % 8], (i % 2) ? "Meyer" : "meier",
                  static_cast<unsigned>(rng() % 100000));
    char fax[32];
    std::snprintf(fax, sizeof fax, "+49 30 %07u", static_cast<unsigned>(rng() % 10000000));
    rows.push_back(ContactListItem{name, fax, std::string(name) + "@example.com", ""});
  }
  return rows;
}

std::vector<ContactListItem*> Pointers(std::vector<ContactListItem>& rows) {
  std::vector<ContactListItem*> p;
  for (auto& r : rows) p.push_back(&r);
  return p;
}

void SortWithCompare(std::vector<ContactListItem*> rows) { lst::core::SortListItems(rows, 0); }

void SortWithBytes(std::vector<ContactListItem*> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const ContactListItem* a, const ContactListItem* b) {
    return std::strcmp(a->ItemName.c_str(), b->ItemName.c_str()) < 0;
  });
}

void BM_CompareListItems(benchmark::State& state) {
  auto rows = MakeRows();
  auto p = Pointers(rows);
  for (auto _ : state) SortWithCompare(p);
}

void BM_PlainByteCompare(benchmark::State& state) {
  auto rows = MakeRows();
  auto p = Pointers(rows);
  for (auto _ : state) SortWithBytes(p);
}

BENCHMARK(BM_CompareListItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainByteCompare)->Unit(benchmark::kMicrosecond);

// Medians of the two sorts, timed in turns so that both see the same load.
std::pair<double, double> MedianMicros(const std::vector<ContactListItem*>& p) {
  std::vector<double> compare, bytes;
  auto time = [&](auto&& f) {
    auto s = std::chrono::steady_clock::now();
    f(p);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s).count();
  };
  for (int i = 0; i < 101; ++i) {
    compare.push_back(time(SortWithCompare));
    bytes.push_back(time(SortWithBytes));
  }
  std::nth_element(compare.begin(), compare.begin() + 50, compare.end());
  std::nth_element(bytes.begin(), bytes.begin() + 50, bytes.end());
  return {compare[50], bytes[50]};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto rows = MakeRows();
  auto p = Pointers(rows);
  auto [compare, bytes] = MedianMicros(p);
  double ratio = compare / bytes;
  std::printf("sort of %d rows: CompareListItems %.0f us, byte comparison %.0f us, ratio %.2f (bound %.1f)\n",
              kRows, compare, bytes, ratio, kBound);
  return lst::bench::WithinBound(ratio, kBound) ? 0 : 1;
}
