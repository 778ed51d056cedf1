// Filling the contact list's rows from a 3000-contact store book (store, rows,
// images, sort, counter), plainly and in a pick with 400 TempSel.dat entries,
// against building and sorting the same rows from memory.  Prints the ratios
// of the medians (also against one read of the contact file, which no fill can
// go below) and fails when one is above the bound.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/window/bench_book.h"
#include "common/langmodule.h"
#include "common/store_api.h"
#include "core/window/list_filling.h"
#include "platform/dynlib.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace {
namespace fs = std::filesystem;
using namespace lst::core;

constexpr int kContacts = 3000;
constexpr int kPicked = 400;
constexpr double kBound = 1.5;

std::string g_root, g_common, g_book, g_bookPath;
std::vector<ContactListItem> g_memory;
lst::destinations::SelectionState g_state;

std::string LangString(unsigned id) { return lst::bench::LangString(g_common, id); }

bool SetUp() {
  if (!lst::bench::PrepareProfile("/tmp/lstfillbench.XXXXXX", LISTARA_STAGE_DIR, g_root, g_common))
    return false;
  g_book = LangString(150);
  g_bookPath = g_root + "/profile" + LangString(520) + g_book;
  bool made = lst::bench::MakeBook(g_common, g_book, kContacts, [](ContactRecord& rec, int i) {
    ComposeDisplayName(rec, 0);
    g_memory.push_back({rec.DisplayName, rec.FirstFaxNumber, rec.EmailAddress, "", i, 4});
  });
  if (!made) return false;
  lst::destinations::SelectionScratchFile::Create();
  std::string sel = lst::destinations::SelectionScratchFile::ContactsPath();
  for (int i = 0; i < kPicked; ++i) {
    std::string s = "Entry" + std::to_string(i);
    WritePrivateProfileString(s.c_str(), "Contact ID: ", std::to_string(i * 7 + 1).c_str(),
                              sel.c_str());
    WritePrivateProfileString(s.c_str(), "Image: ", "7", sel.c_str());
    WritePrivateProfileString(s.c_str(), "Group Key: ", "0", sel.c_str());
    WritePrivateProfileString(s.c_str(), "DB File: ", g_book.c_str(), sel.c_str());
    WritePrivateProfileString(s.c_str(), "Removal Status: ", "0", sel.c_str());
  }
  g_state.m_nSelEntryCount = kPicked;
  return true;
}

void Fill(bool pick) {
  FillContext c;
  c.moduleFolder = g_common;
  c.pick = pick;
  c.selection = &g_state;
  c.deviceCapacity = [] { return 3000; };
  std::string counter;
  c.counter = [&counter](const std::string& text) { counter = text; };
  std::vector<ContactListItem*> rows;
  ListFiller(c).FillContactList(g_book, rows);
  SortListItems(rows, 0);
  benchmark::DoNotOptimize(counter);
  for (auto* r : rows) delete r;
}

void Bare() {
  std::vector<ContactListItem*> rows;
  for (const auto& m : g_memory) rows.push_back(new ContactListItem(m));
  SortListItems(rows, 0);
  std::string counter = CounterText("Contacts", static_cast<int>(rows.size()), 3000);
  benchmark::DoNotOptimize(counter);
  for (auto* r : rows) delete r;
}

// One read of the whole contact file into a buffer kept between runs.
void ReadOnce() {
  static std::vector<char> buf(size_t(fs::file_size(g_bookPath)));
  int fd = ::open(g_bookPath.c_str(), O_RDONLY);
  ssize_t n = fd < 0 ? -1 : ::read(fd, buf.data(), buf.size());
  if (fd >= 0) ::close(fd);
  benchmark::DoNotOptimize(n);
}

void BM_FillContactList(benchmark::State& state) {
  for (auto _ : state) Fill(false);
}
void BM_FillContactListInPick(benchmark::State& state) {
  for (auto _ : state) Fill(true);
}
void BM_BareFill(benchmark::State& state) {
  for (auto _ : state) Bare();
}
void BM_ReadContactFile(benchmark::State& state) {
  for (auto _ : state) ReadOnce();
}
BENCHMARK(BM_FillContactList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillContactListInPick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadContactFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUp()) {
    std::fprintf(stderr, "cannot set up the store book\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> plain, pick, bare, read;
  for (int i = 0; i < 21; ++i) {
    plain.push_back(lst::bench::TimeMs([] { Fill(false); }));
    pick.push_back(lst::bench::TimeMs([] { Fill(true); }));
    bare.push_back(lst::bench::TimeMs(Bare));
    read.push_back(lst::bench::TimeMs(ReadOnce));
  }
  for (auto* v : {&plain, &pick, &bare, &read})
    std::nth_element(v->begin(), v->begin() + 10, v->end());
  double r1 = plain[10] / bare[10], r2 = pick[10] / bare[10];
  std::printf(
      "fill of %d contacts: store %.2f ms, in a pick %.2f ms, from memory %.2f ms; "
      "ratios %.2f and %.2f (bound %.1f); one read of the file %.2f ms, fills %.2f and %.2f "
      "times as long\n",
      kContacts, plain[10], pick[10], bare[10], r1, r2, kBound, read[10], plain[10] / read[10],
      pick[10] / read[10]);
  lst::registry::ResetHives();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return r1 <= kBound && r2 <= kBound ? 0 : 1;
}
