// The parse of a 3000-contact, 200-group, 3000-membership backup file into the
// two list files, against a bare libxml2 parse and walk of the same bytes (the
// lower bound); and, in a private network namespace, the fetch of a 20 MiB
// backup file through DownloadBackupFileFtp against the curl program from the
// same FTP peer:
//   tests/netns-run.sh build/test/bench/manager/manager_xml_bench
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/bench_profile.h"
#include "manager/app.h"
#include "manager/import/ftp_book.h"
#include "manager/import/xml_parse.h"
#include "platform/registry.h"
#include "tests/peers/device/device_sim.h"
#include "tests/peers/ftp/ftp_peer.h"

namespace {
namespace fs = std::filesystem;

// Three sections of the backup: contacts, groups and membership rows.
constexpr int kContacts = 3000, kGroups = 200, kMembers = 3000;
// 20u << 20 is 20 × 1048576 = 20971520 bytes, the size of the file the FTP peer serves.
constexpr size_t kFetchBytes = 20u << 20;
std::string g_root, g_backup;
// Set only in main, and only when the FTP peer started in a private network namespace.
bool g_peer = false;

// Builds the whole backup document in memory once. main stores it in g_backup, and both parse
// benchmarks reuse those same bytes.
std::string BackupFile() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BACKUP>\n<ADR>\n";
  char col[160];
  for (int i = 1; i <= kContacts; ++i) {
    x += "<Row>";
    // Each contact row has 34 C cells. The cases fill in named columns; every other column holds c
    // % 3, so column 5 holds "2".
    for (int c = 0; c < 34; ++c) {
      switch (c) {
        case 1: std::snprintf(col, sizeof col, "FURI%04d", i); break;
        case 2: std::snprintf(col, sizeof col, "Last%04d", i); break;
        case 3: std::snprintf(col, sizeof col, "First%04d", i); break;
        case 4: std::snprintf(col, sizeof col, "+81 3 5555 %04d", i); break;
        case 18: std::snprintf(col, sizeof col, "person%04d@example.org", i); break;
        case 25: std::snprintf(col, sizeof col, "Company %d", i % 97); break;
        case 27: std::snprintf(col, sizeof col, "A note about contact %d", i); break;
        case 33: std::snprintf(col, sizeof col, "%d", i); break;
        default: std::snprintf(col, sizeof col, "%d", c % 3); break;
      }
      x += "<C>" + std::string(col) + "</C>";
    }
    x += "</Row>\n";
  }
  x += "</ADR>\n<ADRGRP>\n";
  for (int g = 1; g <= kGroups; ++g) {
    // The fifth cell of each group row is 500 + g, the value that the membership rows use in their
    // first cell.
    std::snprintf(col, sizeof col,
                  "<Row><C>%d</C><C>Group %d</C><C>GROUP%d</C><C>0</C><C>%d</C></Row>\n", g, g, g,
                  500 + g);
    x += col;
  }
  x += "</ADRGRP>\n<ADRGRPSET>\n";
  for (int m = 1; m <= kMembers; ++m) {
    // The membership for m goes to group 500 + (m - 1) % 200 + 1, so m = 1 gives 501 and m = 201
    // wraps back to 501. Its third cell is 2 when m is a multiple of 10, otherwise 1.
    std::snprintf(col, sizeof col, "<Row><C>%d</C><C>%d</C><C>%d</C></Row>\n",
                  500 + (m - 1) % kGroups + 1, m, m % 10 == 0 ? 2 : 1);
    x += col;
  }
  return x + "</ADRGRPSET>\n</BACKUP>\n";
}

void BM_ParseBackupIntoLists(benchmark::State& state) {
  for (auto _ : state) {
    // The document object is rebuilt from the same bytes in every iteration, so its construction
    // is part of the timed cost.
    lst::mngr::CXml doc(g_backup.data(), g_backup.size());
    lst::mngr::ParseJob job;
    job.document = &doc;
    job.folder = g_root;
    int rc = lst::mngr::ParseBackupXml(&doc, &job);
    // Any return other than 2 marks the run as failed.
    if (rc != 2) state.SkipWithError("the parse wrote no group list");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_backup.size()));
}
BENCHMARK(BM_ParseBackupIntoLists)->Unit(benchmark::kMillisecond);

