/*
 * Connects CLSTDialog to ListFiller. Each fill builds a fresh FillContext from the dialog's
 * current state, lets ListFiller put rows into m_rows, and then sorts them. m_rows holds the row
 * objects the contact list displays; the dialog owns them and ClearRows deletes them. The file
 * also caches whether the caller's printer uses the 570 driver, serves cell text for the list from
 * m_rows and the selected tree node, and writes the selection counter into status bar pane 1.
 */
#include <wx/statusbr.h>
#include <wx/treectrl.h>
#include <wx/window.h>

#include "common/controls/colored_list.h"
#include "common/langmodule.h"
#include "common/ui/popup_focus.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/printers.h"

namespace lst::core {

// The context keeps pointers to dialog members and lambdas that capture this, so it must not
// outlive the dialog. Each fill below builds it just for the call.
FillContext CLSTDialog::MakeFillContext() {
  FillContext c;
  c.moduleFolder = m_szModuleFolder;
  c.owner = OwnerHandle();
  c.helpSuppressed = &m_bHelpSuppressed;
  // The filler is told to pick when the session names a printer.
  c.pick = Session().printerName[0] != '\0';
  c.selection = &m_selection;
  c.nameOrder = m_nNameOrder;
  c.deviceFamily = g_nDeviceFamily;
  c.firFlag = m_nModelFlag;
  // The capacity is fetched through the probe cache only when the filler asks for it.
  c.deviceCapacity = [this] { return m_probes.CachedDeviceBookCapacity(); };
  // Counter text arrives in the ANSI code page and is converted to UTF-8 for pane 1; without a
  // status bar it is dropped.
  c.counter = [this](const std::string& text) {
    if (m_statusBar != nullptr)
      m_statusBar->SetStatusText(wxString::FromUTF8(lst::cp::AnsiToUtf8(text).c_str()), 1);
  };
  return c;
}

// The control is emptied before the rows it displays are deleted.
void CLSTDialog::ClearRows() {
  if (m_contactList != nullptr) m_contactList->DeleteAllItems();
  for (ContactListItem* row : m_rows) delete row;
  m_rows.clear();
}

// One node per group of the book, under its groups folder, in group-file order.
void CLSTDialog::AddGroupNodes(const wxTreeItemId& folder, const std::string& groupFile) {
  std::vector<std::pair<std::string, int32_t>> groups;
  // A group file that cannot be read adds no nodes.
  if (!ListFiller(MakeFillContext()).ReadGroupNodes(groupFile, groups)) return;
  // Each group node takes the group's key as its node code.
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
  // The flag is raised only around this sort, so SortContactList treats these rows as groups. It
  // is cleared right after.
  app.m_bSortingGroups = 1;
  SortContactList();
  app.m_bSortingGroups = 0;
}

bool CLSTDialog::CallerIs570() {
  // A negative value means undecided. The answer is worked out once and then cached as 1 or 0.
  if (m_nCallerIs570 < 0) {
    LangModule lang(m_szModuleFolder);
    std::string name = Session().printerName;
    std::string text570 = lang.ok() ? lang.Text(nullptr, 570) : std::string();
    // The driver of the caller's printer; a printer that cannot be read (the
    // launcher may pass a window title) is not 570.
    lst::printers::PrinterInfo info;
    // With no printer name the result is 1 only when the language module loads and string 570
    // comes back empty. Otherwise the printer's driver name must equal string 570.
    if (name.empty())
      m_nCallerIs570 = lang.ok() && text570.empty() ? 1 : 0;
    else
      m_nCallerIs570 = lst::printers::GetPrinterInfo(name, &info) && info.driver == text570 ? 1 : 0;
  }
  return m_nCallerIs570 == 1;
}

// Counts the steps up to the root, so the root and an invalid item give 0, the root's children 1
// and their children 2.
int CLSTDialog::NodeDepth(const wxTreeItemId& item) const {
  int depth = 0;
  for (wxTreeItemId p = item; p.IsOk() && p != m_treeCtrl->GetRootItem();
       p = m_treeCtrl->GetItemParent(p))
    ++depth;
  return depth;
}

wxString CLSTDialog::OnGetDispInfo(long item, long column) const {
  // Row indices outside m_rows, or no selected node, give an empty cell.
  if (m_treeCtrl == nullptr || item < 0 || static_cast<size_t>(item) >= m_rows.size()) return {};
  wxTreeItemId node = m_treeCtrl->GetSelection();
  if (!node.IsOk()) return {};
  // The layout follows the selected node's code and depth, so every row shows the columns of the
  // node being viewed.
  RowLayout layout = RowLayoutForNode(NodeCode(node), NodeDepth(node) == 1, NodeDepth(node));
  const std::string& text =
      CellText(*m_rows[static_cast<size_t>(item)], layout, column, m_nFuriganaColumn != 0);
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(text).c_str());
}

