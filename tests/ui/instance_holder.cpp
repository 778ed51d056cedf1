// Holds a single-instance endpoint for tests: starts wx, opens a frame titled
// argv[2] and serves the instance name argv[1].  Appends to the log file argv[3]:
//   "ready" once serving, "activate" each time a probe brings the frame to the front,
//   "before: shown <0|1> iconized <0|1>" and "shown <0|1> iconized <0|1>" around it.
// argv[4], when given, is how long a probe waits for the frame (ms).  With argv[5]
// the wx thread is busy after "ready" until that file exists, and then logs "free"
// once its event loop has run the work queued meanwhile.  Runs until killed.
#include <sys/stat.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/ui/dispatch.h"
#include "common/ui/instance.h"
#include "common/ui/wxstart.h"

int main(int argc, char** argv) {
  if (argc < 4 || !lst::ui::EnsureWx()) return 2;
  FILE* log = std::fopen(argv[3], "a");
  if (!log) return 3;
  setvbuf(log, nullptr, _IOLBF, 0);
  int replyWaitMs = argc > 4 ? std::atoi(argv[4]) : lst::ui::kInstanceProbeWaitMs;
  const char* release = argc > 5 ? argv[5] : nullptr;

  auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(argv[2]));
  frame->Iconize(true);  // minimised and not yet shown: a probe must bring it up
  lst::ui::InstanceEndpoint endpoint;
  bool ok = endpoint.Start(
      argv[1],
      [](UINT message) {
        return message == lst::ui::kInstanceProbe ? static_cast<int>(lst::ui::kInstanceProbe) : 0;
      },
      [frame, log] {
        std::fprintf(log, "activate\n");
        std::fprintf(log, "before: shown %d iconized %d\n", frame->IsShown() ? 1 : 0,
                     frame->IsIconized() ? 1 : 0);
        lst::ui::BringToFront(frame);
        std::fprintf(log, "shown %d iconized %d\n", frame->IsShown() ? 1 : 0,
                     frame->IsIconized() ? 1 : 0);
      },
      replyWaitMs);
  if (!ok) return 4;
  std::fprintf(log, "ready\n");
  if (release) {
    struct stat st {};
    while (stat(release, &st) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lst::ui::CallAfter([log] { std::fprintf(log, "free\n"); });  // after the queued probes
  }
  lst::ui::PumpUntil([] { return false; });
}
