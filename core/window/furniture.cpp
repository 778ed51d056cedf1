// The main window's furniture: menu, tool bar, status bar, image lists, columns,
// the Upload submenu, the panes and their splitter bars.
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <cstring>

#include "common/controls/colored_list.h"
#include "common/controls/splitter.h"
#include "common/langmodule.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/pictures.h"
#include "core/window/template_layout.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::core {

using lst::controls::CLSTSplitterControl;
using lst::controls::MoveControlBy;

namespace {

constexpr int kFileUploadPos = 6, kFileImportPos = 8, kFileExportPos = 9;
constexpr int kViewSortByPos = 8, kViewDefaultConfigPos = 9;

wxString Wx(const std::string& ansi) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi).c_str());
}

// A device name shown as it is, not as a menu mnemonic.
wxString MenuText(const std::string& ansi) {
  wxString text = Wx(ansi);
  text.Replace("&", "&&");
  return text;
}

wxMenuItem* ItemAt(wxMenu* menu, int pos) {
  return (menu != nullptr && pos >= 0 && static_cast<size_t>(pos) < menu->GetMenuItemCount())
             ? menu->FindItemByPosition(pos)
             : nullptr;
}

void SetPopupText(wxMenu* menu, int pos, const wxString& text) {
  if (wxMenuItem* item = ItemAt(menu, pos)) item->SetItemLabel(text);
}

wxMenu* PopupAt(wxMenu* menu, int pos) {
  wxMenuItem* item = ItemAt(menu, pos);
  return item != nullptr ? item->GetSubMenu() : nullptr;
}

wxWindow* Child(wxWindow* panel, int id) { return panel->FindWindow(id); }

}  // namespace

// --- the menu ---

void CLSTDialog::BuildMenuBar() {
  MenuIdCheckOff idCheck;
  auto* file = new wxMenu;
  file->Append(kCmdNewContact, "New Contact");
  file->Append(kCmdNewGroup, "New Group");
  file->AppendSeparator();
  file->Append(kCmdProperties, "Properties");
  file->Append(kCmdDelete, "Delete");
  file->AppendSeparator();
  auto* upload = new wxMenu;
  upload->Append(kCmdUploadFirst, "(none)");
  file->AppendSubMenu(upload, "Upload");  // position 6
  file->AppendSeparator();
  auto* import = new wxMenu;
  import->Append(kCmdImportCsv, "CSV File");
  import->Append(kCmdVCardImport, "vCard File");
  file->AppendSubMenu(import, "Import");  // 8
  auto* exportMenu = new wxMenu;
  exportMenu->Append(kCmdExportCsv, "CSV File");
  exportMenu->Append(kCmdVCardExport, "vCard File");
  exportMenu->Enable(kCmdVCardExport, false);
  file->AppendSubMenu(exportMenu, "Export");  // 9
  file->AppendSeparator();
  file->Append(kCmdExit, "Exit");

  auto* edit = new wxMenu;
  edit->Append(kCmdCopy, "Copy");
  edit->Append(kCmdPaste, "Paste");
  edit->AppendSeparator();
  edit->Append(kCmdSelectAll, "Select All");
  edit->Append(kCmdFind, "Find");

  auto* view = new wxMenu;
  view->AppendCheckItem(kCmdToolBar, "Toolbar");
  view->AppendCheckItem(kCmdStatusBar, "StatusBar");
  view->AppendSeparator();
  view->AppendRadioItem(kCmdViewLargeIcons, "Large Icons");
  view->AppendRadioItem(kCmdViewSmallIcons, "Small Icons");
  view->AppendRadioItem(kCmdViewList, "List");
  view->AppendRadioItem(kCmdViewDetails, "Details");
  view->AppendSeparator();
  auto* sortBy = new wxMenu;
  sortBy->AppendCheckItem(kCmdSortByName, "Name");
  sortBy->AppendCheckItem(kCmdSortByFurigana, "Furigana");
  sortBy->AppendCheckItem(kCmdSortByFax, "Fax Number");
  sortBy->AppendCheckItem(kCmdSortByEmail, "Email Address");
  sortBy->AppendSeparator();
  sortBy->AppendCheckItem(kCmdSortAscending, "Ascending");
  sortBy->AppendCheckItem(kCmdSortDescending, "Descending");
  view->AppendSubMenu(sortBy, "Sort By");  // 8
  auto* config = new wxMenu;
  auto* source = new wxMenu;
  for (int id = kCmdDataSourcePrivate; id <= kCmdDataSourcePrivate + 3; ++id)
    source->AppendCheckItem(id, "Source");
  config->AppendSubMenu(source, "Data Source");
  auto* type = new wxMenu;
  type->AppendCheckItem(kCmdTypeFax, "Fax");
  type->AppendCheckItem(kCmdTypeMail, "Mail");
  type->AppendCheckItem(kCmdTypeBoth, "Both");
  config->AppendSubMenu(type, "Type Selection");
  view->AppendSubMenu(config, "Default Configuration");  // 9

  auto* tools = new wxMenu;
  tools->Append(kCmdLdapSetting, "LDAP Setting");
  tools->Append(kCmdDeviceSetting, "Device Setting");

  auto* help = new wxMenu;
  help->Append(kCmdHelpContents, "Contents and Index");
  help->AppendSeparator();
  help->Append(kCmdAbout, "About");

  auto* bar = new wxMenuBar;
  bar->Append(file, "File");
  bar->Append(edit, "Edit");
  bar->Append(view, "View");
  bar->Append(tools, "Tools");
  bar->Append(help, "Help");
  SetMenuBar(bar);
}

