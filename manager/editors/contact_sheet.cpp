#include "manager/editors/contact_sheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include <algorithm>

#include "common/blank_text.h"
#include "manager/app.h"
#include "manager/editors/editor_support.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace lst::mngr {
namespace {

bool Is932() { return lst::cp::AnsiCodePage() == 932; }

// Items of a tab-separated language string.
std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t tab = text.find('\t', start);
    if (tab == std::string::npos) tab = text.size();
    if (tab > start) items.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
  return items;
}

wxStaticText* Label(wxWindow* parent, int id) { return new wxStaticText(parent, id, wxEmptyString); }

void AddRow(wxFlexGridSizer* grid, wxWindow* label, wxWindow* control) {
  grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(control, 1, wxEXPAND);
}

void ReadOnly(wxTextCtrl* edit) { edit->SetEditable(false); }

// Selects text and scrolls it into view.
void SelectAll(wxTextCtrl* edit) {
  edit->SetSelection(-1, -1);
  edit->ShowPosition(edit->GetLastPosition());
}

void FocusField(wxTextCtrl* edit, bool clear) {
  if (!edit) return;
  edit->SetFocus();
  if (clear) edit->ChangeValue(wxEmptyString);
}

}  // namespace

// ------------------------------------------------------------------ pages

SheetPage::SheetPage(wxWindow* parent, int id, CMNGRNewContact* sheet)
    : wxPanel(parent, id), sheet_(sheet) {}

bool SheetPage::EnsureInitialised() {
  if (initialised_) return true;
  initialised_ = true;
  return OnInitDialog();
}

std::optional<CheckFailure> SheetPage::Report(std::optional<CheckFailure> failure) {
  if (failure) {
    EditorMessage(this, failure->message, MB_ICONEXCLAMATION);
    pendingFocus = failure->focus;
    clearFlag = failure->clear;
  }
  return failure;
}

void SheetPage::OnSetActive() {
  if (pendingFocus) CallAfter([this] { Refocus(); });
}

// ------------------------------------------------------------- Personal page

CMNGRPersonal::CMNGRPersonal(wxWindow* parent, CMNGRNewContact* sheet)
    : SheetPage(parent, IDD, sheet) {
  oneTouchLabel_ = Label(this, 1001);
  oneTouch_ = new wxOwnerDrawnComboBox(this, 1000, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       0, nullptr, wxCB_READONLY);
  furiganaLabel_ = Label(this, 1003);
  furigana_ = new CEditEnhanced(this, 1002);
  prefixLabel_ = Label(this, 1006);
  prefix_ = new wxChoice(this, 1004);
  name1005Label_ = Label(this, 1007);
  name1005_ = new CEditEnhanced(this, 1005);
  name1008Label_ = Label(this, 1009);
  name1008_ = new CEditEnhanced(this, 1008);
  suffixLabel_ = Label(this, 1011);
  suffix_ = new wxChoice(this, 1010);
  displayLabel_ = Label(this, 1013);
  display_ = new wxComboBox(this, 1111);
  companyLabel_ = Label(this, 1015);
  company_ = new CEditEnhanced(this, 1112);
  departmentLabel_ = Label(this, 1017);
  department_ = new CEditEnhanced(this, 1113);
  fax1Label_ = Label(this, 1019);
  fax1_ = new wxTextCtrl(this, 1114);
  fax2Label_ = Label(this, 1021);
  fax2_ = new wxTextCtrl(this, 1115);
  emailLabel_ = Label(this, 1023);
  email_ = new CEditEnhanced(this, 1116);
  notesLabel_ = Label(this, 1025);
  notes_ = new CEditEnhanced(this, 1117, wxTE_MULTILINE);
  notes_->SetMinSize(wxSize(-1, 70));
  oneTouch_->Disable();  // never enabled

  auto* grid = new wxFlexGridSizer(2, wxSize(10, 5));
  grid->AddGrowableCol(1);
  AddRow(grid, oneTouchLabel_, oneTouch_);
  AddRow(grid, furiganaLabel_, furigana_);
  AddRow(grid, prefixLabel_, prefix_);
  AddRow(grid, name1005Label_, name1005_);
  AddRow(grid, name1008Label_, name1008_);
  AddRow(grid, suffixLabel_, suffix_);
  AddRow(grid, displayLabel_, display_);
  AddRow(grid, companyLabel_, company_);
  AddRow(grid, departmentLabel_, department_);
  AddRow(grid, fax1Label_, fax1_);
  AddRow(grid, fax2Label_, fax2_);
  AddRow(grid, emailLabel_, email_);
  AddRow(grid, notesLabel_, notes_);
  grid->AddGrowableRow(12);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 1, wxEXPAND | wxALL, 10);
  SetSizer(box);

  auto changed = [this](CEditEnhanced* edit, int size) {
    edit->Bind(wxEVT_TEXT, [this, edit, size](wxCommandEvent& e) {
      e.Skip();
      if (applying_) return;
      CutField(edit, size);
      if (edit == name1005_) OnName1005Changed();
      if (edit == name1008_) OnName1008Changed();
    });
  };
  changed(furigana_, 65);
  changed(name1005_, 33);
  changed(name1008_, 33);
  changed(company_, 65);
  changed(department_, 65);
  changed(email_, 193);
  changed(notes_, 257);
  display_->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    e.Skip();
    std::string text = ToAnsi(display_->GetValue());
    if (text.size() > kDisplayNameBytes) {
      display_->ChangeValue(FromAnsi(CutDisplayName(text)));
      display_->SetInsertionPointEnd();
    }
  });
  display_->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& e) {
    e.Skip();
    RebuildDisplayNames();
  });
  prefix_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnAffixChanged(); });
  suffix_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnAffixChanged(); });
}

