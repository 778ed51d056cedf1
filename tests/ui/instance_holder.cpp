// Holds a single-instance endpoint for tests: starts wx, opens a frame titled
// argv[2] and serves the instance name argv[1].  Appends to the log file argv[3]:
//   "ready" once serving, "activate" each time a probe brings the frame to the front,
//   "before: shown <0|1> iconized <0|1>" and "shown <0|1> iconized <0|1>" around it.
// With argv[4] = "busy" the wx thread is busy for a second after "ready".  Runs until
// killed.
#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/ui/dispatch.h"
#include "common/ui/instance.h"
#include "common/ui/wxstart.h"

int main(int argc, char** argv) {
  if (argc < 4 || !lst::ui::EnsureWx()) return 2;
  FILE* log = std::fopen(argv[3], "a");
  if (!log) return 3;
  setvbuf(log, nullptr, _IOLBF, 0);
  bool busy = argc > 4 && std::strcmp(argv[4], "busy") == 0;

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
      });
  if (!ok) return 4;
  std::fprintf(log, "ready\n");
  if (busy) std::this_thread::sleep_for(std::chrono::seconds(1));
  lst::ui::PumpUntil([] { return false; });
}
