// Exports of the user-authentication module.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/langmodule.h"
#include "common/ui/wxstart.h"
#include "modules/lstuserauth/auth_dialog.h"
#include "modules/lstuserauth/est_file.h"
#include "modules/lstuserauth/lstuserauth.h"
#include "platform/dynlib.h"
#include "platform/protect.h"

namespace {

std::string g_langPath;
int g_firstText = 11000;

void CopyOut(char* dst, size_t size, const std::string& src) {
  size_t n = std::min(src.size(), size - 1);
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, size - n);
}

lst::userauth::AuthTexts LoadTexts() {
  lst::userauth::AuthTexts t;
  HMODULE lang = g_langPath.empty() ? nullptr : LoadLibrary(g_langPath.c_str());
  if (!lang) return t;
  auto text = [&](int offset, std::string& out) {
    std::string s = lst::ReadLangString(lang, static_cast<unsigned>(g_firstText + offset));
    if (!s.empty()) out = s;
  };
  text(0, t.title);
  text(1, t.prompt);
  text(2, t.user);
  text(3, t.password);
  text(4, t.domain);
  text(5, t.ok);
  text(6, t.cancel);
  FreeLibrary(lang);
  return t;
}

}  // namespace

extern "C" {

// Back to the state of a freshly loaded module (the module is pinned: it has windows).
LST_API void ModuleAttach() {
  g_langPath.clear();
  g_firstText = 11000;
}

LST_API int SetLangDllPath(const char* languageModulePath, int firstTextId) {
  if (!languageModulePath || !*languageModulePath) return 1;
  HMODULE lang = LoadLibrary(languageModulePath);
  if (!lang) return 1;
  FreeLibrary(lang);
  g_langPath = languageModulePath;
  g_firstText = firstTextId;
  return 0;
}

LST_API int OpenUserAuthDlg(char* /*spare*/, char* user, char* password, char* domain, int flags,
                            const char* /*estPath*/) {
  if (!user || !password || !domain || !lst::ui::EnsureWx()) return 0;
  lst::userauth::UserAuthDialog dlg(nullptr, LoadTexts(), flags,
                                    std::string(user, strnlen(user, 512)),
                                    std::string(domain, strnlen(domain, 1024)));
  if (dlg.ShowModal() != wxID_OK) return 0;
  if (flags & kAuthShowUser) CopyOut(user, 512, dlg.User());
  std::string pwd = dlg.Password();
  CopyOut(password, 512, pwd);
  lst::SecureZero(pwd.data(), pwd.size());
  if (flags & kAuthShowDomain) CopyOut(domain, 1024, dlg.Domain());
  return 1;
}

LST_API int ReadEstFile(char* /*spare*/, char* user, char* password, char* domain, int* mode,
                        const char* estPath) {
  if (!user || !password || !domain || !mode || !estPath) return 1;
  lst::userauth::EstCredentials c;
  if (!lst::userauth::ReadEstFile(estPath, c)) return 1;
  CopyOut(user, 512, c.user);
  CopyOut(password, 512, c.password);
  CopyOut(domain, 1024, c.domain);
  *mode = c.mode;
  return 0;
}

LST_API int CreateEstFile(const char* /*spare*/, const char* user, const char* password,
                          const char* domain, int mode, const char* estPath, BYTE /*overwrite*/) {
  if (!user || !password || !domain || !estPath) return 1;
  lst::userauth::EstCredentials c;
  c.user.assign(user, strnlen(user, 512));
  c.password.assign(password, strnlen(password, 512));
  c.domain.assign(domain, strnlen(domain, 1024));
  c.mode = mode;
  return lst::userauth::WriteEstFile(estPath, c) ? 0 : 1;
}

}  // extern "C"