void CMNGRPersonal::CutField(CEditEnhanced* edit, int size) {
  std::string text = edit->Ansi();
  if (TruncateAtByteLimit(text.data(), size)) {
    edit->ChangeAnsi(text.c_str());
    edit->SetInsertionPointEnd();
  }
}

bool CMNGRPersonal::OnInitDialog() {
  const int book = sheet_->bookType();
  applying_ = true;
  furigana_->ChangeValue(FromAnsi(values.furigana));
  name1005_->ChangeValue(FromAnsi(values.name1005));
  name1008_->ChangeValue(FromAnsi(values.name1008));
  display_->ChangeValue(FromAnsi(values.displayName));
  company_->ChangeValue(FromAnsi(values.company));
  department_->ChangeValue(FromAnsi(values.department));
  fax1_->ChangeValue(FromAnsi(values.fax1));
  fax2_->ChangeValue(FromAnsi(values.fax2));
  email_->ChangeValue(FromAnsi(values.email));
  notes_->ChangeAnsi(values.notes);
  CutField(notes_, 257);  // notes stored with LF line breaks grow by a byte for each
  applying_ = false;

  furigana_->SetLimit(64);
  name1005_->SetLimit(32);
  name1008_->SetLimit(32);
  company_->SetLimit(64);
  department_->SetLimit(64);
  email_->SetLimit(192);
  notes_->SetLimit(256);
  fax1_->SetMaxLength(128);
  fax2_->SetMaxLength(128);
  CEditEnhanced* limited[] = {furigana_, name1005_, name1008_, company_, department_, email_, notes_};
  for (CEditEnhanced* edit : limited) edit->SetEditableInput(true);
  for (wxTextCtrl* edit : {static_cast<wxTextCtrl*>(fax1_), static_cast<wxTextCtrl*>(fax2_),
                           static_cast<wxTextCtrl*>(email_)})
    UseSimpleInputContext(edit);

  wxArrayString numbers;
  for (int n = 1; n <= 1200; ++n) numbers.Add(wxString::Format("%d", n));
  oneTouch_->Append(numbers);
  if (editState && !values.oneTouch.empty()) {
    wxString own = FromAnsi(values.oneTouch);
    for (unsigned i = 0; i < oneTouch_->GetCount(); ++i)
      if (oneTouch_->GetString(i).StartsWith(own)) {
        oneTouch_->SetSelection(i);
        break;
      }
  }

  if (book != kPrivateBook) {
    for (wxTextCtrl* edit : {static_cast<wxTextCtrl*>(furigana_), static_cast<wxTextCtrl*>(name1005_),
                             static_cast<wxTextCtrl*>(name1008_), static_cast<wxTextCtrl*>(company_),
                             static_cast<wxTextCtrl*>(department_), fax1_, fax2_,
                             static_cast<wxTextCtrl*>(email_), static_cast<wxTextCtrl*>(notes_)})
      ReadOnly(edit);
    oneTouch_->Disable();
    prefix_->Disable();
    suffix_->Disable();
    display_->Disable();
    for (CEditEnhanced* edit : limited) edit->SetEditableInput(false);
  }

  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageBox(this);
    return false;
  }
  bool useConfig = ReadSettingDword(lang, "UseConfigFile") == 1;
  if (book == kDeviceBook && ReadSettingDword(lang, "Fir") == 1) {
    singleName = true;
    name1008_->Hide();
    name1008Label_->Hide();
    lastShown = false;
  }
  bool ok = useConfig ? ConfigPath(lang, book) : CodePagePath(lang, book);
  if (ok && editState) {
    SelectAffix(prefix_, values.prefix);
    SelectAffix(suffix_, values.suffix);
  }
  Layout();
  return !sheet_->ended();
}

