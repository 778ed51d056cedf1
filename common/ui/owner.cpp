#include "common/ui/owner.h"

#include <dlfcn.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdint>

#include "common/ui/dispatch.h"

namespace lst::ui {
namespace {
// The few GTK/GDK calls needed to reach a window's X id, bound in the running
// toolkit (wx loaded it; no headers of its own are needed here).
struct GtkApi {
  void (*realize)(void* widget) = nullptr;
  void* (*gdkWindow)(void* widget) = nullptr;
  unsigned long (*xid)(void* gdkWindow) = nullptr;
  unsigned long (*x11WindowType)() = nullptr;
  int (*isA)(void* instance, unsigned long type) = nullptr;
  void* (*displayOf)(void* gdkWindow) = nullptr;
  void (*sync)(void* gdkDisplay) = nullptr;
  bool ok = false;
};

const GtkApi& Gtk() {
  static const GtkApi api = [] {
    GtkApi a;
    void* gtk = dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    void* gdk = dlopen("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    void* gobject = dlopen("libgobject-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!gtk || !gdk || !gobject) return a;
    a.realize = reinterpret_cast<void (*)(void*)>(dlsym(gtk, "gtk_widget_realize"));
    a.gdkWindow = reinterpret_cast<void* (*)(void*)>(dlsym(gtk, "gtk_widget_get_window"));
    a.xid = reinterpret_cast<unsigned long (*)(void*)>(dlsym(gdk, "gdk_x11_window_get_xid"));
    a.x11WindowType =
        reinterpret_cast<unsigned long (*)()>(dlsym(gdk, "gdk_x11_window_get_type"));
    a.isA = reinterpret_cast<int (*)(void*, unsigned long)>(
        dlsym(gobject, "g_type_check_instance_is_a"));
    a.displayOf = reinterpret_cast<void* (*)(void*)>(dlsym(gdk, "gdk_window_get_display"));
    a.sync = reinterpret_cast<void (*)(void*)>(dlsym(gdk, "gdk_display_sync"));
    a.ok = a.realize && a.gdkWindow && a.xid && a.x11WindowType && a.isA && a.displayOf && a.sync;
    return a;  // the libraries stay loaded with wx: the references are not dropped
  }();
  return api;
}

// The X id of a realised top-level widget; 0 when unrealised or not on X11.
x11::WindowId RealisedId(wxWindow* w) {
  const GtkApi& gtk = Gtk();
  if (!gtk.ok || w == nullptr || w->GetHandle() == nullptr) return 0;
  void* gdkWindow = gtk.gdkWindow(w->GetHandle());
  if (gdkWindow == nullptr || !gtk.isA(gdkWindow, gtk.x11WindowType())) return 0;
  return gtk.xid(gdkWindow);
}

// Other connections (ours included) see the toolkit's windows only once its
// requests have reached the server.
void SyncToolkit(wxWindow* topLevel) {
  Gtk().sync(Gtk().displayOf(Gtk().gdkWindow(topLevel->GetHandle())));
}
}  // namespace

x11::X11Session& OwnerSession() {
  // Open to the end of the process and never closed: closing waits for the X
  // server's answer, and a program must end even when the server no longer answers.
  static x11::X11Session* session = new x11::X11Session;
  return *session;
}

HWND ToHandle(x11::WindowId id) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(id)));
}

x11::WindowId WindowIdOf(HWND handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

x11::WindowId XWindowOf(wxWindow* topLevel) {
  if (topLevel == nullptr || topLevel->GetHandle() == nullptr) return 0;
  x11::WindowId id = RealisedId(topLevel);
  if (id == 0 && Gtk().ok) {
    Gtk().realize(topLevel->GetHandle());
    id = RealisedId(topLevel);
    if (id != 0) SyncToolkit(topLevel);
  }
  return id;
}

Owner ResolveOwner(HWND handle) {
  Owner owner;
  x11::WindowId id = WindowIdOf(handle);
  if (id == 0) return owner;
  for (wxWindow* w : wxTopLevelWindows) {
    if (!w->IsBeingDeleted() && RealisedId(w) == id) {
      owner.window = w;
      return owner;
    }
  }
  x11::X11Session& x = OwnerSession();
  if (x.IsWindow(id)) owner.foreign = x.TopLevelOf(id);
  return owner;
}

HWND HandleOf(wxWindow* window) {
  if (window == nullptr) return nullptr;
  if (!IsUiThread()) return CallAndWaitFor([window] { return HandleOf(window); });
  return ToHandle(XWindowOf(wxGetTopLevelParent(window)));
}

bool SetTransientFor(wxWindow* topLevel, x11::WindowId foreign) {
  x11::WindowId ours = XWindowOf(topLevel);
  if (ours == 0 || foreign == 0) return false;
  SyncToolkit(topLevel);
  return OwnerSession().SetTransientFor(ours, foreign);
}

void ApplyOwner(wxWindow* topLevel, const Owner& owner) {
  if (owner.foreign != 0) SetTransientFor(topLevel, owner.foreign);
}

bool SetInstanceName(wxWindow* topLevel, const char* resName) {
  x11::WindowId ours = XWindowOf(topLevel);
  if (ours == 0) return false;
  SyncToolkit(topLevel);
  return OwnerSession().SetInstanceName(ours, resName);
}

}  // namespace lst::ui