void CLSTDialog::UpdateSelectionCounter() {
  // The counter is shown only in selection mode.
  if (Session().selectionMode == 0 || m_treeCtrl == nullptr) return;
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) return;
  CounterInput in;
  in.contacts = lang.Text(nullptr, 367);
  in.groups = lang.Text(nullptr, 368);
  in.members = lang.Text(nullptr, 369);
  wxWindow* focus = lst::ui::FocusedWindow();
  // The counter counts destinations only while focus is in the fax or e-mail list. Only then are
  // both lists' rows added and CallerIs570 consulted.
  in.destinationFocus =
      focus != nullptr && (focus->GetId() == kIdSelectedFax || focus->GetId() == kIdSelectedEmail);
  if (in.destinationFocus) {
    in.destinationRows = (m_selectedFax ? m_selectedFax->GetItemCount() : 0) +
                         (m_selectedEmail ? m_selectedEmail->GetItemCount() : 0);
    in.callerIs570 = CallerIs570();
  }
  wxTreeItemId node = m_treeCtrl->GetSelection();
  int depth = NodeDepth(node);
  int32_t code = NodeCode(node);
  // The depth test comes first, so any node three levels down counts as a group whatever its code.
  // A node that matches no test keeps CounterInput's default kind.
  if (depth == 3)
    in.node = CounterNode::Group;
  else if (code == kNodePrivateGroups || code == kNodeDeviceGroups || code == kNodeImportGroups)
    in.node = CounterNode::GroupsFolder;
  else if (!node.IsOk() || node == m_treeCtrl->GetRootItem())
    in.node = CounterNode::Root;
  else if (code == kNodeDevice || code == kNodeOneTouch)
    in.node = CounterNode::DeviceOrOneTouch;
  else if (code == kNodeImport || code == kNodeImportContacts)
    in.node = CounterNode::Import;
  // ReadFirFlag runs before counting for device and one-touch nodes only.
  if (in.node == CounterNode::DeviceOrOneTouch) ReadFirFlag(false);
  in.listRows = m_contactList != nullptr ? m_contactList->GetItemCount() : 0;
  in.deviceFamily = g_nDeviceFamily;
  in.deviceCapacity = [this] { return m_probes.CachedDeviceBookCapacity(); };
  if (m_statusBar != nullptr)
    m_statusBar->SetStatusText(
        wxString::FromUTF8(lst::cp::AnsiToUtf8(SelectionCounterText(in)).c_str()), 1);
}

void CLSTDialog::UpdateCommandsForTreeFocus() {
  // Edit commands follow the tree only while it has focus.
  if (m_treeCtrl == nullptr || !HasFocusIn(m_treeCtrl)) return;
  NodeRule rule = NodeRuleOf(SelectedNodeRef());
  // A node whose rule opens nothing leaves the edit commands as they were.
  if (rule.action != OpenAction::Nothing) SetEditCommands(EditArgsOf(rule, Clipboard()));
}

}  // namespace lst::core