bool CMNGRPersonal::FillAffixList(const EditorLang& lang, wxChoice* list, unsigned id,
                                  const std::string& own, int book) {
  list->Clear();
  if (book == kPrivateBook || book == kDeviceBook) {
    std::string items = lang.Ansi(id);
    if (items.empty()) {
      MessageBox(nullptr, "Error Loading String: pszStringBuffer", "", MB_OK | MB_ICONERROR);
      return false;
    }
    list->Append(wxEmptyString);
    for (const std::string& item : SplitTabs(items)) list->Append(FromAnsi(item));
  } else {
    list->Append(FromAnsi(own));
  }
  return true;
}

// The item equal to text is selected; a stored text missing from the list is
// added so that saving keeps it.
void CMNGRPersonal::SelectAffix(wxChoice* list, const std::string& text) {
  wxString own = FromAnsi(text);
  int index = list->FindString(own, true);
  if (index == wxNOT_FOUND && !own.empty()) index = list->Append(own);
  if (index == wxNOT_FOUND && own.empty() && list->GetCount() == 0) index = list->Append(own);
  if (index != wxNOT_FOUND) list->SetSelection(index);
}


namespace {
struct Titles {
  bool prefix, first, last, suffix, furigana;
};
}  // namespace

static void SetPersonalLabels(CMNGRPersonal& page, const EditorLang& lang, const Titles& t) {
  page.oneTouchLabel_->SetLabel(lang.Text(page.singleName ? 497 : 1));
  page.prefixLabel_->SetLabel(t.prefix ? lang.Text(2) : wxString());
  page.name1005Label_->SetLabel(t.first ? lang.Text(page.singleName ? 496 : 3) : wxString());
  if (!page.singleName) page.name1008Label_->SetLabel(t.last ? lang.Text(4) : wxString());
  page.suffixLabel_->SetLabel(t.suffix ? lang.Text(5) : wxString());
  page.suffixLabel_->Show(t.suffix);
  page.furiganaLabel_->SetLabel(t.furigana ? lang.Text(239) : wxString());
  wxStaticText* fixed[] = {page.displayLabel_, page.companyLabel_, page.departmentLabel_,
                           page.fax1Label_,    page.fax2Label_,    page.emailLabel_,
                           page.notesLabel_};
  unsigned id = 6;
  for (wxStaticText* label : fixed) label->SetLabel(lang.Text(id++));
}

bool CMNGRPersonal::ConfigPath(const EditorLang& lang, int book) {
  if (!OpenConfigFile(lang)) {
    EditorMessage(this, 486, MB_ICONERROR);
    sheet_->EndSheet();
    return false;
  }
  auto on = [](const char* key) { return ConfigValue("NewContact", key) == 1; };
  if (on("FuriganaN")) {
    furiganaShown = book == kPrivateBook;
    furigana_->Enable();
    furigana_->Show();
  } else {
    furiganaShown = false;
    furigana_->Disable();
    furigana_->Hide();
  }
  prefixShown = on("Prefix");
  prefix_->Show(prefixShown);
  firstShown = on("FirstName");
  name1005_->Show(firstShown);
  if (!singleName) {
    lastShown = on("LastName");
    name1008_->Show(lastShown);
  }
  familyFirst = on("OrderOfName");
  suffixShown = on("Suffix");
  suffix_->Show(suffixShown);
  Titles titles{on("PrefixTitle"), on("FirstNameTitle"), !singleName && on("LastNameTitle"),
                on("SuffixTitle"), on("FuriganaTitleN")};
  SetPersonalLabels(*this, lang, titles);
  if (suffixShown && !FillAffixList(lang, suffix_, 79, values.suffix, book)) return false;
  if (prefixShown && !FillAffixList(lang, prefix_, 80, values.prefix, book)) return false;
  return true;
}

