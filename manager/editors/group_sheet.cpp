/*
 * Builds and runs the group editor: a property sheet with one panel holding the group's reading,
 * number, name and, for an existing group, its member list. The caller fills the panel's public
 * fields (files, key, texts, editState) before running. The sheet's InitPages names the tab and
 * calls the panel's OnInitDialog. That method applies the language texts and decides from the
 * configuration file or the code page whether the reading shows. For an existing group it then
 * reads the members through a store library loaded at run time. On OK, only in the private book,
 * CheckOnOk copies the texts back into those fields and validates them.
 */
#include "manager/editors/group_sheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include <cstring>

#include "common/blank_text.h"
#include "common/installfolder.h"
#include "common/store_api.h"
#include "manager/app.h"
#include "manager/editors/contact_pages.h"
#include "manager/editors/editor_support.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::mngr {

// Each image is 1 pixel wide and 16 high in one colour. Magenta is the mask colour, so image 0 is
// fully transparent, and images 1 and 2 give the two row shades.
wxImageList* MakeRowImages() {
  auto* list = new wxImageList(1, 16, true, 3);
  const wxColour colours[] = {wxColour(255, 0, 255), wxColour(214, 228, 248), wxColour(255, 255, 255)};
  for (const wxColour& colour : colours) {
    wxImage image(1, 16);
    for (int y = 0; y < 16; ++y) image.SetRGB(0, y, colour.Red(), colour.Green(), colour.Blue());
    image.SetMaskColour(255, 0, 255);
    list->Add(wxBitmap(image));
  }
  return list;
}

