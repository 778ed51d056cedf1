// The window's copy, paste, delete and vCard commands: what the tree and the
// list show goes to the transfer operations, their outcome back to the window.
#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "common/controls/colored_list.h"
#include "common/ui/popup_focus.h"
#include "core/destinations/delete_contacts.h"
#include "core/destinations/vcard_transfer.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/small_dialogs.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace lst::core {

using namespace lst::destinations;

namespace {

// Turns ANSI text from the language module and the transfer operations into a wxString by way of
// UTF-8.
wxString Wx(const std::string& ansi) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi).c_str());
}

// The progress dialog, with the window's folder as the viewer library's.
class DeletingDialog : public CLSTDeleting {
 public:
  explicit DeletingDialog(const char* folder) : folder_(folder) {}
  // Supplies the window's own folder in place of a lookup. An empty folder fails the dialog's
  // initialisation, which then hides the dialog and enables its owner.
  bool GetModuleFolder() override {
    lst::cp::BoundedCopy(m_szModuleFolder, sizeof m_szModuleFolder, folder_.c_str());
    return !folder_.empty();
  }

 private:
  std::string folder_;
};

}  // namespace

// The native dialog's path, else what SetPath gave the base class (a dialog
// answered without being shown).
std::string ChosenPath(const wxFileDialog& dialog) {
  wxString path = dialog.GetPath();
  if (path.empty()) path = dialog.wxFileDialogBase::GetPath();
  return path.utf8_string();
}

// The delete worker's window side.
class DeleteWindowHost : public DeleteHost {
 public:
  // Holds the window by reference and keeps the tree node the delete started from, so Reload can
  // show that node again.
  DeleteWindowHost(CLSTDialog& window, wxTreeItemId node) : w_(window), node_(node) {}
  // Worker messages are shown with the same caption id as the window's other transfer messages.
  int Message(unsigned text, UINT flags) override { return w_.ShowLangMessage(text, 574, flags); }
  void SetProgressText(const std::string& text) override {
    if (dialog != nullptr && dialog->m_text != nullptr) dialog->m_text->SetLabel(Wx(text));
  }
  // Clears g_pWorkerCancel before destroying the dialog, so nothing reads the dialog's m_bCancel
  // once it is gone. Close runs OnClose, which enables the main window again. A second call does
  // nothing, because dialog is null by then.
  void CloseProgress() override {
    if (dialog == nullptr) return;
    g_pWorkerCancel = nullptr;
    dialog->Close();
    dialog->Destroy();
    dialog = nullptr;
  }
  void Reload() override { w_.ReselectNode(node_); }
  void RefreshCommandState() override { w_.RefreshCommandState(); }
  void RebuildDestinationLists() override { w_.RebuildDestinationLists(); }
  // Set by DeleteSelectedItems once it creates the dialog, and cleared by CloseProgress.
  CLSTDeleting* dialog = nullptr;

 private:
  CLSTDialog& w_;
  wxTreeItemId node_;
};

void CLSTDialog::BindTransferCommands() {
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { CopyToClipboard(); }, kCmdCopy);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { PasteFromClipboard(); }, kCmdPaste);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExportVCard(); }, kCmdVCardExport);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnImportVCard(); }, kCmdVCardImport);
}

