#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mu;
lst::MessageBoxHandler g_handler;

// The answer of the box's default button.
int DefaultAnswer(UINT flags) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},             // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},            // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
  };
  UINT set = flags & 0xF;
  if (set >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
  UINT def = (flags & 0xF00) >> 8;  // MB_DEFBUTTON1..3
  if (def > 2) def = 0;
  return kButtons[set][def];
}

}  // namespace

namespace lst {

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  MessageBoxHandler previous = std::move(g_handler);
  g_handler = std::move(handler);
  return previous;
}

}  // namespace lst

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  lst::MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    handler = g_handler;
  }
  // Called outside the lock: a handler may run a modal loop that shows another box.
  if (handler) return handler(owner, text, caption, flags);
  std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
  return DefaultAnswer(flags);
}