void CLSTDialog::SetMenuTextsFirst(const LangModule& lang) {
  wxMenuBar* bar = GetMenuBar();
  auto text = [&](unsigned id) { return lang.Text(OwnerHandle(), id); };
  auto item = [&](int command, unsigned id) { SetItemText(command, text(id)); };
  wxMenu* file = bar->GetMenu(0);
  bar->SetMenuLabel(0, Wx(text(169)));
  item(kCmdNewContact, 245);
  item(kCmdNewGroup, 246);
  item(kCmdProperties, 247);
  item(kCmdDelete, 248);
  SetPopupText(file, kFileUploadPos, Wx(text(249)));
  item(kCmdUploadFirst, 307);
  EnableItem(kCmdUploadFirst, false);
  SetPopupText(file, kFileImportPos, Wx(text(172)));
  item(kCmdImportCsv, 377);
  item(kCmdVCardImport, 378);
  SetPopupText(file, kFileExportPos, Wx(text(173)));
  item(kCmdExportCsv, 379);
  item(kCmdVCardExport, 380);
  item(kCmdExit, 174);
  bar->SetMenuLabel(1, Wx(text(175)));
  item(kCmdCopy, 250);
  item(kCmdPaste, 251);
  item(kCmdSelectAll, 178);
  item(kCmdFind, 252);
  bar->SetMenuLabel(2, Wx(text(179)));
  item(kCmdToolBar, 180);
  item(kCmdStatusBar, 181);
  item(kCmdViewLargeIcons, 182);
  item(kCmdViewSmallIcons, 183);
  item(kCmdViewList, 184);
  item(kCmdViewDetails, 185);
  SetPopupText(bar->GetMenu(2), kViewSortByPos, Wx(text(186)));
  item(kCmdSortByName, 253);
}

void CLSTDialog::SetMenuTextsRest(const LangModule& lang) {
  wxMenuBar* bar = GetMenuBar();
  auto text = [&](unsigned id) { return lang.Text(OwnerHandle(), id); };
  auto item = [&](int command, unsigned id) { SetItemText(command, text(id)); };
  item(kCmdSortByFax, 254);
  item(kCmdSortByEmail, 188);
  item(kCmdSortAscending, 189);
  item(kCmdSortDescending, 190);
  wxMenu* view = bar->GetMenu(2);
  SetPopupText(view, kViewDefaultConfigPos, Wx(text(469)));
  wxMenu* config = PopupAt(view, kViewDefaultConfigPos);
  SetPopupText(config, 0, Wx(text(470)));
  item(kCmdDataSourcePrivate, 475);
  item(kCmdDataSourcePrivate + 1, 476);
  item(kCmdDataSourcePrivate + 2, 477);
  item(kCmdDataSourcePrivate + 3, lst::IsVistaOrLater() ? 499 : 478);
  SetPopupText(config, 1, Wx(text(474)));
  item(kCmdTypeFax, 471);
  item(kCmdTypeMail, 472);
  item(kCmdTypeBoth, 473);
  bar->SetMenuLabel(3, Wx(text(191)));
  item(kCmdLdapSetting, 192);
  item(kCmdDeviceSetting, 193);
  bar->SetMenuLabel(4, Wx(text(194)));
  item(kCmdHelpContents, 195);
  item(kCmdAbout, 196);
}