bool CMNGRPersonal::CodePagePath(const EditorLang& lang, int book) {
  firstShown = true;
  lastShown = !singleName;
  suffixShown = true;
  if (!Is932() || book != kPrivateBook) {
    prefixShown = true;
    furiganaShown = false;
    furigana_->Disable();
    furigana_->Hide();
    furiganaLabel_->Hide();
  }
  if (Is932()) {
    familyFirst = true;
    if (book == kPrivateBook) {
      furiganaShown = true;
      furigana_->Enable();
    } else {
      furigana_->Enable();
      furigana_->Show();
      furiganaLabel_->Show();
      furigana_->SetEditable(false);
    }
    prefixShown = false;
    prefix_->Hide();
    prefixLabel_->Hide();
  }
  SetPersonalLabels(*this, lang, Titles{true, true, true, true, true});
  if (!FillAffixList(lang, suffix_, 79, values.suffix, book)) return false;
  if (!Is932() && !FillAffixList(lang, prefix_, 80, values.prefix, book)) return false;
  return true;
}

NameParts CMNGRPersonal::PartsFromControls() const {
  auto part = [](bool shown, const std::string& text) { return shown ? text : std::string(" "); };
  return {part(prefixShown, ToAnsi(prefix_->GetStringSelection())),
          part(firstShown, name1005_->Ansi()), part(lastShown, name1008_->Ansi()),
          part(suffixShown, ToAnsi(suffix_->GetStringSelection()))};
}

DisplayNameChoices CMNGRPersonal::RebuildDisplayNames() {
  DisplayNameChoices choices =
      BuildDisplayNameChoices(PartsFromControls(), ToAnsi(display_->GetValue()), familyFirst);
  display_->Clear();
  for (const std::string& item : choices.items) display_->Append(FromAnsi(item));
  if (choices.selected >= 0 && choices.selected < static_cast<int>(display_->GetCount()))
    display_->SetSelection(choices.selected);
  return choices;
}

void CMNGRPersonal::OnName1005Changed() {
  if (RebuildDisplayNames().custom) return;
  display_->ChangeValue(FromAnsi(ComposedDisplayName(PartsFromControls(), familyFirst, Is932())));
}

void CMNGRPersonal::OnName1008Changed() {
  OnName1005Changed();
  RebuildDisplayNames();
}

void CMNGRPersonal::OnAffixChanged() {
  OnName1005Changed();
  RebuildDisplayNames();
}

std::optional<CheckFailure> CMNGRPersonal::CheckOnOk() {
  if (sheet_->bookType() != kPrivateBook) return std::nullopt;
  PersonalCheck in;
  in.furiganaShown = furiganaShown;
  in.firstShown = firstShown;
  in.lastShown = lastShown;
  in.familyFirst = familyFirst;
  in.furigana = furigana_->Ansi();
  in.name1005 = name1005_->Ansi();
  in.name1008 = name1008_->Ansi();
  in.displayName = ToAnsi(display_->GetValue());
  in.company = company_->Ansi();
  in.department = department_->Ansi();
  in.fax1 = ToAnsi(fax1_->GetValue());
  in.fax2 = ToAnsi(fax2_->GetValue());
  in.email = email_->Ansi();
  return Report(CheckPersonal(in));
}

void CMNGRPersonal::TakeValues() {
  values.furigana = furigana_->Ansi();
  values.name1005 = name1005_->Ansi();
  values.name1008 = name1008_->Ansi();
  values.prefix = ToAnsi(prefix_->GetStringSelection());
  values.suffix = ToAnsi(suffix_->GetStringSelection());
  values.displayName = CutDisplayName(ToAnsi(display_->GetValue()));
  values.company = company_->Ansi();
  values.department = department_->Ansi();
  values.fax1 = ToAnsi(fax1_->GetValue());
  values.fax2 = ToAnsi(fax2_->GetValue());
  values.email = email_->Ansi();
  values.notes = notes_->Ansi();
}

void CMNGRPersonal::Refocus() {
  int code = pendingFocus;
  bool clear = clearFlag;
  pendingFocus = 0;
  clearFlag = false;
  wxTextCtrl* edit = nullptr;
  switch (code) {
    case kFocusName1: edit = familyFirst ? name1008_ : name1005_; break;
    case kFocusName2: edit = familyFirst ? name1005_ : name1008_; break;
    case kFocusDisplayName:
      display_->SetFocus();
      if (clear) display_->ChangeValue(wxEmptyString);
      return;
    case kFocusCompany: edit = company_; break;
    case kFocusDepartment: edit = department_; break;
    case kFocusFax1: edit = fax1_; break;
    case kFocusFax2: edit = fax2_; break;
    case kFocusEmail: edit = email_; break;
    case kFocusFurigana: edit = furigana_; break;
    default: return;
  }
  FocusField(edit, clear);
  if (code == kFocusFax1 || code == kFocusFax2) SelectAll(edit);
}

