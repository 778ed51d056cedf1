// A calling program as another maker writes it: it loads the viewer library of
// an install by path (argv[1]/Common/lstcore.so) and calls OpenAddressViewer.
// It links none of the install's libraries itself.  Once the viewer's tree is
// filled it writes the names the tree shows to the log argv[2], one a line, then
// "shown"; the program ends when the viewer closes.
#include <dlfcn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

wxTreeCtrl* FindTree(wxWindow* w) {
  if (auto* tree = wxDynamicCast(w, wxTreeCtrl)) return tree;
  for (wxWindow* child : w->GetChildren())
    if (wxTreeCtrl* tree = FindTree(child)) return tree;
  return nullptr;
}

// Looks at the viewer's windows from wx's own thread until its tree is filled.
class TreeWatch : public wxTimer {
 public:
  explicit TreeWatch(std::string log) : log_(std::move(log)) { Start(50); }
  void Notify() override {
    for (wxWindow* top : wxTopLevelWindows) {
      if (!top->IsShown()) continue;
      wxTreeCtrl* tree = FindTree(top);
      if (!tree || !tree->GetRootItem().IsOk() || tree->GetChildrenCount(tree->GetRootItem(), false) == 0)
        continue;
      FILE* f = std::fopen(log_.c_str(), "w");
      if (!f) return;
      wxTreeItemId root = tree->GetRootItem();
      std::fprintf(f, "%s\n", tree->GetItemText(root).utf8_str().data());
      wxTreeItemIdValue cookie;
      for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
           item = tree->GetNextChild(root, cookie))
        std::fprintf(f, "%s\n", tree->GetItemText(item).utf8_str().data());
      std::fprintf(f, "shown\n");
      std::fclose(f);
      Stop();
      return;
    }
  }

 private:
  std::string log_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string library = std::string(argv[1]) + "/Common/lstcore.so";
  void* viewer = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!viewer) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  using Open = int (*)(const char*, unsigned, const char*);
  auto open = reinterpret_cast<Open>(dlsym(viewer, "OpenAddressViewer"));
  if (!open) return 4;

  // The viewer starts wx; once it has, the watch is set up on wx's thread.
  std::string log = argv[2];
  std::atomic<bool> done{false};
  std::thread setUp([&] {
    while (!done && !wxTheApp) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done) wxTheApp->CallAfter([log] { new TreeWatch(log); });
  });
  open("", 0xFFFFFFFFu, "");
  done = true;
  setUp.join();
  return 0;
}