void CLSTDialog::FillUploadMenu() {
  wxMenu* upload = PopupAt(GetMenuBar()->GetMenu(0), kFileUploadPos);
  if (upload == nullptr) return;
  std::string deviceKey, settingsKey;
  if (!KeyPathOf(515, nullptr, deviceKey) || !KeyPathOf(517, nullptr, settingsKey)) return;
  UploadMenu menu = BuildUploadMenu(deviceKey, settingsKey);
  if (menu.placeholderOnly) {
    LangModule lang(m_szModuleFolder);
    if (lang.ok()) SetItemText(kCmdUploadFirst, lang.Text(OwnerHandle(), 307));
    EnableItem(kCmdUploadFirst, false);
    return;
  }
  MenuIdCheckOff idCheck;
  while (upload->GetMenuItemCount() > 0) upload->Destroy(upload->FindItemByPosition(0));
  for (size_t n = 0; n < menu.names.size(); ++n)
    upload->AppendRadioItem(kCmdUploadFirst + static_cast<int>(n), MenuText(menu.names[n]));
  m_nLastHighlightedCommand = kCmdUploadFirst;
  m_nCheckedUploadPosition = menu.checked;
  m_probes.m_nCurrentDevice = menu.checked;  // the checked entry is the current device
  upload->Check(kCmdUploadFirst + menu.checked, true);
}

// --- tool bar, status bar, image lists, columns ---

bool CLSTDialog::CreateToolBarControl() {
  static const int kCommands[] = {kCmdNewContact, kCmdNewGroup, kCmdCopy,   kCmdPaste,
                                  kCmdProperties, kCmdDelete,   kCmdFind,   kCmdRefreshBook};
  wxImageList normal(16, 16, true, 8), disabled(16, 16, true, 8);
  if (normal.Add(PictureResource(3078)) < 0 || disabled.Add(PictureResource(3081)) < 0)
    return false;
  m_toolBar = new wxToolBar(m_panel, kIdToolBar, wxPoint(7, 12), wxSize(500, 27),
                            wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER | wxBORDER_NONE);
  m_toolBar->SetToolBitmapSize(wxSize(16, 16));
  for (int i = 0; i < 8; ++i)
    m_toolBar->AddTool(kCommands[i], wxEmptyString, normal.GetBitmap(i), disabled.GetBitmap(i));
  m_toolBar->Realize();
  m_toolBar->SetSize(7, 12, 500, 27);
  SetToolTipTexts();
  m_toolBar->Bind(wxEVT_TOOL_ENTER, &CLSTDialog::OnToolHover, this);
  return true;
}

void CLSTDialog::SetToolTipTexts() {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) return;
  for (size_t i = 0; i < m_toolBar->GetToolsCount(); ++i) {
    const wxToolBarToolBase* tool = m_toolBar->GetToolByPos(static_cast<int>(i));
    // A tip keeps its whole text, however long.
    if (auto texts = ToolTipFor(tool->GetId()))
      m_toolBar->SetToolShortHelp(tool->GetId(), Wx(lang.Text(OwnerHandle(), texts->tip)));
  }
}

void CLSTDialog::OnToolHover(wxCommandEvent& event) {
  if (m_statusBar == nullptr) return;
  auto texts = ToolTipFor(event.GetSelection());
  if (!texts) {
    m_statusBar->SetStatusText(" ", 0);
    return;
  }
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  m_statusBar->SetStatusText(Wx(lang.Text(OwnerHandle(), texts->status)), 0);
}

bool CLSTDialog::CreateStatusBarControl() {
  m_statusBar = new wxStatusBar(m_panel, kIdStatusBar, wxSTB_SHOW_TIPS | wxFULL_REPAINT_ON_RESIZE);
  const int widths[2] = {-55, -45};
  m_statusBar->SetFieldsCount(2, widths);
  // Along the bottom edge at its own height, from the tree's left to the list's right.
  int height = m_statusBar->GetBestSize().y;
  wxRect tree = m_treeCtrl->GetRect(), list = m_contactList->GetRect();
  m_statusBar->SetSize(tree.x, m_panel->GetClientSize().y - height, list.GetRight() + 1 - tree.x,
                       height);
  return true;
}

