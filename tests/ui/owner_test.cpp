#include "common/ui/owner.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "common/ui/msgbox_wx.h"
#include "platform/msgbox.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lst::test {
namespace {
using lst::x11::WindowId;

class OwnerTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    StartWxForTest();
    ASSERT_TRUE(x_.ok());
  }
  // Another program's top-level window.
  WindowId StartCaller(const std::string& title) {
    return StartTestCaller(TestBinaryDir() + "/ui_testcaller", title, temp_ + "/caller.log",
                           caller_);
  }
  // The top-level windows that are transient for owner.
  std::vector<WindowId> TransientsOf(WindowId owner) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<WindowId> found;
    XQueryTree(x_.display(), DefaultRootWindow(x_.display()), &root, &parent, &kids, &n);
    for (unsigned i = 0; i < n; ++i)
      if (x_.TransientFor(kids[i]) == owner) found.push_back(kids[i]);
    if (kids) XFree(kids);
    return found;
  }

  lst::x11::X11Session x_;
  std::unique_ptr<ChildProcess> caller_;
};

// Runs fn about every 20 ms on the wx thread until it returns true.
class Every : public wxTimer {
 public:
  explicit Every(std::function<bool()> fn) : fn_(std::move(fn)) { Start(20); }
  void Notify() override {
    if (fn_()) Stop();
  }

 private:
  std::function<bool()> fn_;
};

TEST_F(OwnerTest, AWindowOfThisProcessIsTheWxParent) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "ours");
  HWND handle = lst::ui::HandleOf(frame);
  ASSERT_NE(handle, nullptr);
  EXPECT_LE(reinterpret_cast<uintptr_t>(handle), 0xFFFFFFFFu);  // a 32-bit value
  EXPECT_TRUE(x_.IsWindow(lst::ui::WindowIdOf(handle)));
  lst::ui::Owner owner = lst::ui::ResolveOwner(handle);
  EXPECT_EQ(owner.window, frame);
  EXPECT_EQ(owner.foreign, 0u);
  // A child control's handle names its top-level window.
  auto* child = new wxWindow(frame, wxID_ANY);
  EXPECT_EQ(lst::ui::HandleOf(child), handle);
  frame->Destroy();
}

TEST_F(OwnerTest, NoWindowIsNoOwner) {
  for (HWND h : {static_cast<HWND>(nullptr), lst::ui::ToHandle(0x7ffffff)}) {
    lst::ui::Owner owner = lst::ui::ResolveOwner(h);
    EXPECT_EQ(owner.window, nullptr);
    EXPECT_EQ(owner.foreign, 0u);
  }
}

TEST_F(OwnerTest, AnotherProgramsWindowOwnsOurWindowAndBox) {
  WindowId caller = StartCaller("Foreign Owner");
  ASSERT_NE(caller, 0u);
  // Its child window's handle names the caller's top-level window too.
  for (WindowId given : {caller, x_.FirstChild(caller)}) {
    lst::ui::Owner owner = lst::ui::ResolveOwner(lst::ui::ToHandle(given));
    EXPECT_EQ(owner.window, nullptr);
    EXPECT_EQ(owner.foreign, caller);
  }

  auto* frame = new wxFrame(nullptr, wxID_ANY, "transient");
  lst::ui::ApplyOwner(frame, lst::ui::ResolveOwner(lst::ui::ToHandle(caller)));
  WindowId frameId = lst::ui::WindowIdOf(lst::ui::HandleOf(frame));
  EXPECT_EQ(x_.TransientFor(frameId), caller);
  frame->Destroy();

  // A real box: found by its WM_TRANSIENT_FOR while it is up, then closed.
  lst::MessageBoxHandler previous = lst::SetMessageBoxHandler(&lst::ui::ShowWxMessageBox);
  WindowId box = 0;
  Every watch([&] {
    for (WindowId w : TransientsOf(caller))
      if (w != frameId) box = w;
    if (box == 0) return false;
    AskToClose(x_, box);
    return true;
  });
  EXPECT_EQ(MessageBox(lst::ui::ToHandle(caller), "Owned", "Caption", MB_OK), IDOK);
  lst::SetMessageBoxHandler(previous);
  EXPECT_NE(box, 0u);
}

TEST_F(OwnerTest, InstanceNameIsSetAndTheClassKept) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "named");
  ASSERT_TRUE(lst::ui::SetInstanceName(frame, "{Some-Name}"));
  WindowId w = lst::ui::WindowIdOf(lst::ui::HandleOf(frame));
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(x_.display(), w, &hint));
  EXPECT_STREQ(hint.res_name, "{Some-Name}");
  EXPECT_STRNE(hint.res_class, "");
  XFree(hint.res_name);
  XFree(hint.res_class);
  frame->Destroy();
}

// A program whose X server has stopped answering still ends: nothing waits on
// the server at exit.  The server is a private one, so that stopping it leaves
// the test's display alone.
using OwnerSessionEndTest = ListaraTest;

TEST_F(OwnerSessionEndTest, AProgramEndsWhenItsXServerNoLongerAnswers) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  ChildProcess server({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp",
                       "-screen", "0", "640x480x24"});
  close(ready[1]);
  ASSERT_GT(server.pid(), 0) << "no Xvfb";
  std::string number;
  pollfd pfd{ready[0], POLLIN, 0};
  for (char c = 0; number.empty() || number.back() != '\n';) {
    ASSERT_GT(poll(&pfd, 1, kReadyWaitMs), 0) << "the private X server did not start";
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    number += c;
  }
  close(ready[0]);
  number.pop_back();

  std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  setenv("DISPLAY", (":" + number).c_str(), 1);
  std::string log = temp_ + "/holder.log", release = temp_ + "/release";
  ChildProcess holder({TestBinaryDir() + "/ui_owner_session_holder", log, release});
  setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_TRUE(WaitForLine(log, "ready"));

  kill(server.pid(), SIGSTOP);
  std::ofstream(release).put('\n');
  int code = holder.Wait(kReadyWaitMs);
  kill(server.pid(), SIGCONT);
  EXPECT_EQ(code, 0) << "the program did not end while its X server was stopped";
}
}  // namespace
}  // namespace lst::test