// Classifies a node first by its own code. Group nodes carry group keys as codes, so they are
// classified by their parent folder's code instead: a child of the private groups folder is a
// PrivateGroup. An invalid item, or an item under a non-groups parent, is Other.
NodeKind CLSTDialog::NodeKindOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return NodeKind::Other;
  switch (NodeCode(item)) {
    case kNodePrivate: return NodeKind::PrivateBook;
    case kNodePrivateContacts: return NodeKind::PrivateContacts;
    case kNodePrivateGroups: return NodeKind::PrivateGroupsFolder;
    case kNodeDevice: return NodeKind::DeviceBook;
    case kNodeOneTouch: return NodeKind::DeviceOneTouch;
    case kNodeMapi: return NodeKind::MapiBook;
    case kNodeMapiContacts: return NodeKind::MapiContacts;
    case kNodeOutlook: return NodeKind::OutlookBook;
    case kNodeOutlookContacts: return NodeKind::OutlookContacts;
    case kNodeFind: return NodeKind::FindBook;
    case kNodeFindContacts: return NodeKind::FindContacts;
    case kNodeImport: return NodeKind::ImportBook;
    case kNodeImportContacts: return NodeKind::ImportContacts;
    case kNodeDeviceGroups:
    case kNodeImportGroups: return NodeKind::GroupsFolder;
    default: break;
  }
  wxTreeItemId parent = m_treeCtrl->GetItemParent(item);
  if (!parent.IsOk()) return NodeKind::Other;
  switch (NodeCode(parent)) {
    case kNodePrivateGroups: return NodeKind::PrivateGroup;
    case kNodeDeviceGroups: return NodeKind::DeviceGroup;
    case kNodeImportGroups: return NodeKind::ImportGroup;
    default: return NodeKind::Other;
  }
}

bool CLSTDialog::IsGroupsFolder(const wxTreeItemId& item) const {
  int32_t code = NodeCode(item);
  return code == kNodePrivateGroups || code == kNodeDeviceGroups || code == kNodeImportGroups;
}

// Collects the selected list rows in order. An index at or beyond m_rows.size() is skipped, and a
// missing list gives no keys.
std::vector<int32_t> CLSTDialog::SelectedRowKeys() const {
  std::vector<int32_t> keys;
  if (m_contactList == nullptr) return keys;
  for (long i = m_contactList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = m_contactList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (i < static_cast<long>(m_rows.size())) keys.push_back(m_rows[i]->ItemKey);
  return keys;
}

// Finds the group under folder whose node code equals the first selected row's key. No selection
// or no match gives an invalid item.
wxTreeItemId CLSTDialog::GroupsFolderChildOfSelection(const wxTreeItemId& folder) const {
  std::vector<int32_t> keys = SelectedRowKeys();
  if (keys.empty()) return {};
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = m_treeCtrl->GetFirstChild(folder, cookie); c.IsOk();
       c = m_treeCtrl->GetNextChild(folder, cookie))
    if (NodeCode(c) == keys.front()) return c;
  return {};
}

// Selects the root first, so selecting node is a change even when node was already selected. An
// invalid node leaves the root selected.
void CLSTDialog::ReselectNode(const wxTreeItemId& node) {
  m_treeCtrl->SelectItem(m_treeCtrl->GetRootItem());
  if (node.IsOk()) m_treeCtrl->SelectItem(node);
}

// The tool at position 3 (the fourth tool) is treated as paste. With three tools or fewer, only
// the menu item changes.
void CLSTDialog::EnablePaste(bool enable) {
  EnableItem(kCmdPaste, enable);
  if (m_toolBar != nullptr && m_toolBar->GetToolsCount() > 3)
    m_toolBar->EnableTool(m_toolBar->GetToolByPos(3)->GetId(), enable);
}

bool CLSTDialog::TreeFocused() const { return lst::ui::FocusedWindow() == m_treeCtrl; }

void CLSTDialog::CopyToClipboard() { CopyToClipboard(TreeFocused()); }

void CLSTDialog::CopyToClipboard(bool treeFocus) {
  wxTreeItemId node = m_treeCtrl->GetSelection();
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  // On a groups folder, copies the group of the first selected row instead: selects that group,
  // focuses the tree, copies as from the tree, then selects the folder again.
  if (IsGroupsFolder(node)) {
    wxTreeItemId child = GroupsFolderChildOfSelection(node);
    if (!child.IsOk()) return;  // no row, or no group of that key: nothing happens
    m_treeCtrl->SelectItem(child);
    m_treeCtrl->SetFocus();
    CopyToClipboard(true);
    ReselectNode(node);
    return;
  }
  CopySource source;
  source.node = NodeKindOf(node);
  source.nodeKey = NodeCode(node);
  source.nodeText = lst::cp::Utf8ToAnsi(m_treeCtrl->GetItemText(node).utf8_string());
  source.treeFocus = treeFocus;
  source.selectedKeys = SelectedRowKeys();
  // A group copy turns paste off and a pasteable contact copy turns it on. Any other outcome
  // leaves paste as it was.
  switch (lst::destinations::CopyToClipboard(m_clipboard, source)) {
    case CopyOutcome::Group: EnablePaste(false); break;
    case CopyOutcome::ContactsPasteable: EnablePaste(true); break;
    default: break;
  }
}