bool CLSTDialog::CreateImageListsAndColumns() {
  m_treeImages = new wxImageList(16, 16, true, 10);
  for (int id : {3066, 3071, 3072}) m_treeImages->Add(PictureResource(id));
  m_treeCtrl->AssignImageList(m_treeImages);
  m_smallImages = new wxImageList(32, 16, true, 10);
  m_smallImages->Add(PictureResource(3040), wxColour(kMaskRed, kMaskGreen, kMaskBlue));
  m_largeImages = new wxImageList(64, 32, true, 10);
  m_largeImages->Add(PictureResource(3025), wxColour(kMaskRed, kMaskGreen, kMaskBlue));
  // The window keeps these two: the contact list is made anew on some view switches.
  m_contactList->SetImageList(m_smallImages, wxIMAGE_LIST_SMALL);
  m_contactList->SetImageList(m_largeImages, wxIMAGE_LIST_NORMAL);

  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) return false;
  struct Column {
    unsigned text;
    int width;
  };
  auto addColumns = [&](lst::controls::CColoredListCtrl* list, std::initializer_list<Column> cols) {
    long n = 0;
    for (const Column& c : cols) {
      list->InsertColumn(n++, Wx(lang.Text(OwnerHandle(), c.text)), wxLIST_FORMAT_LEFT, c.width);
      if (n == 1) list->RecordBandStart();
    }
  };
  wxString picture = BackgroundPicturePath();
  auto appearance = [&](lst::controls::CColoredListCtrl* list) {
    list->SetTextColour(*wxBLACK);
    list->SetBackgroundPicture(picture);
    list->SetColouring(m_bAlternateRowColours != 0);
  };
  addColumns(m_contactList, {{67, 153}, {68, 107}, {69, 130}});
  appearance(m_contactList);
  if (Session().selectionMode != 0 && m_selectedFax != nullptr && m_selectedEmail != nullptr) {
    m_destImages = new wxImageList(1, 16, true, 2);
    m_selectedFax->SetImageList(m_destImages, wxIMAGE_LIST_SMALL);
    m_selectedEmail->AssignImageList(m_destImages, wxIMAGE_LIST_SMALL);
    addColumns(m_selectedFax, {{67, 103}, {237, 40}, {122, 80}, {68, 97}});
    addColumns(m_selectedEmail, {{67, 103}, {237, 40}, {122, 80}, {69, 100}});
    appearance(m_selectedFax);
    appearance(m_selectedEmail);
  }
  return true;
}

void CLSTDialog::AddFuriganaColumn(const LangModule& lang) {
  m_contactList->InsertColumn(m_contactList->GetColumnCount(),
                              Wx(lang.Text(OwnerHandle(), 239)), wxLIST_FORMAT_LEFT, 100);
}

// --- panes and bars ---

namespace {
// "SplitOffset", "SplitOffset2" or "SplitOffset3" as a decimal number; 0 when missing.
int ReadSplitOffset(const std::string& keyPath, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  char text[260] = {};
  DWORD size = sizeof text - 1, type = 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return (rc == ERROR_SUCCESS && type == REG_SZ) ? std::atoi(text) : 0;
}
}  // namespace

CLSTSplitterControl* CLSTDialog::NewBar() {
  auto* bar = new CLSTSplitterControl(true);
  bar->SetModuleFolderSource([this](char* folder) {
    int rc = LoadModuleFolder();
    std::memcpy(folder, m_szModuleFolder, sizeof m_szModuleFolder);
    return rc;
  });
  return bar;
}

