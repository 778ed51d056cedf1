#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "common/controls/colored_list.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"

namespace lst::core {

FillContext CLSTDialog::MakeFillContext() {
  FillContext c;
  c.moduleFolder = m_szModuleFolder;
  c.owner = OwnerHandle();
  c.helpSuppressed = &m_bHelpSuppressed;
  c.pick = Session().printerName[0] != '\0';
  c.selection = &m_selection;
  c.nameOrder = m_nNameOrder;
  c.deviceFamily = g_nDeviceFamily;
  c.firFlag = m_nModelFlag;
  c.deviceCapacity = [this] { return m_probes.CachedDeviceBookCapacity(); };
  c.counter = [this](const std::string& text) {
    if (m_statusBar != nullptr) m_statusBar->SetStatusText(wxString::FromUTF8(lst::cp::AnsiToUtf8(text).c_str()), 1);
  };
  return c;
}

void CLSTDialog::ClearRows() {
  if (m_contactList != nullptr) m_contactList->DeleteAllItems();
  for (ContactListItem* row : m_rows) delete row;
  m_rows.clear();
}

// One node per group of the book, under its groups folder, in group-file order.
void CLSTDialog::AddGroupNodes(const wxTreeItemId& folder, const std::string& groupFile) {
  std::vector<std::pair<std::string, int32_t>> groups;
  if (!ListFiller(MakeFillContext()).ReadGroupNodes(groupFile, groups)) return;
  for (const auto& [name, key] : groups) InsertTreeNode(folder, key, name, 1);
}

void CLSTDialog::FillContactList(const std::string& contactFile) {
  ListFiller(MakeFillContext()).FillContactList(contactFile, m_rows);
  SortContactList();
}

void CLSTDialog::FillOneTouchList(const std::string& contactFile) {
  ListFiller(MakeFillContext()).FillOneTouchList(contactFile, m_rows);
  SortContactList();
}

void CLSTDialog::FillGroupMemberList(const std::string& groupFile, const std::string& contactFile,
                                     int32_t groupKey) {
  ListFiller(MakeFillContext()).FillGroupMemberList(groupFile, contactFile, groupKey, m_rows);
  SortContactList();
}

void CLSTDialog::FillGroupList(const std::string& groupFile, const std::string& bookName,
                               const std::string& contactFile) {
  ListFiller(MakeFillContext()).FillGroupList(groupFile, bookName, contactFile, m_rows);
  CLSTDllApp& app = TheApp();
  app.m_bSortingGroups = 1;
  SortContactList();
  app.m_bSortingGroups = 0;
}

}  // namespace lst::core