// Lower bound: libxml2's parse of the same bytes and a walk over every node's text.
void BM_BareLibxml2ParseAndWalk(benchmark::State& state) {
  for (auto _ : state) {
    // XML_PARSE_NONET stops libxml2 from fetching anything over the network during the parse.
    xmlDoc* doc = xmlReadMemory(g_backup.data(), int(g_backup.size()), nullptr, nullptr,
                                XML_PARSE_NONET);
    size_t text = 0;
    // An iterative depth-first walk. It goes down to the first child while there is one; otherwise
    // it climbs parents until it finds a node with a next sibling. It ends when the climb runs out
    // of parents.
    for (xmlNode* n = xmlDocGetRootElement(doc); n != nullptr;) {
      if (n->type == XML_TEXT_NODE && n->content) text += xmlStrlen(n->content);
      if (n->children) {
        n = n->children;
        continue;
      }
      while (n && !n->next) n = n->parent;
      if (n) n = n->next;
    }
    benchmark::DoNotOptimize(text);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_backup.size()));
}
BENCHMARK(BM_BareLibxml2ParseAndWalk)->Unit(benchmark::kMillisecond);

void BM_DownloadBackupFileFtp(benchmark::State& state) {
  // Without the peer, the benchmark is marked skipped before any iteration runs.
  if (!g_peer) return state.SkipWithError("no FTP peer (run in a private network namespace)");
  for (auto _ : state) {
    // Buffers are declared inside the loop, so each download starts from the same address and an
    // empty local path.
    char address[257] = "127.0.0.1", local[260] = {};
    if (!lst::mngr::DownloadBackupFileFtp("bench", "bench-pass", address, local))
      state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFetchBytes));
}
// UseRealTime reports wall-clock time, because the work happens in the network and, for curl, in
// another process.
BENCHMARK(BM_DownloadBackupFileFtp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lower bound: the curl program, active mode, the same file from the same peer.
void BM_CurlProgramFetch(benchmark::State& state) {
  if (!g_peer) return state.SkipWithError("no FTP peer (run in a private network namespace)");
  // -P - selects active mode. In the URL, %2F makes the path start at the server's root rather
  // than the login directory.
  std::string cmd = "curl -s -P - --ignore-content-length -u bench:bench-pass -o '" + g_root +
                    "/curl.xbk' 'ftp://127.0.0.1/%2FQRV/ADRCSV/BACKUP_ADDR.xbk'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFetchBytes));
}
BENCHMARK(BM_CurlProgramFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

void SetUpProfile() {
  char templ[] = "/tmp/lstbench.XXXXXX";
  g_root = mkdtemp(templ);
  fs::create_directories(g_root + "/Listara");
  // The profile is set up before the App is constructed, and both happen before any parse.
  lst::bench::SetUpBenchProfile(g_root, g_root, LISTARA_STAGE_DIR);
  lst::mngr::App().EnsureConstructed();
}

}  // namespace

int main(int argc, char** argv) {
  SetUpProfile();
  g_backup = BackupFile();
  std::unique_ptr<lst::test::FtpPeer> peer;
  // The FTP peer is started only inside a private network namespace; elsewhere, the two FTP
  // benchmarks skip themselves.
  if (lst::test::InPrivateNetworkNamespace()) {
    peer = std::make_unique<lst::test::FtpPeer>(g_root + "/ftp");
    std::string why;
    g_peer = peer->Start("bench", "bench-pass", &why);
    if (!g_peer) std::cerr << "manager_xml_bench: " << why << "\n";
    peer->SetBackupFile(std::string(kFetchBytes, 'x'));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The peer is stopped before its folder under g_root is removed.
  peer.reset();
  fs::remove_all(g_root);
  return 0;
}