// ------------------------------------------------------ Sending options page

CMNGRSendingOptions::CMNGRSendingOptions(wxWindow* parent, CMNGRNewContact* sheet)
    : SheetPage(parent, IDD, sheet) {
  auto box = [this](int id) {
    auto* b = new wxStaticBox(this, id, wxEmptyString);
    labels_[id] = b;
    return b;
  };
  auto label = [this](wxWindow* parent, int id) {
    auto* l = new wxStaticText(parent, id, wxEmptyString);
    labels_[id] = l;
    return l;
  };
  auto check = [](wxWindow* parent, int id) {
    auto* c = new wxCheckBox(parent, id, wxEmptyString);
    return c;
  };
  useDevice_ = check(this, 1130);

  wxStaticBox* subBox = box(1026);
  useSubAddress_ = check(subBox, 1027);
  subAddress_ = new wxTextCtrl(subBox, 1028);
  senderId_ = new wxTextCtrl(subBox, 1030, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PASSWORD);
  sep_ = new wxTextCtrl(subBox, 1032);
  password_ = new wxTextCtrl(subBox, 1034, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PASSWORD);
  auto* subSizer = new wxStaticBoxSizer(subBox, wxVERTICAL);
  subSizer->Add(useSubAddress_, 0, wxALL, 4);
  auto* subGrid = new wxFlexGridSizer(4, wxSize(8, 4));
  subGrid->AddGrowableCol(1);
  subGrid->AddGrowableCol(3);
  AddRow(subGrid, label(subBox, 1029), subAddress_);
  AddRow(subGrid, label(subBox, 1031), senderId_);
  AddRow(subGrid, label(subBox, 1033), sep_);
  AddRow(subGrid, label(subBox, 1035), password_);
  subSizer->Add(subGrid, 0, wxEXPAND | wxALL, 4);

  wxStaticBox* txBox = box(1036);
  oversea_ = check(txBox, 1037);
  attenuation_ = check(txBox, 1038);
  ecm_ = check(txBox, 1039);
  shortProtocol_ = check(txBox, 1040);
  printReport_ = check(txBox, 1041);
  lineMonitor_ = check(txBox, 1042);
  auto* txSizer = new wxStaticBoxSizer(txBox, wxVERTICAL);
  auto* checks = new wxGridSizer(2, wxSize(8, 4));
  for (wxWindow* c : {oversea_, attenuation_, ecm_, shortProtocol_, printReport_, lineMonitor_})
    checks->Add(c);
  txSizer->Add(checks, 0, wxEXPAND | wxALL, 4);
  auto radios = [&](wxWindow* parent, int groupId, int a, int b, wxRadioButton*& ra,
                    wxRadioButton*& rb) {
    auto* group = new wxStaticBox(parent, groupId, wxEmptyString);
    labels_[groupId] = group;
    ra = new wxRadioButton(group, a, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    rb = new wxRadioButton(group, b, wxEmptyString);
    ra->Disable();
    rb->Disable();
    auto* sizer = new wxStaticBoxSizer(group, wxHORIZONTAL);
    sizer->Add(ra, 0, wxALL, 4);
    sizer->Add(rb, 0, wxALL, 4);
    return sizer;
  };
  auto* txRadios = new wxBoxSizer(wxHORIZONTAL);
  txRadios->Add(radios(txBox, 1043, 1044, 1045, line1_, line2_), 1, wxRIGHT, 8);
  txRadios->Add(radios(txBox, 1046, 1047, 1048, memory_, direct_), 1);
  txSizer->Add(txRadios, 0, wxEXPAND | wxALL, 4);

  wxStaticBox* scanBox = box(1049);
  auto* scanSizer = new wxStaticBoxSizer(scanBox, wxVERTICAL);
  auto* scanRadios = new wxBoxSizer(wxHORIZONTAL);
  scanRadios->Add(radios(scanBox, 1050, 1051, 1052, g3_, ifax_), 1, wxRIGHT, 8);
  scanRadios->Add(radios(scanBox, 1053, 1054, 1055, coverOff_, coverOn_), 1);
  scanSizer->Add(scanRadios, 0, wxEXPAND | wxALL, 4);
  wxStaticBox* imageBox = new wxStaticBox(scanBox, 1056, wxEmptyString);
  labels_[1056] = imageBox;
  resolution_ = new wxChoice(imageBox, 1057);
  compression_ = new wxChoice(imageBox, 1058);
  pageWidth_ = new wxChoice(imageBox, 1059);
  auto* imageSizer = new wxStaticBoxSizer(imageBox, wxHORIZONTAL);
  auto* imageGrid = new wxFlexGridSizer(2, wxSize(8, 4));
  imageGrid->AddGrowableCol(1);
  AddRow(imageGrid, label(imageBox, 1060), resolution_);
  AddRow(imageGrid, label(imageBox, 1061), compression_);
  AddRow(imageGrid, label(imageBox, 1062), pageWidth_);
  imageSizer->Add(imageGrid, 1, wxEXPAND | wxALL, 4);
  scanSizer->Add(imageSizer, 0, wxEXPAND | wxALL, 4);

  for (wxWindow* w : std::initializer_list<wxWindow*>{useDevice_, sep_, password_, oversea_,
                                                      attenuation_, ecm_, shortProtocol_,
                                                      printReport_, lineMonitor_, resolution_,
                                                      compression_, pageWidth_})
    w->Disable();  // always disabled

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(useDevice_, 0, wxALL, 8);
  top->Add(subSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  top->Add(txSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  top->Add(scanSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(top);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSubAddressClicked(); }, 1027);
}

void CMNGRSendingOptions::ToControls() {
  useDevice_->SetValue(values.useDeviceSettings == 1);
  useSubAddress_->SetValue(values.useSubAddSID == 1);
  subAddress_->ChangeValue(FromAnsi(values.subAddress));
  senderId_->ChangeValue(FromAnsi(values.senderId));
  sep_->ChangeValue(FromAnsi(values.sep));
  password_->ChangeValue(FromAnsi(values.password));
  oversea_->SetValue(values.overseaCalls == 1);
  attenuation_->SetValue(values.attenuation == 1);
  ecm_->SetValue(values.errorCorrection == 1);
  shortProtocol_->SetValue(values.shortProtocol == 1);
  printReport_->SetValue(values.printReport == 1);
  lineMonitor_->SetValue(values.lineMonitor == 1);
  (values.lineSelection == 1 ? line2_ : line1_)->SetValue(true);
  (values.transmissionType == 1 ? direct_ : memory_)->SetValue(true);
  (values.faxMode == 1 ? ifax_ : g3_)->SetValue(true);
}

// Only the switch and its two texts can change, and the SEP and password be
// cleared; every other value stays as it was given (a check box shows a stored
// value other than 0 or 1 as on, and the stored byte is kept).
void CMNGRSendingOptions::FromControls() {
  values.useSubAddSID = useSubAddress_->GetValue() ? 1 : 0;
  values.subAddress = ToAnsi(subAddress_->GetValue());
  values.senderId = ToAnsi(senderId_->GetValue());
  // The SEP and the password are not edited here, but a refused one is cleared.
  if (sep_->IsEmpty()) values.sep.clear();
  if (password_->IsEmpty()) values.password.clear();
}

bool CMNGRSendingOptions::OnInitDialog() {
  const int book = sheet_->bookType();
  ToControls();
  for (wxTextCtrl* edit : {subAddress_, senderId_, sep_, password_}) edit->SetMaxLength(20);
  UseSimpleInputContext(subAddress_);
  UseSimpleInputContext(senderId_);
  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageBox(this);
    return false;
  }
  const std::pair<int, unsigned> texts[] = {
      {1130, 258}, {1026, 13}, {1027, 21}, {1029, 14}, {1031, 15}, {1033, 16}, {1035, 17},
      {1036, 18},  {1037, 22}, {1038, 23}, {1039, 24}, {1040, 25}, {1041, 26}, {1042, 27},
      {1043, 19},  {1044, 28}, {1045, 29}, {1046, 20}, {1047, 30}, {1048, 31}, {1049, 260},
      {1050, 32},  {1051, 38}, {1052, 39}, {1053, 33}, {1054, 40}, {1055, 41}, {1056, 34},
      {1060, 35},  {1061, 36}, {1062, 37}};
  for (auto [id, text] : texts)
    if (wxWindow* w = FindWindow(id)) w->SetLabel(lang.Text(text));
  for (unsigned id : {105u, 106u, 107u}) resolution_->Append(lang.Text(id));
  for (unsigned id : {108u, 109u, 110u, 324u}) compression_->Append(lang.Text(id));
  for (unsigned id : {111u, 112u, 113u}) pageWidth_->Append(lang.Text(id));
  coverOff_->SetValue(true);

  if (book != kPrivateBook) {
    useSubAddress_->Disable();
    for (wxTextCtrl* edit : {subAddress_, senderId_, sep_, password_}) ReadOnly(edit);
  }
  if (editState) {
    auto select = [](wxChoice* list, int32_t index) {
      if (index >= 0 && index < static_cast<int32_t>(list->GetCount())) list->SetSelection(index);
    };
    select(pageWidth_, values.pageWidth);
    select(resolution_, values.resolution);
    select(compression_, values.compression);
    useSubAddress_->SetValue(values.useSubAddSID == 1);
    if (values.useSubAddSID != 1) {
      subAddress_->Disable();
      senderId_->Disable();
    }
  } else {
    values.useSubAddSID = 0;
    useSubAddress_->SetValue(false);
    subAddress_->Disable();
    senderId_->Disable();
    useDevice_->SetValue(false);
    memory_->SetValue(true);
    line1_->SetValue(true);
    g3_->SetValue(true);
    for (wxChoice* list : {resolution_, compression_, pageWidth_}) list->SetSelection(0);
  }
  Layout();
  return true;
}

void CMNGRSendingOptions::OnSubAddressClicked() {
  FromControls();
  bool on = values.useSubAddSID == 1;
  subAddress_->Enable(on);
  senderId_->Enable(on);
  if (!on) {
    values.subAddress.clear();
    values.senderId.clear();
  }
  subAddress_->ChangeValue(FromAnsi(values.subAddress));
  senderId_->ChangeValue(FromAnsi(values.senderId));
}

std::optional<CheckFailure> CMNGRSendingOptions::CheckOnOk() {
  if (sheet_->bookType() != kPrivateBook) return std::nullopt;
  FromControls();
  return Report(CheckSendingOptions(values));
}

void CMNGRSendingOptions::TakeValues() {
  FromControls();
  // The lists cannot change; a stored index they do not hold is kept.
  auto index = [](wxChoice* list, int32_t stored) {
    int sel = list->GetSelection();
    return sel == wxNOT_FOUND ? stored : sel;
  };
  values.resolution = index(resolution_, values.resolution);
  values.compression = index(compression_, values.compression);
  values.pageWidth = index(pageWidth_, values.pageWidth);
}

void CMNGRSendingOptions::Refocus() {
  int code = pendingFocus;
  bool clear = clearFlag;
  pendingFocus = 0;
  clearFlag = false;
  switch (code) {
    case kFocusSubAddress:
    case kFocusSenderId: {
      wxTextCtrl* edit = code == kFocusSubAddress ? subAddress_ : senderId_;
      FocusField(edit, clear);
      SelectAll(edit);
      break;
    }
    case kFocusSep: FocusField(sep_, clear); break;
    case kFocusPassword: FocusField(password_, clear); break;
    default: break;
  }
}

// ------------------------------------------------------------ Security page

CMNGRSecurity::CMNGRSecurity(wxWindow* parent, CMNGRNewContact* sheet)
    : SheetPage(parent, IDD, sheet) {
  label1_ = Label(this, 1064);
  field1_ = new wxTextCtrl(this, 1063, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  passwordLabel_ = Label(this, 1035);
  password_ = new wxTextCtrl(this, 1034, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_READONLY | wxTE_PASSWORD);
  label3_ = Label(this, 1067);
  field3_ = new wxTextCtrl(this, 1066, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  auto* grid = new wxFlexGridSizer(2, wxSize(10, 6));
  grid->AddGrowableCol(1);
  AddRow(grid, label1_, field1_);
  AddRow(grid, passwordLabel_, password_);
  AddRow(grid, label3_, field3_);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 0, wxEXPAND | wxALL, 10);
  SetSizer(box);
}

bool CMNGRSecurity::OnInitDialog() {
  field1_->ChangeValue(FromAnsi(values.field1));
  password_->ChangeValue(FromAnsi(values.password));
  field3_->ChangeValue(FromAnsi(values.field3));
  field1_->SetMaxLength(30);
  password_->SetMaxLength(30);
  field3_->SetMaxLength(19);
  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageBox(this);
    return false;
  }
  label1_->SetLabel(lang.Text(42));
  passwordLabel_->SetLabel(lang.Text(17));
  label3_->SetLabel(lang.Text(43));
  Layout();
  return true;
}

// ------------------------------------------------------------------ sheet

CMNGRNewContact::CMNGRNewContact(wxWindow* parent, const wxString& title)
    : EditorSheet(parent, title, App().contactEditFlag == 1, kHelpNew, kHelpExisting),
      editFlag_(App().contactEditFlag == 1) {
  wxBookCtrlBase* book = GetBookCtrl();
  personal_ = new CMNGRPersonal(book, this);
  sending_ = new CMNGRSendingOptions(book, this);
  security_ = new CMNGRSecurity(book, this);
  book->AddPage(personal_, wxEmptyString);
  if (bookType() == kPrivateBook || bookType() == kImportBook || bookType() == kDeviceBook)
    book->AddPage(sending_, wxEmptyString);
  else
    sending_->Hide();
  if (bookType() == kDeviceBook)
    book->AddPage(security_, wxEmptyString);
  else
    security_->Hide();
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  LayoutDialog();
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    e.Skip();
    if (e.GetEventObject() == GetBookCtrl()) OnPageChanged();
  });
}