bool CLSTDialog::LayOutPanes() {
  std::string splitKey;
  if (!KeyPathOf(519, nullptr, splitKey)) return false;
  wxSize client = m_panel->GetClientSize();
  if (Session().selectionMode == 0) {
    DestroyDestinationArea();
    int h = 3 * kTemplateTreeHeight - 20;
    for (wxWindow* w : {static_cast<wxWindow*>(m_treeCtrl), static_cast<wxWindow*>(m_contactList)})
      w->SetSize(wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, h, wxSIZE_USE_EXISTING);
    return true;
  }
  // 1
  for (wxWindow* w : {static_cast<wxWindow*>(m_treeCtrl), static_cast<wxWindow*>(m_contactList)})
    w->SetSize(wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, w->GetSize().y - 2,
               wxSIZE_USE_EXISTING);
  // 2
  if (wxWindow* ok = Child(m_panel, kIdConfirm)) m_okRectAtStartUp = ok->GetRect();
  m_destBarPlaceholder = lst::controls::WxRect(TemplateRect(kIdDestSplitter));
  int offset2 = ReadSplitOffset(splitKey, "SplitOffset2");
  // A stored offset that would leave a list without width counts as 0.
  if (m_selectedFax->GetSize().x + offset2 <= 0 || m_selectedEmail->GetSize().x - offset2 <= 0)
    offset2 = 0;
  m_destBar = NewBar();
  if (!m_destBar->CreateBar(0, TemplateRect(kIdDestSplitter), m_panel, kIdDestSplitter, offset2))
    return false;
  m_bNextMoveIsDestinationPair = 1;
  MoveVerticalSplitter(offset2);
  // 3
  for (auto [icon, label] : {std::pair{kIdFaxIcon, kIdFaxLabel}, {kIdEmailIcon, kIdEmailLabel}}) {
    wxWindow* i = Child(m_panel, icon);
    wxWindow* l = Child(m_panel, label);
    if (i != nullptr && l != nullptr) l->Move(i->GetRect().GetRight() + 1, l->GetPosition().y - 2);
  }
  // 4
  int offset3 = ReadSplitOffset(splitKey, "SplitOffset3");
  // Likewise an offset that would leave the panes above or below without height.
  if (m_treeCtrl->GetSize().y + offset3 <= 0 || m_selectedFax->GetSize().y - offset3 <= 0)
    offset3 = 0;
  m_nHorzSplitOffset = offset3;
  m_areaBar = NewBar();
  if (!m_areaBar->CreateBar(0, TemplateRect(kIdAreaSplitter), m_panel, kIdAreaSplitter, offset3))
    return false;
  int third = m_treeCtrl->GetSize().y / 3;
  m_areaBar->SetDragRange(third, third, -1, offset3);
  // 5
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) return false;
  auto raw = [&](unsigned id) { return Wx(lst::ReadLangString(lang.get(), id)); };
  FitStaticToText(dynamic_cast<wxStaticText*>(Child(m_panel, kIdFaxLabel)), raw(575));
  FitStaticToText(dynamic_cast<wxStaticText*>(Child(m_panel, kIdEmailLabel)), raw(576));
  for (auto [id, text] : {std::pair{kIdRemoveFax, 577u}, {kIdRemoveEmail, 578u},
                          {kIdConfirm, 356u}, {kIdCancelButton, 357u}, {kIdHelpButton, 359u},
                          {kIdSelectFax, 579u}, {kIdSelectEmail, 580u}})
    if (wxWindow* w = Child(m_panel, id)) w->SetLabel(raw(text));
  // 6
  for (int id : {kIdConfirm, kIdRemoveFax, kIdRemoveEmail})
    if (wxWindow* w = Child(m_panel, id)) w->Enable(false);
  // 7
  auto width = [&](int id) {
    wxWindow* w = Child(m_panel, id);
    return w != nullptr ? w->GetSize().x : 0;
  };
  m_destBar->SetDragRange(width(kIdSelectedFax) - width(kIdFaxLabel) - width(kIdFaxIcon),
                          width(kIdSelectedEmail) - width(kIdEmailLabel) - width(kIdEmailIcon),
                          -1, offset2);
  // 8
  for (int id : {kIdSelectFax, kIdSelectEmail})
    if (auto* b = dynamic_cast<wxButton*>(Child(m_panel, id))) b->SetBitmap(PictureResource(3065));
  (void)client;
  return true;
}

bool CLSTDialog::CreateTreeSplitter() {
  std::string splitKey;
  if (!KeyPathOf(519, nullptr, splitKey)) return false;
  wxRect tree = m_treeCtrl->GetRect(), list = m_contactList->GetRect();
  int w = tree.width;
  int offset = ReadSplitOffset(splitKey, "SplitOffset");
  if (offset < -(w / 2) || offset > w / 3) offset = 0;
  int bottom = Session().selectionMode != 0 ? tree.GetBottom() + 1
                                            : m_panel->GetClientSize().y - 25;
  lst::controls::Rect gap{tree.GetRight() + 1, tree.y, list.x, bottom};
  m_treeBar = NewBar();
  if (!m_treeBar->CreateBar(0, gap, m_panel, kIdTreeSplitter, offset)) return false;
  MoveVerticalSplitter(offset);
  m_treeBar->SetDragRange(w / 2, w / 3, -1, offset);
  return true;
}

