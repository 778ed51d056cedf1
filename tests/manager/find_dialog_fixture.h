// Opening the find dialog in a test: language strings, settings values, boxes,
// a search run to its end, a screenshot.
#pragma once
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "manager/find/find_dialog.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "tests/manager/find_store_fixture.h"

class FindDialogTest : public lst::test::FindStoreTest {
 protected:
  void SetUp() override {
    FindStoreTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    boxes_ = std::make_unique<lst::test::BoxRecorder>();
    std::memset(&request_, 0, sizeof request_);
    // The viewer makes the scratch file before a pick-mode find.
    lst::test::WriteFile(profile_ + "/TempSel.dat", "");
  }
  void TearDown() override {
    if (dlg_) dlg_->Destroy();
    wxTheApp->ProcessPendingEvents();
    boxes_.reset();
    FindStoreTest::TearDown();
  }
  void Open(uint8_t sortOrder = 1, int sortField = 0) {
    if (dlg_) dlg_->Destroy();
    wxTheApp->ProcessPendingEvents();
    boxes_->boxes.clear();
    dlg_ = new lst::mngr::CMNGRFind(nullptr, request_, sortOrder, sortField);
    ASSERT_TRUE(dlg_->OnInitDialog());
    dlg_->Show();
    wxTheApp->Yield(true);
  }
  std::string Str(unsigned id) const { return LangString(id); }
  static std::string Ansi(const wxString& text) {
    return lst::cp::Utf8ToAnsi(std::string(text.utf8_str()));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes_->boxes) texts.push_back(b.text);
    return texts;
  }
  void SetDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Str(517).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  DWORD Dword(const char* name, bool* found) {
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value, type = 0;
    *found = false;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Str(517).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return 0;
    *found = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS;
    RegCloseKey(key);
    return value;
  }
  void SetInstallLocation(const std::string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }
  void SelectSource(int index) {
    dlg_->source()->SetSelection(index);
    dlg_->OnLookInChanged();
  }
  void AddCondition(int attribute, int op, const char* value) {
    auto* page = dlg_->detailPage();
    page->attribute_->SetSelection(attribute);
    page->operator_->SetSelection(op);
    page->value_->ChangeValue(wxString::FromUTF8(lst::cp::AnsiToUtf8(value)));
    page->OnCriteriaChanged();
    page->OnAddCondition();
  }
  // Find Now, then the dialog's loop until the worker has ended.
  void Search() {
    boxes_->boxes.clear();
    dlg_->OnFindNow();
    lst::ui::PumpUntil([this] { return !dlg_->SearchRunning(); });
    dlg_->WaitForSearch();
    wxTheApp->Yield(true);
  }
  void Shot(const std::string& file) {
    wxRect r = dlg_->GetScreenRect();
    std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                      std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                      std::to_string(r.y) + " " + file + " 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) return;
    wxBitmap shot(r.width, r.height);
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    mem.SelectObject(wxNullBitmap);
    shot.SaveFile(file, wxBITMAP_TYPE_PNG);
  }

  std::unique_ptr<lst::test::BoxRecorder> boxes_;
  FindContactRequest request_{};
  lst::mngr::CMNGRFind* dlg_ = nullptr;
};
