#include "core/destinations/store_session.h"

#include <sstream>

#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::destinations {

StoreSession::~StoreSession() {
  if (lib != nullptr) FreeLibrary(lib);
}

bool StoreSession::Load(const std::string& folder, HWND owner, const Messenger& message) {
  lang = std::make_unique<core::LangModule>(folder);
  if (!lang->ok()) {
    MessageBox(owner, core::kNoLanguageModuleWindow, core::kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  std::string name;
  if (lang->Name(owner, 584, name)) lib = LoadLibrary(lst::JoinPath(folder, name).c_str());
  if (lib == nullptr) {
    message(334, MB_ICONWARNING);
    return false;
  }
  return true;
}

bool StoreSession::Bind(const char* names) {
  std::istringstream in(names);
  std::string n;
  bool all = true;
  auto bind = [&](const char* export_name, auto& fn) {
    if (n != export_name) return;
    fn = GetProc<std::remove_reference_t<decltype(fn)>>(lib, export_name);
    all = all && fn != nullptr;
  };
  while (in >> n) {
    bind("Open", Open);
    bind("Close", Close);
    bind("GetContact", GetContact);
    bind("AddNewContact", AddNewContact);
    bind("RetriveNewGroupKey", RetriveNewGroupKey);
    bind("AddNewGroup", AddNewGroup);
    bind("GroupPaste", GroupPaste);
    bind("DeleteGroup", DeleteGroup);
    bind("DeleteContact", DeleteContact);
    bind("DeleteFromGroup", DeleteFromGroup);
    bind("GetFirstContact", GetFirstContact);
    bind("GetContactCount", GetContactCount);
  }
  return all;
}

std::string StoreSession::File(unsigned id) const {
  std::string name;
  return lang && lang->Name(nullptr, id, name) ? name : std::string();
}

bool StoreSession::OpenFile(unsigned id, char mode) const {
  std::string name = File(id);
  return !name.empty() && store::OpenWithRetry(Open, Close, name.c_str(), mode);
}

}  // namespace lst::destinations