CMNGRGroup::CMNGRGroup(wxWindow* parent, CMNGRNewGroup* sheet)
    : wxPanel(parent, IDD), sheet_(sheet) {
  heading_ = new wxStaticText(this, 1090, wxEmptyString);
  furiganaLabel_ = new wxStaticText(this, 1125, wxEmptyString);
  furigana_ = new CEditGroupName(this, 1126);
  numberLabel_ = new wxStaticText(this, 1092, wxEmptyString);
  number_ = new wxTextCtrl(this, 1091, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  nameLabel_ = new wxStaticText(this, 1094, wxEmptyString);
  name_ = new CEditGroupName(this, 1093);
  members_ = new lst::controls::CColoredListCtrl(this, 1095, wxDefaultPosition, wxSize(420, 200),
                                                 wxLC_REPORT | wxLC_SINGLE_SEL);
  countLabel_ = new wxStaticText(this, 1096, wxEmptyString);

  auto* grid = new wxFlexGridSizer(2, wxSize(10, 6));
  grid->AddGrowableCol(1);
  grid->Add(furiganaLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(furigana_, 1, wxEXPAND);
  grid->Add(numberLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(number_, 1, wxEXPAND);
  grid->Add(nameLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(name_, 1, wxEXPAND);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(heading_, 0, wxALL, 10);
  box->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  box->Add(members_, 1, wxEXPAND | wxALL, 10);
  box->Add(countLabel_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(box);
}

// images_ is freed with the panel's members, before the window base destroys the child list
// control, so the list is detached from it first.
CMNGRGroup::~CMNGRGroup() {
  members_->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

void CMNGRGroup::Fail(unsigned message) { EditorMessage(this, message, MB_ICONERROR); }

// Fields are filled and their editability set before the language check, so the caller's texts
// show even when set-up stops at the box and the sheet stays open.
bool CMNGRGroup::OnInitDialog() {
  const int book = sheet_->bookType();
  number_->ChangeValue(FromAnsi(numberText));
  name_->ChangeValue(FromAnsi(name));
  furigana_->ChangeValue(FromAnsi(furigana));
  // Name and reading can only be changed in the private book.
  for (CEditGroupName* edit : {name_, furigana_}) {
    edit->SetEditable(book == kPrivateBook);
    edit->SetEditableInput(book == kPrivateBook);
  }
  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageBox(this);
    return false;
  }
  std::string install;
  if (lst::ReadInstallLocation(install))
    members_->SetBackgroundPicture(
        wxString::FromUTF8(lst::cp::AnsiToUtf8(lst::JoinPath(install, "blue_whi.bmp"))));
  members_->SetTextColour(*wxBLACK);
  images_.reset(MakeRowImages());
  members_->SetImageList(images_.get(), wxIMAGE_LIST_SMALL);

  // Only a setting of exactly 1 uses the configuration file; a missing value reads as 0 and falls
  // back to the code page.
  if (ReadSettingDword(lang, "UseConfigFile") == 1) {
    // A configuration file that will not load ends the whole sheet with Cancel after message 486.
    if (!OpenConfigFile(lang)) {
      Fail(486);
      sheet_->EndSheet();
      return false;
    }
    furiganaShown = ConfigValue("NewGroup", "FuriganaG") == 1;
    furiganaTitleShown = ConfigValue("NewGroup", "FuriganaTitleG") == 1;
  } else {
    // Without the configuration file, the reading field and its title both show only under code
    // page 932.
    furiganaShown = furiganaTitleShown = lst::cp::AnsiCodePage() == 932;
  }
  // A hidden reading field is also disabled, so it cannot take focus.
  furigana_->Enable(furiganaShown);
  furigana_->Show(furiganaShown);
  furiganaLabel_->Show(furiganaTitleShown);

  heading_->SetLabel(lang.Text(46));
  numberLabel_->SetLabel(lang.Text(129));
  nameLabel_->SetLabel(lang.Text(48));
  if (furiganaTitleShown) furiganaLabel_->SetLabel(lang.Text(239));
  members_->AppendColumn(lang.Text(67), wxLIST_FORMAT_LEFT, 182);
  members_->AppendColumn(lang.Text(68), wxLIST_FORMAT_LEFT, 100);
  members_->AppendColumn(lang.Text(69), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
  name_->SetLimit(kNameChars);
  furigana_->SetLimit(kNameChars);

  wxString format = lang.Text(294);
  // Replaces only the first "%d" of language string 294 with the count: a format "Members: %d"
  // with 3 gives "Members: 3". A format without "%d" is shown unchanged.
  auto countText = [&format](int count) {
    wxString text = format;
    text.Replace("%d", wxString::Format("%d", count), false);
    return text;
  };
  // A new group has no members, so the list and count are hidden; the count label still gets its
  // text for 0.
  if (!editState) {
    countLabel_->SetLabel(countText(0));
    members_->Hide();
    countLabel_->Hide();
    Layout();
    return true;
  }
  // The count label is set even when reading fails, with whatever memberCount held by then.
  bool ok = ReadMembers(lang);
  countLabel_->SetLabel(countText(memberCount));
  Layout();
  return ok;
}

// Reads in two passes through the store library named by language string 584. The first pass reads
// the group file for groupKey's member keys, reading and device text. The second reads the contact
// file for each member's row. Each file is opened for reading through OpenWithRetry and closed
// before the next step or on any failure, and release frees the library on every return.
bool CMNGRGroup::ReadMembers(const EditorLang& lang) {
  std::string storeFile = lst::JoinPath(lang.commonFolder(), lang.Ansi(584));
  HMODULE store = LoadLibrary(storeFile.c_str());
  if (!store) {
    Fail(334);
    return false;
  }
  struct Free {
    HMODULE m;
    ~Free() { FreeLibrary(m); }
  } release{store};
  auto open = GetProc<store::OpenFn>(store, "Open");
  auto close = GetProc<store::CloseFn>(store, "Close");
  if (!open || !close) {
    Fail(349);
    return false;
  }
  if (!store::OpenWithRetry(open, close, groupFile.c_str(), 'r')) {
    Fail(344);
    return false;
  }
  auto first = GetProc<store::GetFirstContactFn>(store, "GetFirstContact");
  // A missing export or a negative result means the group could not be read; any other result is
  // taken as the member count.
  int count = first ? first(groupKey) : -1;
  if (count < 0) {
    close();
    Fail(349);
    return false;
  }
  memberCount = count;
  // Zeroed so that slots the store leaves untouched read as key 0 and an empty reading. The
  // reading buffer has room for 64 bytes plus a terminator.
  int32_t keys[kMaxGroupMembers] = {};
  char reading[65] = {};
  char extra[8] = {};
  auto next = GetProc<store::GetNextContactFn>(store, "GetNextContact");
  if (!next || next(groupKey, keys, reading, extra) < 0) {
    close();
    Fail(349);
    return false;
  }
  close();
  if (furiganaShown) {
    // The length is capped at 64 bytes, so a reading that fills the buffer without a terminator is
    // still cut inside it.
    furigana = std::string(reading, strnlen(reading, sizeof reading - 1));
    furigana_->ChangeValue(FromAnsi(furigana));
  }
  if (sheet_->bookType() == kDeviceBook) {  // the device's text, not terminated by the store
    numberText = std::string(extra, strnlen(extra, sizeof extra));
    number_->ChangeValue(FromAnsi(numberText));
  }

  if (!store::OpenWithRetry(open, close, contactFile.c_str(), 'r')) {
    Fail(344);
    return false;
  }
  auto get = GetProc<store::GetContactFn>(store, "GetContact");
  if (!get) {
    close();
    Fail(348);
    return false;
  }
  ContactRecord record;
  // Key 0 marks an empty slot. Each row is inserted at index 0, so rows appear in reverse key
  // order.
  for (int32_t key : keys) {
    if (key == 0) continue;
    if (!store::GetContactInUse(get, &record, key)) continue;  // a free slot
    // A record without its own display name gets one that MemberDisplayName builds from the record
    // and the reading setting.
    std::string display(record.DisplayName, strnlen(record.DisplayName, sizeof record.DisplayName));
    if (display.empty()) display = MemberDisplayName(record, furiganaShown);
    long row = members_->InsertItem(0, FromAnsi(display));
    members_->SetItem(row, 1,
                      FromAnsi(std::string(record.FirstFaxNumber,
                                           strnlen(record.FirstFaxNumber, sizeof record.FirstFaxNumber))));
    members_->SetItem(row, 2,
                      FromAnsi(std::string(record.EmailAddress,
                                           strnlen(record.EmailAddress, sizeof record.EmailAddress))));
  }
  close();
  // Even rows get image 2 and odd rows image 1. This runs after all inserts, because inserting at
  // the top shifts every earlier row.
  for (long i = 0; i < members_->GetItemCount(); ++i) members_->SetItemImage(i, i % 2 == 0 ? 2 : 1);
  return true;
}

// name and furigana are overwritten before checking, so they hold the entered texts even when a
// check fails. The first failing check shows its box, focuses its field and stops. A reading that
// HasNonKatakanaChars rejects gives message 468 and is cleared. An empty name gives 131. A name
// that IsBlankField accepts gives 255 and is cleared.
bool CMNGRGroup::CheckOnOk() {
  furigana = furigana_->Ansi();
  name = name_->Ansi();
  auto fail = [this](unsigned message, CEditGroupName* field, bool clear) {
    EditorMessage(this, message, MB_ICONEXCLAMATION);
    field->SetFocus();
    if (clear) field->ChangeValue(wxEmptyString);
    return false;
  };
  if (lst::HasNonKatakanaChars(furigana.c_str())) return fail(468, furigana_, true);
  if (name.empty()) return fail(131, name_, false);
  if (lst::IsBlankField(name.c_str())) return fail(255, name_, true);
  return true;
}

// ------------------------------------------------------------------ sheet

CMNGRNewGroup::CMNGRNewGroup(wxWindow* parent, const wxString& title)
    : EditorSheet(parent, title, App().groupEditFlag == 1, kHelpNew, kHelpExisting) {
  // The standard OK, Cancel and Help buttons are created here, so EditorSheet::OnInitDialog later
  // finds them by their stock ids.
  page_ = new CMNGRGroup(GetBookCtrl(), this);
  GetBookCtrl()->AddPage(page_, wxEmptyString);
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  LayoutDialog();
}

// Best sizes are invalidated from the page up to the sheet before Fit, so the labels and hidden
// fields set by the page's OnInitDialog decide the sheet's size.
bool CMNGRNewGroup::InitPages(const EditorLang& lang) {
  GetBookCtrl()->SetPageText(0, lang.Text(56));
  bool ok = page_->OnInitDialog();
  page_->InvalidateBestSize();
  GetBookCtrl()->InvalidateBestSize();
  InvalidateBestSize();
  Fit();
  return ok;
}

// Outside the private book OK never ends the sheet. In the private book it ends the sheet only
// when CheckOnOk passes.
bool CMNGRNewGroup::OnOk() { return bookType() == kPrivateBook && page_->CheckOnOk(); }

}  // namespace lst::mngr