void CMNGRNewContact::SetValues(const ContactPages& pages) {
  personal_->values = pages.personal;
  personal_->editState = pages.edit;
  sending_->values = pages.sending;
  sending_->editState = pages.edit;
  security_->values = pages.security;
}

ContactPages CMNGRNewContact::Values() const {
  ContactPages pages;
  pages.edit = personal_->editState;
  pages.personal = personal_->values;
  pages.sending = sending_->values;
  pages.security = security_->values;
  return pages;
}

bool CMNGRNewContact::InitPages(const EditorLang& lang) {
  wxBookCtrlBase* book = GetBookCtrl();
  for (size_t i = 0; i < book->GetPageCount(); ++i) {
    wxWindow* page = book->GetPage(i);
    unsigned title = page == personal_ ? 230 : page == sending_ ? 231 : 52;
    book->SetPageText(i, lang.Text(title));
  }
  if (!editFlag_) ResetSendingOptions(sending_->values);
  OnPageChanged();  // the first page is shown
  return true;
}

namespace {
// Room a tab takes beside its text (the theme's padding and borders).
constexpr int kTabPadding = 32;
}  // namespace

void CMNGRNewContact::OnPageChanged() {
  int sel = GetBookCtrl()->GetSelection();
  if (sel == wxNOT_FOUND) return;
  auto* page = static_cast<SheetPage*>(GetBookCtrl()->GetPage(sel));
  bool fresh = !page->initialised();
  if (!page->EnsureInitialised()) return;
  if (fresh) {  // its texts are known now: grow to fit them
    page->InvalidateBestSize();
    GetBookCtrl()->InvalidateBestSize();
    InvalidateBestSize();
    wxSize best = GetBestSize(), now = GetSize();
    // Wide enough for every page's tab, so that the tab row needs no arrows.
    wxBookCtrlBase* book = GetBookCtrl();
    int tabs = 0;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
      tabs += book->GetTextExtent(book->GetPageText(i)).x + book->FromDIP(kTabPadding);
    best.x = std::max(best.x, tabs + now.x - book->GetSize().x + book->FromDIP(kTabPadding));
    SetSize(std::max(best.x, now.x), std::max(best.y, now.y));
    Layout();
    page->Layout();
  }
  page->OnSetActive();
}

bool CMNGRNewContact::HasPage(wxWindow* page) const {
  return GetBookCtrl()->FindPage(page) != wxNOT_FOUND;
}

void CMNGRNewContact::SelectPage(wxWindow* page) {
  int index = GetBookCtrl()->FindPage(page);
  if (index == wxNOT_FOUND) return;
  if (GetBookCtrl()->GetSelection() != index)
    GetBookCtrl()->ChangeSelection(index);
  static_cast<SheetPage*>(page)->OnSetActive();
}

bool CMNGRNewContact::OnOk() {
  if (bookType() != kPrivateBook) return false;
  // Only pages that were shown are checked; the others keep their values.
  if (personal_->initialised() && personal_->CheckOnOk()) {
    SelectPage(personal_);
    return false;
  }
  if (HasPage(sending_) && sending_->initialised() && sending_->CheckOnOk()) {
    SelectPage(sending_);
    return false;
  }
  if (personal_->initialised()) personal_->TakeValues();
  if (sending_->initialised()) sending_->TakeValues();
  return true;
}

}  // namespace lst::mngr