void CLSTDialog::PasteFromClipboard() {
  wxWindow* focus = lst::ui::FocusedWindow();
  // Only a paste into the focused tree or contact list does anything.
  if (focus == m_treeCtrl || focus == m_contactList) PasteFromClipboard(focus == m_treeCtrl);
}

void CLSTDialog::PasteFromClipboard(bool /*treeFocus*/) {
  wxTreeItemId node = m_treeCtrl->GetSelection();
  // With contacts on the clipboard (not a group) and a groups folder selected, pastes into the
  // group of the first selected row instead.
  if (m_clipboard.contacts && !m_clipboard.group && IsGroupsFolder(node)) {
    wxTreeItemId child = GroupsFolderChildOfSelection(node);
    if (!child.IsOk()) return;  // nothing happens
    m_treeCtrl->SelectItem(child);
    m_treeCtrl->SetFocus();
    PasteFromClipboard(true);
    return;
  }
  Messenger message = [this](unsigned text, UINT flags) {
    return ShowLangMessage(text, 574, flags);
  };
  PasteTarget target{NodeKindOf(node), NodeCode(node)};
  PasteResult r = lst::destinations::PasteFromClipboard(m_szModuleFolder, OwnerHandle(), message,
                                                        m_clipboard, target);
  // A pasted group comes back as a new key. It is added under the private book's groups folder,
  // the folder is reselected, and the command ends there. If that folder is not found, the tree is
  // left as it was.
  if (r.newGroupKey != 0) {
    wxTreeItemId folder;
    wxTreeItemIdValue cookie;
    wxTreeItemId priv(m_privateItem);
    for (wxTreeItemId c = m_treeCtrl->GetFirstChild(priv, cookie); c.IsOk();
         c = m_treeCtrl->GetNextChild(priv, cookie))
      if (NodeCode(c) == kNodePrivateGroups) folder = c;
    if (folder.IsOk()) {
      InsertTreeNode(folder, r.newGroupKey, r.newGroupName, 1);
      ReselectNode(folder);
    }
    return;
  }
  if (!m_clipboard.contacts) return;
  const ContactListItem* focused = nullptr;
  // Takes the selection and focus before the pasted rows enter m_rows, so SortContactList receives
  // them together with the new rows.
  std::vector<const ContactListItem*> selected = SelectedRows(&focused);
  // Inserts each pasted row at the front, which reverses their order: rows A then B end up as B, A
  // ahead of the old rows until the sort.
  for (ContactListItem* row : r.rows) m_rows.insert(m_rows.begin(), row);
  // Writes to status field 1 only when the bar has at least two fields and the paste returned a
  // status.
  if (!r.status.empty() && m_statusBar != nullptr && m_statusBar->GetFieldsCount() > 1)
    m_statusBar->SetStatusText(Wx(r.status), 1);
  SortContactList(selected, focused);
  EnableItem(kCmdSelectAll, true);
  m_contactList->SetFocus();
}

void CLSTDialog::DeleteSelectedItems() {
  // With focus outside the tree and the list, the command only enables Select All again and clears
  // g_bWorkerBusy.
  wxWindow* focus = lst::ui::FocusedWindow();
  if (focus == m_treeCtrl || focus == m_contactList) {
    DeleteSelectedItems(focus == m_treeCtrl);
  } else {
    EnableItem(kCmdSelectAll, true);
    g_bWorkerBusy = 0;
  }
}

