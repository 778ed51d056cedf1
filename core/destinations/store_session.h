// The language module and the store library that one transfer command loads
// from the viewer's folder, with the store exports it binds by name.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "common/store_api.h"
#include "core/window/lang_strings.h"
#include "platform/dynlib.h"

namespace lst::destinations {

// Shows a language message under caption 574 with the flags; returns the answer.
using Messenger = std::function<int(unsigned text, UINT flags)>;

struct StoreSession {
  std::unique_ptr<core::LangModule> lang;
  HMODULE lib = nullptr;
  store::OpenFn Open = nullptr;
  store::CloseFn Close = nullptr;
  store::GetContactFn GetContact = nullptr;
  store::AddNewContactFn AddNewContact = nullptr;
  store::RetriveNewGroupKeyFn RetriveNewGroupKey = nullptr;
  store::AddNewGroupFn AddNewGroup = nullptr;
  store::GroupPasteFn GroupPaste = nullptr;
  store::DeleteGroupFn DeleteGroup = nullptr;
  store::DeleteContactFn DeleteContact = nullptr;
  store::DeleteFromGroupFn DeleteFromGroup = nullptr;
  store::GetFirstContactFn GetFirstContact = nullptr;
  store::GetContactCountFn GetContactCount = nullptr;

  StoreSession() = default;
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;
  ~StoreSession();

  // Loads the language module (its fixed box when missing) and the store
  // library (message 334); false after the message.
  bool Load(const std::string& folder, HWND owner, const Messenger& message);
  // Binds every export named (space-separated); false when one is missing.
  bool Bind(const char* names);
  // A file name language string (148 to 158); empty when missing.
  std::string File(unsigned id) const;
  bool OpenFile(unsigned id, char mode) const;
};

}  // namespace lst::destinations
