#include "common/ui/x11window.h"

#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace lst::test {
namespace {
class X11WindowTest : public ListaraTest {
 protected:
  std::unique_ptr<ChildProcess> StartCaller(const std::string& title, const std::string& log) {
    auto caller = std::make_unique<ChildProcess>(
        std::vector<std::string>{TestBinaryDir() + "/ui_testcaller", title, log});
    EXPECT_TRUE(WaitForLine(log, "ready")) << "the test caller did not start";
    return caller;
  }
  static lst::x11::WindowId Topmost(lst::x11::X11Session& x) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(x.display(), DefaultRootWindow(x.display()), &root, &parent, &kids, &n);
    lst::x11::WindowId top = n ? kids[n - 1] : 0;
    if (kids) XFree(kids);
    return top;
  }
};

TEST_F(X11WindowTest, FindsByExactTitleHidesShowsAndMessages) {
  std::string log = temp_ + "/caller.log";
  auto caller = StartCaller("Fax Sender \xe2\x80\x93 Job", log);
  lst::x11::X11Session x;
  ASSERT_TRUE(x.ok());

  lst::x11::WindowId w = x.FindTopLevelByTitle("Fax Sender \xe2\x80\x93 Job");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(x.FindTopLevelByTitle("Fax Sender \xe2\x80\x93 Job "), 0u);  // trailing blank
  EXPECT_EQ(x.FindTopLevelByTitle("fax sender \xe2\x80\x93 job"), 0u);
  EXPECT_EQ(x.FindTopLevelByTitle("Fax Sender"), 0u);

  ASSERT_TRUE(x.Hide(w));
  EXPECT_TRUE(WaitForLine(log, "unmap"));
  EXPECT_EQ(x.FindTopLevelByTitle("Fax Sender \xe2\x80\x93 Job"), w)
      << "hidden windows are found too";
  ASSERT_TRUE(x.Show(w));
  EXPECT_TRUE(WaitForLine(log, "map"));

  lst::x11::WindowId child = x.FirstChild(w);
  ASSERT_NE(child, 0u);
  EXPECT_EQ(x.FirstChild(child), 0u);
  ASSERT_TRUE(x.SendMessage(child, 41234));
  EXPECT_TRUE(WaitForLine(log, "message 41234 0 0"));
}

TEST_F(X11WindowTest, BringsTheCallerToTheFront) {
  auto first = StartCaller("First", temp_ + "/first.log");
  auto second = StartCaller("Second", temp_ + "/second.log");
  lst::x11::X11Session x;
  lst::x11::WindowId w = x.FindTopLevelByTitle("First");
  ASSERT_NE(w, 0u);
  ASSERT_NE(Topmost(x), w);
  EXPECT_TRUE(x.BringToFront(x.FirstChild(w)));
  EXPECT_EQ(Topmost(x), w);
}

TEST_F(X11WindowTest, GoneWindowsFailQuietly) {
  lst::x11::X11Session x;
  ASSERT_TRUE(x.ok());
  const lst::x11::WindowId bogus = 0x7ffffff;
  EXPECT_FALSE(x.Hide(bogus));
  EXPECT_FALSE(x.SendMessage(bogus, 1));
  EXPECT_EQ(x.FirstChild(bogus), 0u);
  EXPECT_EQ(x.Title(bogus), "");
  // The tests' own requests on a window that went away fail without ending the test.
  EXPECT_FALSE(AskToClose(x, bogus));
  {
    lst::x11::ErrorTrap trap(x.display());
    XWindowAttributes attrs{};
    EXPECT_EQ(XGetWindowAttributes(x.display(), bogus, &attrs), 0);
    EXPECT_TRUE(trap.Failed());
  }
  EXPECT_TRUE(x.IsWindow(DefaultRootWindow(x.display())));
}
}  // namespace
}  // namespace lst::test
