// Uses the owner session as the viewer does (names its frame through it), appends
// "ready" to the log file argv[1], and once the file argv[2] exists ends by
// returning from main, with the frame still open.
#include <sys/stat.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/ui/owner.h"
#include "common/ui/wxstart.h"

int main(int argc, char** argv) {
  if (argc < 3 || !lst::ui::EnsureWx()) return 2;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner session");
  frame->Show();
  if (!lst::ui::SetInstanceName(frame, "{Owner-Session}")) return 3;
  FILE* log = std::fopen(argv[1], "a");
  if (!log) return 4;
  std::fprintf(log, "ready\n");
  std::fclose(log);
  struct stat st {};
  while (stat(argv[2], &st) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 0;
}