void CLSTDialog::DeleteSelectedItems(bool treeFocus) {
  // Every early return goes through end(), which refreshes the command state and clears
  // g_bWorkerBusy. Once a worker has started, the flag is left set.
  g_bWorkerBusy = 1;
  auto end = [this] {
    RefreshCommandState();
    g_bWorkerBusy = 0;
  };
  // An empty scratch-file folder stops the delete before the user is asked anything.
  if (SelectionScratchFile::Folder().empty()) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return end();
  }
  wxTreeItemId node = m_treeCtrl->GetSelection();
  // On a groups folder, deletes from the group of the first selected row as if from the tree, then
  // selects the folder again.
  if (IsGroupsFolder(node)) {
    wxTreeItemId child = GroupsFolderChildOfSelection(node);
    if (!child.IsOk()) return end();  // nothing happens
    m_treeCtrl->SelectItem(child);
    m_treeCtrl->SetFocus();
    DeleteSelectedItems(true);
    ReselectNode(node);
    return;
  }
  Messenger message = [this](unsigned text, UINT flags) {
    return ShowLangMessage(text, 574, flags);
  };
  ContactDeleter deleter(m_szModuleFolder, OwnerHandle(), m_selection, m_bHelpSuppressed,
                         message);
  // With the tree focused, only a private group can be deleted, and only after a yes. The
  // destination lists are rebuilt in every tree-focus case.
  if (treeFocus) {
    if (NodeKindOf(node) == NodeKind::PrivateGroup &&
        ShowLangMessage(142, 145, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      bool deleted = deleter.DeletePrivateGroup(NodeCode(node), m_clipboard);
      // Paste is turned off whether or not the group was deleted. The tree node is removed only if
      // it was.
      EnablePaste(false);
      if (deleted) m_treeCtrl->Delete(node);
    }
    RebuildDestinationLists();
    return end();
  }
  std::vector<int32_t> keys = SelectedRowKeys();
  if (keys.empty()) {
    EnableItem(kCmdSelectAll, true);
    return end();
  }
  // On a no, the rows keep their edit commands, with the third argument 1 only for a single row.
  // end() is not run, so only the busy flag is cleared.
  if (ShowLangMessage(143, 145, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // The rows stay selected: their commands stay at hand.
    SetEditCommands(0, 0, keys.size() == 1 ? 1 : 0, 1, 1, 0);
    g_bWorkerBusy = 0;
    return;
  }
  EnablePaste(false);
  if (m_deleteWorker.joinable()) m_deleteWorker.join();  // the last one has ended
  // Each delete gets a new host, which replaces the previous one.
  m_deleteHost = std::make_shared<DeleteWindowHost>(*this, node);
  auto* dialog = new DeletingDialog(m_szModuleFolder);
  m_deleteHost->dialog = dialog;
  // A dialog that fails to initialise was never shown. The host forgets it, it is destroyed, and
  // an error is shown.
  if (!dialog->CreateModeless(this)) {
    m_deleteHost->dialog = nullptr;
    dialog->Destroy();
    ShowLangMessage(101, 574, MB_ICONERROR);
    return end();
  }
  // The request carries the node, the selected keys and the current row count.
  DeleteRequest request{NodeKindOf(node), NodeCode(node), keys, static_cast<int32_t>(m_rows.size())};
  // A null result means the worker did not start, so the host closes the progress dialog and the
  // command ends.
  if (deleter.StartDeleteContacts(request, m_clipboard, &dialog->m_bCancel, m_deleteHost.get(),
                                  m_deleteWorker) == nullptr) {
    m_deleteHost->CloseProgress();
    return end();
  }
  // Publishes the dialog's cancel flag and disables the window. The window stays disabled until
  // the host's CloseProgress closes the dialog, whose EndProgress enables the window again.
  g_pWorkerCancel = &dialog->m_bCancel;
  Enable(false);
}

void CLSTDialog::OnExportVCard() {
  // Held at 1 while the file is chosen and cleared on every way out, before the export itself
  // runs.
  m_bKeepDestListSelection = 1;
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    m_bKeepDestListSelection = 0;
    return;
  }
  wxString filter = Wx(lang.Text(OwnerHandle(), 436)) + " (*.vcf)|*.vcf|" +
                    Wx(lang.Text(OwnerHandle(), 433)) + " (*.*)|*.*";
  std::string path;
  // Asks again until the path, with its extension added, fits kMaxVCardPath. A cancel or an empty
  // path ends the command.
  for (;;) {
    wxFileDialog dialog(this, Wx(lang.Text(OwnerHandle(), 76)), wxEmptyString, wxEmptyString,
                        filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) path = ChosenPath(dialog);
    if (path.empty()) {
      m_bKeepDestListSelection = 0;
      return;
    }
    // Adds .vcf when the part after the last '/' has no dot. For example, /home/a.b/card becomes
    // /home/a.b/card.vcf. A name with no '/' is searched whole, because npos + 1 wraps to 0.
    if (path.find('.', path.rfind('/') + 1) == std::string::npos) path += ".vcf";
    if (path.size() <= kMaxVCardPath) break;
    ShowLangMessage(314, 574, MB_ICONWARNING);
  }
  wxBusyCursor wait;
  VCardExportSource source;
  wxTreeItemId node = m_treeCtrl->GetSelection();
  // Walks up from the selected node to the first book node, whose code lies in
  // kNodePrivate..kNodeImport, to choose the contact file. If there is none, the source keeps its
  // default.
  for (wxTreeItemId n = node; n.IsOk(); n = m_treeCtrl->GetItemParent(n)) {
    int32_t code = NodeCode(n);
    if (code >= kNodePrivate && code <= kNodeImport) {
      source.bookContactFile = ContactFileOf(code);
      break;
    }
  }
  // The first selected row of the focused list: the contact list, else
  // Selected E-Mail, else Selected Fax.
  std::vector<int32_t> keys = SelectedRowKeys();
  if (lst::ui::FocusedWindow() == m_contactList && !keys.empty()) {
    source.key = keys.front();
  } else {
    // Checks Selected E-Mail first, then Selected Fax. A focused list with no selected row is
    // passed over. The first focused list with a selected row ends the search, even when its row
    // has no item.
    for (auto [list, rows] : {std::pair{m_selectedEmail, &m_destLists.mailRows},
                              std::pair{m_selectedFax, &m_destLists.faxRows}}) {
      if (list == nullptr || !HasFocusIn(list)) continue;
      long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
      if (row < 0) continue;
      if (static_cast<size_t>(row) < rows->size()) {
        if (const auto& item = (*rows)[static_cast<size_t>(row)].item) {
          source.key = item->contactKey;
          source.selEntryIndex = item->entryIndex;
        }
      }
      break;
    }
  }
  m_bKeepDestListSelection = 0;
  ExportVCard(m_szModuleFolder, OwnerHandle(),
              [this](unsigned text, UINT flags) { return ShowLangMessage(text, 574, flags); },
              source, path);
}