void CLSTDialog::OnBarMoved(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kIdTreeSplitter:
      MoveVerticalSplitter(event.GetInt());
      break;
    case kIdDestSplitter:
      m_bNextMoveIsDestinationPair = 1;
      MoveVerticalSplitter(event.GetInt());
      break;
    case kIdAreaSplitter:
      MoveHorizontalSplitter(event.GetInt());
      break;
  }
}

void CLSTDialog::MoveVerticalSplitter(int delta) {
  if (m_bNextMoveIsDestinationPair == 0) {
    CLSTSplitterControl::ResizeHorizontally(m_treeCtrl, delta, 1);
    CLSTSplitterControl::ResizeHorizontally(m_contactList, -delta, 2);
    return;
  }
  m_bNextMoveIsDestinationPair = 0;
  CLSTSplitterControl::ResizeHorizontally(m_selectedFax, delta, 1);
  CLSTSplitterControl::ResizeHorizontally(m_selectedEmail, -delta, 2);
  wxWindow* icon = Child(m_panel, kIdEmailIcon);
  wxWindow* label = Child(m_panel, kIdEmailLabel);
  if (delta < 0) {
    MoveControlBy(this, icon, delta, 0, 2);
    MoveControlBy(this, label, delta, 0, 2);
  } else {
    MoveControlBy(this, label, delta, 0, 2);
    MoveControlBy(this, icon, delta, 0, 2);
  }
}

void CLSTDialog::MoveHorizontalSplitter(int delta) {
  CLSTSplitterControl::ResizeVertically(m_treeCtrl, delta, 3);
  CLSTSplitterControl::ResizeVertically(m_contactList, delta, 3);
  CLSTSplitterControl::ResizeVertically(m_selectedFax, delta, 4);
  CLSTSplitterControl::ResizeVertically(m_selectedEmail, delta, 4);
  for (int id : {kIdSelectEmail, kIdSelectFax, kIdFaxIcon, kIdFaxLabel, kIdEmailIcon,
                 kIdEmailLabel})
    MoveControlBy(this, Child(m_panel, id), 0, delta, 1);
  if (m_destBar != nullptr && m_selectedFax != nullptr) {
    wxRect f = m_selectedFax->GetRect();
    m_destBar->SetSize(f.GetRight() + 1, f.y, 3, f.height);
  }
  if (m_treeBar != nullptr) {
    wxRect t = m_treeCtrl->GetRect();
    m_treeBar->SetSize(t.GetRight() + 1, t.y, 3, t.height);
  }
  for (int id : {kIdSelectFax, kIdSelectEmail})
    if (auto* b = dynamic_cast<wxButton*>(Child(m_panel, id))) {
      b->SetBitmap(PictureResource(3065));
      b->Refresh();
    }
  m_panel->Update();
  m_panel->Refresh();
}

void CLSTDialog::FitStaticToText(wxStaticText* label, const wxString& text) {
  if (label == nullptr) return;
  label->SetLabel(text);
  int width = label->GetTextExtent(text).x;
  wxRect r = label->GetRect();
  label->SetSize(r.x, r.y, width + 35, r.height);
}

// --- the message map of the furniture ---

void CLSTDialog::BindFurniture() {
  m_panel->Bind(lstEVT_BAR_MOVED, &CLSTDialog::OnBarMoved, this);
  Bind(wxEVT_MENU, &CLSTDialog::OnAbout, this, kCmdAbout);
  // A command's check-mark handler runs just before the command, never when a
  // menu opens.
  for (int id : {kCmdSortByName, kCmdSortByFurigana, kCmdSortByFax, kCmdSortByEmail,
                 kCmdSortAscending, kCmdSortDescending})
    Bind(
        wxEVT_MENU,
        [this, id](wxCommandEvent&) {
          OnUpdateSortCommand(id);
          OnSortCommand(id);
        },
        id);
  m_contactList->Bind(wxEVT_LIST_COL_CLICK, &CLSTDialog::OnColumnClick, this);
}

}  // namespace lst::core