void CLSTDialog::OnImportVCard() {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  wxString filter = Wx(lang.Text(OwnerHandle(), 436)) + " (*.vcf)|*.vcf|" +
                    Wx(lang.Text(OwnerHandle(), 433)) + " (*.*)|*.*";
  wxFileDialog dialog(this, Wx(lang.Text(OwnerHandle(), 72)), wxEmptyString, wxEmptyString,
                      filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  std::string path = ChosenPath(dialog);
  if (path.empty()) return;
  // Only a path that IsVcfPath accepts goes on. Any other path shows an error.
  if (!IsVcfPath(path)) {
    ShowLangMessage(383, 574, MB_ICONERROR);
    return;
  }
  wxBusyCursor wait;
  // The import book's groups go with its files.
  m_treeCtrl->SelectItem(m_treeCtrl->GetRootItem());
  wxTreeItemId import(m_importItem);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = m_treeCtrl->GetFirstChild(import, cookie); c.IsOk();
       c = m_treeCtrl->GetNextChild(import, cookie))
    if (NodeCode(c) == kNodeImportGroups) m_treeCtrl->DeleteChildren(c);
  VCardImport r = ImportVCard(
      m_szModuleFolder, OwnerHandle(),
      [this](unsigned text, UINT flags) { return ShowLangMessage(text, 574, flags); },
      m_selection, m_bHelpSuppressed, path);
  if (r == VCardImport::Imported) m_treeCtrl->SelectItem(import);
}

}  // namespace lst::core
