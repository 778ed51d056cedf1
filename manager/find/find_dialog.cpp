#include "manager/find/find_dialog.h"

#include <wx/html/helpctrl.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/blank_text.h"
#include "common/controls/splitter.h"
#include "common/installfolder.h"
#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "common/ui/popup_focus.h"
#include "manager/editors/ldap_settings.h"
#include "manager/editors/xml_reader.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::mngr {
namespace {

constexpr const char* kNoLanguage = "Unable to load language dll";
constexpr const char* kFixedCaption = "Address Book";

enum : int {
  kIdSource = 1068,
  kIdSourceLabel = 1069,
  kIdTabs = 1070,
  kIdFindNow = 1071,
  kIdStop = 1072,
  kIdNewSearch = 1073,
  kIdAddToBook = 1074,
  kIdClose = 1075,
  kIdResults = 1076,
  kIdSelFax = 1077,
  kIdSelMail = 1078,
  kIdOk = 1079,
  kIdPick = 1206,
  kIdRemoveMail = 1234,
  kIdRemoveFax = 1235,
  kIdMailLabel = 1236,
  kIdFaxLabel = 3043,
  kIdVBar = 3028,
  kIdHBar = 3029,
  kIdHelp = 9,
  // simple page
  kIdName = 1084,
  kIdFax = 1086,
  kIdEmail = 1088,
  kIdFurigana = 1212,
  // detail page
  kIdAttribute = 1078,
  kIdOperator = 1079,
  kIdValue = 1080,
  kIdConditions = 1118,
  kIdAdd = 1082,
  kIdRemove = 1083,
};

const unsigned kAttributeOrder[] = {kAttrName,     kAttrFax,        kAttrEmail,
                                    kAttrFirstName, kAttrLastName,   kAttrCompany,
                                    kAttrDepartment, kAttrFurigana};
const unsigned kOperatorOrder[] = {kOpContainsText, kOpEqualsText, kOpBeginsText, kOpEndsText};
const unsigned kFirAttributes[] = {kAttrLastName, kAttrCompany, kAttrDepartment};

// An edit that keeps its text within maxBytes bytes of the ANSI code page.
void LimitBytes(CEditEnhanced* edit, size_t maxBytes) {
  edit->SetLimit(maxBytes);
  edit->SetEditableInput(true);
}

wxImageList* StripeImages() {
  auto* images = new wxImageList(1, 16, true, 3);
  for (int i = 0; i < 3; ++i) {
    wxImage img(1, 16);
    img.SetRGB(wxRect(0, 0, 1, 16), 255, 0, 255);
    img.SetMaskColour(255, 0, 255);
    images->Add(wxBitmap(img));
  }
  return images;
}

}  // namespace

void UseSimpleInputMethod(wxTextCtrl* edit, bool simple) {
  // GObject's property setter, from the toolkit wx already runs on.
  using SetFn = void (*)(void*, const char*, ...);
  static const auto set = reinterpret_cast<SetFn>(dlsym(RTLD_DEFAULT, "g_object_set"));
  if (set && edit->GetHandle())
    set(edit->GetHandle(), "im-module", simple ? "gtk-im-context-simple" : nullptr, nullptr);
}

std::string InputMethodOf(wxTextCtrl* edit) {
  using GetFn = void (*)(void*, const char*, ...);
  using FreeFn = void (*)(void*);
  static const auto get = reinterpret_cast<GetFn>(dlsym(RTLD_DEFAULT, "g_object_get"));
  static const auto release = reinterpret_cast<FreeFn>(dlsym(RTLD_DEFAULT, "g_free"));
  char* module = nullptr;
  if (get && edit->GetHandle()) get(edit->GetHandle(), "im-module", &module, nullptr);
  std::string text = module ? module : "";
  if (module && release) release(module);
  return text;
}

// ---------------------------------------------------------------- simple page

CMNGRFindPerson::CMNGRFindPerson(wxWindow* parent, CMNGRFind* owner)
    : wxPanel(parent, IDD), owner_(owner) {
  nameLabel_ = new wxStaticText(this, 1085, wxEmptyString);
  name_ = new CEditEnhanced(this, kIdName);
  faxLabel_ = new wxStaticText(this, 1087, wxEmptyString);
  fax_ = new CEditEnhanced(this, kIdFax);
  emailLabel_ = new wxStaticText(this, 1089, wxEmptyString);
  email_ = new CEditEnhanced(this, kIdEmail);
  furiganaLabel_ = new wxStaticText(this, 1003, wxEmptyString);
  furigana_ = new CEditEnhanced(this, kIdFurigana);
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  grid->AddGrowableCol(1);
  for (auto [label, edit] : {std::pair<wxWindow*, wxWindow*>{nameLabel_, name_},
                             {faxLabel_, fax_}, {emailLabel_, email_},
                             {furiganaLabel_, furigana_}}) {
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit, 1, wxEXPAND);
  }
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 1, wxEXPAND | wxALL, 10);
  SetSizer(box);
}

bool CMNGRFindPerson::OnInitDialog() {
  nameLabel_->SetLabel(owner_->Text(121));
  faxLabel_->SetLabel(owner_->Text(120));
  emailLabel_->SetLabel(owner_->Text(118));
  LimitBytes(name_, 32);
  LimitBytes(fax_, 128);
  LimitBytes(email_, 192);
  LimitBytes(furigana_, 64);
  // Fax numbers and addresses are typed without an input method.
  UseSimpleInputMethod(fax_, true);
  UseSimpleInputMethod(email_, true);
  bool usable = owner_->furiganaOn();
  bool titled = owner_->configUsed() ? owner_->furiganaTitle() : usable;
  furigana_->Enable(usable);
  furigana_->Show(usable);
  furiganaLabel_->SetLabel(titled ? owner_->Text(465) : wxString());
  furiganaLabel_->Show(titled);
  Layout();
  return true;
}

// ---------------------------------------------------------------- detail page

CMNGRFindDetailSetting::CMNGRFindDetailSetting(wxWindow* parent, CMNGRFind* owner)
    : wxPanel(parent, IDD), owner_(owner) {
  group_ = new wxStaticBox(this, 1077, wxEmptyString);
  auto* l1 = new wxStaticText(group_, 1122, wxEmptyString);
  auto* l2 = new wxStaticText(group_, 1123, wxEmptyString);
  auto* l3 = new wxStaticText(group_, 1124, wxEmptyString);
  attribute_ = new wxChoice(group_, kIdAttribute);
  operator_ = new wxChoice(group_, kIdOperator);
  value_ = new CEditEnhanced(group_, kIdValue);
  add_ = new wxButton(group_, kIdAdd, wxEmptyString);
  conditions_ = new wxListBox(group_, kIdConditions, wxDefaultPosition, wxSize(-1, 76));
  remove_ = new wxButton(group_, kIdRemove, wxEmptyString);
  l1->SetName("attributeLabel");
  l2->SetName("conditionLabel");
  l3->SetName("valueLabel");

  auto* row = new wxFlexGridSizer(4, wxSize(8, 4));
  row->AddGrowableCol(2);
  row->Add(l1);
  row->Add(l2);
  row->Add(l3);
  row->AddSpacer(0);
  row->Add(attribute_, 0, wxEXPAND);
  row->Add(operator_, 0, wxEXPAND);
  row->Add(value_, 1, wxEXPAND);
  row->Add(add_);
  auto* lower = new wxBoxSizer(wxHORIZONTAL);
  lower->Add(conditions_, 1, wxEXPAND | wxRIGHT, 8);
  lower->Add(remove_, 0, wxALIGN_TOP);
  auto* inner = new wxStaticBoxSizer(group_, wxVERTICAL);
  inner->Add(row, 0, wxEXPAND | wxALL, 4);
  inner->Add(lower, 1, wxEXPAND | wxALL, 4);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(inner, 1, wxEXPAND | wxALL, 6);
  SetSizer(box);

  attribute_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    FollowAttributeInputMethod();
    OnCriteriaChanged();
  });
  operator_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCriteriaChanged(); });
  value_->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    OnCriteriaChanged();
    e.Skip();
  });
  conditions_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnConditionSelected(); });
  add_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddCondition(); });
  remove_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveCondition(); });
}

bool CMNGRFindDetailSetting::OnInitDialog() {
  addArmed_ = false;
  add_->Enable(false);
  remove_->Enable(false);
  LimitBytes(value_, 256);
  group_->SetLabel(owner_->Text(117));
  FindWindowByName("attributeLabel", this)->SetLabel(owner_->Text(227));
  FindWindowByName("conditionLabel", this)->SetLabel(owner_->Text(228));
  FindWindowByName("valueLabel", this)->SetLabel(owner_->Text(229));
  add_->SetLabel(owner_->Text(362));
  remove_->SetLabel(owner_->Text(703));
  for (unsigned id : kOperatorOrder) operator_->Append(owner_->Text(id));
  for (unsigned id : kAttributeOrder)
    if (id != kAttrFurigana || owner_->furiganaOn()) offered_.push_back(id);
  FillAttributes();
  SelectFirstItems();
  return true;
}

void CMNGRFindDetailSetting::FillAttributes() {
  attribute_->Clear();
  attributes_ = offered_;
  for (unsigned id : attributes_) attribute_->Append(owner_->Text(id));
}

bool CMNGRFindDetailSetting::AttributeOffered(unsigned id) const {
  return std::find(offered_.begin(), offered_.end(), id) != offered_.end();
}

void CMNGRFindDetailSetting::SetAttributeOffered(unsigned id, bool offered) {
  if (offered == AttributeOffered(id)) return;
  if (offered) {
    std::vector<unsigned> next;
    for (unsigned a : kAttributeOrder)
      if (a == id || AttributeOffered(a)) next.push_back(a);
    offered_ = next;
  } else {
    offered_.erase(std::find(offered_.begin(), offered_.end(), id));
    for (size_t i = lines_.size(); i-- > 0;) {
      if (lines_[i].attributeId == id) {
        lines_.erase(lines_.begin() + static_cast<long>(i));
        conditions_->Delete(static_cast<unsigned>(i));
      }
    }
  }
  FillAttributes();
  SelectFirstItems();
}

void CMNGRFindDetailSetting::SelectFirstItems() {
  if (attribute_->GetCount()) attribute_->SetSelection(0);
  if (operator_->GetCount()) operator_->SetSelection(0);
  FollowAttributeInputMethod();
}

void CMNGRFindDetailSetting::FollowAttributeInputMethod() {
  int a = attribute_->GetSelection();
  unsigned id = a >= 0 ? attributes_[static_cast<size_t>(a)] : 0;
  UseSimpleInputMethod(value_, id == kAttrFax || id == kAttrEmail);
}

void CMNGRFindDetailSetting::ClearConditions() {
  lines_.clear();
  conditions_->Clear();
}

void CMNGRFindDetailSetting::OnCriteriaChanged() {
  addArmed_ = true;
  if (!busy_ && attribute_->GetSelection() >= 0 && operator_->GetSelection() >= 0 &&
      !value_->GetValue().empty())
    add_->Enable(true);
}

void CMNGRFindDetailSetting::OnAddCondition() {
  if (!addArmed_) return;
  addArmed_ = false;
  int a = attribute_->GetSelection(), o = operator_->GetSelection();
  if (a < 0 || o < 0) return;
  FindCondition c{};
  c.attributeId = attributes_[static_cast<size_t>(a)];
  lst::cp::BoundedCopy(c.attribute, sizeof c.attribute, ToAnsi(attribute_->GetString(a)).c_str());
  lst::cp::BoundedCopy(c.condition, sizeof c.condition, ToAnsi(operator_->GetString(o)).c_str());
  lst::cp::BoundedCopy(c.value, sizeof c.value, ToAnsi(value_->GetValue()).c_str());
  c.op = MatchModeOfOperatorText(kOperatorOrder[o]);
  if (!c.value[0] || lst::IsBlankField(c.value)) {
    value_->ChangeValue(wxString());
    owner_->Message(138, MB_ICONEXCLAMATION);
    value_->SetFocus();
    return;
  }
  if (owner_->furiganaOn() && c.attributeId == kAttrFurigana && lst::HasNonKatakanaChars(c.value)) {
    value_->ChangeValue(wxString());
    owner_->Message(468, MB_ICONEXCLAMATION);
    value_->SetFocus();
    return;
  }
  std::string line = std::string(c.attribute) + " " + c.condition + " " + c.value;
  bool same = false;
  for (unsigned i = 0; i < conditions_->GetCount(); ++i)
    if (lst::cp::CompareNoCase(ToAnsi(conditions_->GetString(i)).c_str(), line.c_str()) == 0)
      same = true;
  if (!same) {
    if (lines_.size() >= 3) {
      owner_->Message(495, MB_ICONEXCLAMATION);
    } else {
      lines_.push_back(c);
      conditions_->Append(FromAnsi(line));
      SelectFirstItems();
    }
    value_->ChangeValue(wxString());
  }
  owner_->findNow_->SetFocus();
  add_->Enable(false);
}

void CMNGRFindDetailSetting::OnRemoveCondition() {
  int sel = conditions_->GetSelection();
  if (sel == wxNOT_FOUND) {
    owner_->Message(81, MB_ICONEXCLAMATION);
    value_->SetFocus();
    return;
  }
  lines_.erase(lines_.begin() + sel);
  conditions_->Delete(static_cast<unsigned>(sel));
  SelectFirstItems();
  value_->ChangeValue(wxString());
  remove_->Enable(false);
  owner_->findNow_->SetFocus();
  addArmed_ = true;
}

void CMNGRFindDetailSetting::OnConditionSelected() {
  int sel = conditions_->GetSelection();
  if (sel == wxNOT_FOUND) {
    remove_->Enable(false);
    return;
  }
  if (!busy_) remove_->Enable(true);
  const FindCondition& c = lines_[static_cast<size_t>(sel)];
  for (unsigned i = 0; i < attribute_->GetCount(); ++i)
    if (lst::cp::CompareNoCase(ToAnsi(attribute_->GetString(i)).c_str(), c.attribute) == 0)
      attribute_->SetSelection(static_cast<int>(i));
  FollowAttributeInputMethod();
  for (unsigned i = 0; i < operator_->GetCount(); ++i)
    if (lst::cp::CompareNoCase(ToAnsi(operator_->GetString(i)).c_str(), c.condition) == 0)
      operator_->SetSelection(static_cast<int>(i));
  value_->ChangeValue(FromAnsi(c.value));
}

void CMNGRFindDetailSetting::PutButtonsBack() {
  add_->Enable(false);
  remove_->Enable(conditions_->GetSelection() != wxNOT_FOUND);
  busy_ = false;
}

// ---------------------------------------------------------------- dialog

CMNGRFind::CMNGRFind(wxWindow* parent, const FindContactRequest& request, uint8_t sortOrder,
                     int sortField)
    : wxDialog(parent, IDD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      request_(request),
      pickMode_(request.PrinterName[0] != '\0') {
  initialDescending_ = sortOrder == 0;
  sortDescending_ = initialDescending_;
  sortColumn_ = sortField + 1;
  pickSt_.nextSection = request.SectionCount;
  pickSt_.faxChosen = request.FaxChosenCount;
  pickSt_.mailChosen = request.EmailChosenCount;
  pickSt_.maxDestinations = request.MaxDestinations;
  BuildLayout();
}

CMNGRFind::~CMNGRFind() {
  WaitForSearch();
  if (storeStop_) CloseHandle(storeStop_);
  if (directoryStop_) CloseHandle(directoryStop_);
  if (lang_) FreeLibrary(lang_);
}

void CMNGRFind::WaitForSearch() {
  if (!worker_.joinable()) return;
  lst::ui::PumpUntil([this] { return !SearchRunning(); });
  worker_.join();
}

void CMNGRFind::BuildLayout() {
  sourceLabel_ = new wxStaticText(this, kIdSourceLabel, wxEmptyString);
  source_ = new wxChoice(this, kIdSource, wxDefaultPosition, wxSize(260, -1));
  tabs_ = new wxNotebook(this, kIdTabs, wxDefaultPosition, wxSize(480, 215));
  findNow_ = new wxButton(this, kIdFindNow, wxEmptyString);
  stop_ = new wxButton(this, kIdStop, wxEmptyString);
  results_ = new lst::controls::CColoredListCtrl(this, kIdResults, wxDefaultPosition,
                                                 wxSize(-1, kResultsHeightPick),
                                                 wxLC_REPORT | wxLC_VIRTUAL);
  results_->SetMinSize(wxSize(620, kResultsHeightPick + (pickMode_ ? 0 : kPlainExtraResults)));

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* sourceRow = new wxBoxSizer(wxHORIZONTAL);
  sourceRow->Add(sourceLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  sourceRow->Add(source_, 1);
  left->Add(sourceRow, 0, wxEXPAND | wxBOTTOM, 6);
  left->Add(tabs_, 1, wxEXPAND);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->AddSpacer(30);
  right->Add(findNow_, 0, wxEXPAND | wxBOTTOM, 6);
  right->Add(stop_, 0, wxEXPAND);
  top->Add(left, 1, wxEXPAND | wxRIGHT, 10);
  top->Add(right, 0);

  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(top, 0, wxEXPAND | wxALL, 10);
  main->Add(results_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

  if (pickMode_) {
    // Selected area: bar, labels, the two lists with the bar between, Remove buttons.
    selectedArea_ = new wxBoxSizer(wxVERTICAL);
    hBar_ = new lst::controls::CLSTSplitterControl(false);
    vBar_ = new lst::controls::CLSTSplitterControl(false);
    faxLabel_ = new wxStaticText(this, kIdFaxLabel, wxEmptyString);
    mailLabel_ = new wxStaticText(this, kIdMailLabel, wxEmptyString);
    selFax_ = new lst::controls::CColoredListCtrl(this, kIdSelFax, wxDefaultPosition,
                                                  wxSize(300, 90), wxLC_REPORT);
    selMail_ = new lst::controls::CColoredListCtrl(this, kIdSelMail, wxDefaultPosition,
                                                   wxSize(300, 90), wxLC_REPORT);
    removeFax_ = new wxButton(this, kIdRemoveFax, wxEmptyString);
    removeMail_ = new wxButton(this, kIdRemoveMail, wxEmptyString);
    ok_ = new wxButton(this, kIdOk, wxEmptyString);
  } else {
    newSearch_ = new wxButton(this, kIdNewSearch, wxEmptyString);
    pick_ = new wxButton(this, kIdPick, wxEmptyString);
    addToBook_ = new wxButton(this, kIdAddToBook, wxEmptyString);
  }
  close_ = new wxButton(this, kIdClose, wxEmptyString);
  help_ = new wxButton(this, kIdHelp, wxEmptyString);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  if (!pickMode_) {
    buttons->Add(newSearch_, 0, wxRIGHT, 6);
    buttons->Add(pick_, 0, wxRIGHT, 6);
  }
  buttons->AddStretchSpacer();
  buttons->Add(pickMode_ ? ok_ : addToBook_, 0, wxRIGHT, 6);
  buttons->Add(close_, 0, wxRIGHT, 6);
  buttons->Add(help_, 0);
  if (pickMode_) main->Add(selectedArea_, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  main->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(main);

  findNow_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindNow(); });
  stop_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); });
  close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseButton(); });
  help_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelpButton(); });
  if (newSearch_) newSearch_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewSearch(); });
  if (addToBook_) addToBook_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddToAddressBook(); });
  source_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnLookInChanged(); });
  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (e.GetEventObject() == tabs_) OnTabChanged();
    e.Skip();
  });
  results_->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnColumnClick(e.GetColumn()); });
  Bind(wxEVT_CHAR_HOOK, &CMNGRFind::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMNGRFind::OnClose, this);
  Bind(lstEVT_BAR_MOVED, &CMNGRFind::OnBarMoved, this);
  BindPicking();
}

wxString CMNGRFind::Text(unsigned id) const { return FromAnsi(AnsiString(id)); }

std::string CMNGRFind::AnsiString(unsigned id) const {
  if (!lang_) return std::string();
  char buf[1024] = {};
  lst::ReadLangString(lang_, id, buf, sizeof buf);
  lst::TrimTrailing(buf, lst::Trim::Spaces);
  return buf;
}

int CMNGRFind::Message(unsigned text, UINT flags) {
  if (!lang_)
    return MessageBox(static_cast<wxWindow*>(this), "Unable to loadLanguage.dll", kFixedCaption,
                      MB_OK | MB_ICONERROR);
  std::string body = AnsiString(text), caption = AnsiString(574);
  return MessageBox(static_cast<wxWindow*>(this), body.c_str(), caption.c_str(), MB_OK | flags);
}

DWORD CMNGRFind::ReadSettingDword(const char* name, bool* found, bool create) {
  DWORD value = 0, size = sizeof value, type = 0;
  HKEY key = nullptr;
  bool ok = false;
  std::string path = AnsiString(517);
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) == ERROR_SUCCESS) {
    ok = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD;
    if (!ok) {
      value = 0;
      if (create)
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(key);
  }
  if (found) *found = ok;
  return value;
}

bool CMNGRFind::OnInitDialog() {
  codePage_ = lst::cp::AnsiCodePage();
  lst::ReadInstallLocation(install_);
  common_ = lst::JoinPath(install_, "Common");
  lang_ = lst::LoadLanguageModule(common_);
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
    return true;
  }
  if (ReadSettingDword("UseConfigFile") == 1) {
    configUsed_ = true;
    std::string path = lst::JoinPath(install_, AnsiString(569));
    if (!OpenXmlFile(path.c_str())) {
      Message(486, MB_ICONERROR);
      ended_ = true;
      return false;
    }
    configFurigana_ = GetXmlVal("Find", "FuriganaF") == 1;
    furiganaTitle_ = GetXmlVal("Find", "FuriganaTitleF") == 1;
  }
  // Furigana is decided before the pages are set up, as both follow it.
  furiganaOn_ = configUsed_ ? configFurigana_ : codePage_ == 932;

  simple_ = new CMNGRFindPerson(tabs_, this);
  detail_ = new CMNGRFindDetailSetting(tabs_, this);
  simple_->OnInitDialog();
  detail_->OnInitDialog();
  tabs_->AddPage(simple_, Text(115), true);
  tabs_->AddPage(detail_, Text(116), false);

  results_->SetBackgroundPicture(wxString::FromUTF8(lst::JoinPath(install_, "blue_whi.bmp")));
  results_->SetColouring(lst::GetOsVersion().major == 6);
  results_->AssignImageList(StripeImages(), wxIMAGE_LIST_SMALL);
  results_->virtualText = [this](long item, long column) -> wxString {
    if (item < 0 || static_cast<size_t>(item) >= shown_.size()) return wxString();
    const char* text = RowColumnText(*shown_[static_cast<size_t>(item)], static_cast<int>(column),
                                     furiganaOn_);
    return text ? FromAnsi(text) : wxString();
  };
  results_->virtualImage = [this](long item) {
    return item >= 0 && static_cast<size_t>(item) < images_.size()
               ? images_[static_cast<size_t>(item)]
               : 0;
  };

  SetTitle(Text(234));
  sourceLabel_->SetLabel(Text(114));
  findNow_->SetLabel(Text(123));
  stop_->SetLabel(Text(124));
  help_->SetLabel(Text(359));
  struct Column {
    unsigned heading;
    int width;
  };
  std::vector<Column> columns = {{122, 115}, {119, 127}, {68, 95}, {69, 183}};
  if (furiganaOn_) columns.push_back({239, 100});
  columns.push_back({70, 100});
  columns.push_back({130, 100});
  for (size_t i = 0; i < columns.size(); ++i)
    results_->InsertColumn(static_cast<long>(i), Text(columns[i].heading), wxLIST_FORMAT_LEFT,
                           columns[i].width);
  results_->RecordBandStart();

  if (!pickMode_) {
    addToBook_->Enable(false);
    pick_->Enable(false);
    newSearch_->SetLabel(Text(125));
    pick_->SetLabel(Text(450));
    addToBook_->SetLabel(Text(702));
    close_->SetLabel(Text(127));
  } else {
    for (auto* list : {selFax_, selMail_}) {
      list->AssignImageList(StripeImages(), wxIMAGE_LIST_SMALL);
      list->SetBackgroundPicture(wxString::FromUTF8(lst::JoinPath(install_, "blue_whi.bmp")));
      list->InsertColumn(0, Text(119), wxLIST_FORMAT_LEFT, 107);
      list->InsertColumn(1, Text(237), wxLIST_FORMAT_LEFT, 40);
      list->InsertColumn(2, Text(122), wxLIST_FORMAT_LEFT, 80);
    }
    selFax_->InsertColumn(3, Text(68), wxLIST_FORMAT_LEFT, 95);
    selMail_->InsertColumn(3, Text(69), wxLIST_FORMAT_LEFT, 95);
    close_->SetLabel(Text(357));
    ok_->SetLabel(Text(356));
    faxLabel_->SetLabel(FromAnsi(lst::ReadLangString(lang_, 575)));
    mailLabel_->SetLabel(FromAnsi(lst::ReadLangString(lang_, 576)));
    removeFax_->SetLabel(FromAnsi(lst::ReadLangString(lang_, 577)));
    removeMail_->SetLabel(FromAnsi(lst::ReadLangString(lang_, 578)));
    removeFax_->Enable(false);
    removeMail_->Enable(false);
    // The horizontal bar above the lists and the vertical one between them;
    // their drag ranges follow once the layout has placed them.
    if (!hBar_->CreateBar(0, lst::controls::Rect{0, 0, 600, 5}, this, kIdHBar, 0) ||
        !vBar_->CreateBar(0, lst::controls::Rect{0, 0, 5, 90}, this, kIdVBar, 0)) {
      Message(101, MB_ICONERROR);
      ended_ = true;
      return false;
    }
    // Each label stands over its list.
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    labels->Add(faxLabel_, 1);
    labels->AddSpacer(lst::controls::kBarThickness);
    labels->Add(mailLabel_, 1);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(selFax_, 1, wxEXPAND);
    lists->Add(vBar_, 0, wxEXPAND);
    lists->Add(selMail_, 1, wxEXPAND);
    auto* removes = new wxBoxSizer(wxHORIZONTAL);
    removes->Add(removeFax_, 0);
    removes->AddStretchSpacer();
    removes->Add(removeMail_, 0);
    hBar_->SetMinSize(wxSize(-1, lst::controls::kBarThickness));
    vBar_->SetMinSize(wxSize(lst::controls::kBarThickness, -1));
    selectedArea_->Add(hBar_, 0, wxEXPAND);
    selectedArea_->Add(labels, 0, wxEXPAND | wxTOP, 6);
    selectedArea_->Add(lists, 1, wxEXPAND | wxTOP, 4);
    selectedArea_->Add(removes, 0, wxEXPAND | wxTOP, 6);
    // A fixed height, so that the plain layout, without it, ends that much shorter.
    selectedArea_->SetMinSize(wxSize(-1, kSelectedAreaHeight));
    UpdateOkButton();
  }
  GetSizer()->SetSizeHints(this);
  if (pickMode_) {
    Layout();
    wxSize size = GetSize();
    hBar_->SetDragRange(size.y / 7, size.y / 7, -1, 0);
    vBar_->SetDragRange(size.x / 4, size.x / 4, -1, 0);
    // The picks so far, before any later step can stop the start.
    if (!LoadDestinationLists(1)) return false;
    UpdateOkButton();
  }
  if (furiganaOn_) {
    bool found = false;
    tx7731_ = ReadSettingDword("TX7731", &found) == 1;
  }
  // Books 1-4, book 5 when its contact file exists.
  const unsigned texts[5] = {59, 60, 61, lst::IsVistaOrLater() ? 498u : 62u, 66};
  const unsigned files[5] = {148, 150, 152, 154, 157};
  for (int b = 0; b < 5; ++b) {
    bookTexts_.push_back(AnsiString(texts[b]));
    bookFiles_.push_back(AnsiString(files[b]));
  }
  for (int b = 0; b < 4; ++b) {
    source_->Append(FromAnsi(bookTexts_[static_cast<size_t>(b)]));
    itemBook_.push_back(b + 1);
    itemServer_.push_back(0);
  }
  stop_->Enable(false);
  source_->SetFocus();
  std::string profile = lst::UserProfileDir();
  if (profile.empty()) {
    Message(102, MB_ICONERROR);
    return true;
  }
  std::string importFile = lst::JoinPath(lst::JoinPath(profile, AnsiString(506)), bookFiles_[4]);
  if (FILE* f = std::fopen(importFile.c_str(), "rb")) {
    std::fclose(f);
    source_->Append(FromAnsi(bookTexts_[4]));
    itemBook_.push_back(5);
    itemServer_.push_back(0);
  }
  DWORD start = ReadSettingDword("DataSourceValue", nullptr, true);
  startSource_ = start > 4 ? 0 : static_cast<int>(start);
  source_->SetSelection(startSource_ - 1);
  if (furiganaOn_) OnLookInChanged();

  LdapServerSettings servers(AnsiString(513), AnsiString(502), AnsiString(512));
  int count = 0;
  if (servers.Count(count)) {
    for (int i = 1; i <= count; ++i) {
      std::string name;
      if (!servers.ReadName(i, name)) {
        Message(342, MB_ICONERROR);
        return true;
      }
      source_->Append(FromAnsi(name));
      itemBook_.push_back(6);
      itemServer_.push_back(i);
    }
  }
  fir_ = ReadSettingDword("Fir") == 1;
  return true;
}

int CMNGRFind::SelectedBook() const {
  int sel = source_->GetSelection();
  if (sel < 0 || static_cast<size_t>(sel) >= itemBook_.size()) return 0;
  // A server whose text equals a book's is searched as that book.
  std::string text = ToAnsi(source_->GetString(static_cast<unsigned>(sel)));
  for (size_t b = 0; b < bookTexts_.size(); ++b)
    if (bookTexts_[b] == text) return static_cast<int>(b) + 1;
  return 6;
}

void CMNGRFind::ApplySimpleFuriganaRule(int book) {
  if (FuriganaUsable(ClassOfSource(book), tx7731_)) {
    simple_->furigana_->Enable(true);
  } else {
    simple_->furigana_->ChangeValue(wxString());
    simple_->furigana_->Enable(false);
  }
}

void CMNGRFind::ApplyFuriganaDetailRule(int book) {
  detail_->SetAttributeOffered(kAttrFurigana, FuriganaUsable(ClassOfSource(book), tx7731_));
}

void CMNGRFind::ApplyFirRule(int book) {
  if (!fir_) return;
  bool offered = FirAttributesOffered(ClassOfSource(book), fir_);
  for (unsigned id : kFirAttributes) detail_->SetAttributeOffered(id, offered);
}

void CMNGRFind::OnLookInChanged() {
  int book = SelectedBook();
  bool detail = tabs_->GetSelection() == 1;
  if (furiganaOn_) {
    if (!detail) {
      ApplySimpleFuriganaRule(book);
    } else {
      ApplyFuriganaDetailRule(book);
      ApplyFirRule(book);
    }
  } else if (detail) {
    ApplyFirRule(book);
  }
}

void CMNGRFind::OnTabChanged() {
  int book = SelectedBook();
  if (tabs_->GetSelection() == 1) {
    if (furiganaOn_ && book != 0) ApplyFuriganaDetailRule(book);
    if (book != 0 || !furiganaOn_) ApplyFirRule(book);
    detail_->attribute_->SetFocus();
  } else {
    if (furiganaOn_ && book != 0) ApplySimpleFuriganaRule(book);
    simple_->name_->SetFocus();
  }
}

void CMNGRFind::EnterSearchState() {
  findNow_->Enable(false);
  stop_->Enable(true);
  results_->SetFocus();
  if (!pickMode_) {
    addToBook_->Enable(false);
    newSearch_->Enable(false);
    pick_->Enable(false);
  }
}

void CMNGRFind::StartFailed(bool detail) {
  stop_->Enable(false);
  findNow_->Enable(true);
  if (!pickMode_) newSearch_->Enable(true);
  if (detail) detail_->PutButtonsBack();
}

bool CMNGRFind::ResolveSource(int& book, std::string& storeFile, int& server) {
  book = SelectedBook();
  if (book == 0) return false;
  server = 0;
  if (book <= 5) {
    storeFile = bookFiles_[static_cast<size_t>(book - 1)];
  } else {
    server = itemServer_[static_cast<size_t>(source_->GetSelection())];
  }
  searchedBook_ = static_cast<uint8_t>(book);
  return true;
}

bool CMNGRFind::ProbeDirectoryLibrary() {
  HMODULE lib = LoadLibrary(lst::JoinPath(common_, AnsiString(587)).c_str());
  if (!lib) {
    Message(338, MB_ICONERROR);
    return false;
  }
  bool ok = GetProcAddress(lib, "GetLDAPData") != nullptr;
  FreeLibrary(lib);
  if (!ok) Message(102, MB_ICONERROR);
  return ok;
}

void CMNGRFind::OnFindNow() {
  if (SearchRunning()) return;
  m_bAddToBookFailed = false;
  EnterSearchState();
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
    StartFailed(false);
    return;
  }
  shown_.clear();
  images_.clear();
  RefreshResults();

  std::vector<Criterion> criteria;
  const bool detail = tabs_->GetSelection() == 1;
  if (!detail) {
    struct Field {
      wxTextCtrl* edit;
      unsigned attribute;
    };
    Field fields[3] = {{simple_->name_, kAttrName}, {simple_->fax_, kAttrFax},
                       {simple_->email_, kAttrEmail}};
    for (const Field& f : fields) {
      std::string v = ToAnsi(f.edit->GetValue());
      if (!v.empty() && !lst::IsBlankField(v.c_str()))
        criteria.push_back({f.attribute, v, kMatchContains});
      else
        f.edit->ChangeValue(wxString());
    }
    if (furiganaOn_ && simple_->furigana_->IsEnabled()) {
      std::string v = ToAnsi(simple_->furigana_->GetValue());
      if (!v.empty() && !lst::IsBlankField(v.c_str())) {
        if (lst::HasNonKatakanaChars(v.c_str())) {
          Message(468, MB_ICONEXCLAMATION);
          simple_->furigana_->ChangeValue(wxString());
          simple_->furigana_->SetFocus();
          StartFailed(false);
          return;
        }
        criteria.push_back({kAttrFurigana, v, kMatchContains});
      } else {
        simple_->furigana_->ChangeValue(wxString());
      }
    }
    if (criteria.empty()) {
      Message(77, MB_ICONEXCLAMATION);
      simple_->name_->SetFocus();
      StartFailed(false);
      return;
    }
  } else {
    detail_->value_->ChangeValue(wxString());
    detail_->add_->Enable(false);
    detail_->remove_->Enable(false);
    detail_->busy_ = true;
    if (detail_->lines_.empty()) {
      Message(138, MB_ICONEXCLAMATION);
      StartFailed(true);
      detail_->value_->SetFocus();
      return;
    }
    for (const FindCondition& c : detail_->lines_)
      criteria.push_back({c.attributeId, c.value, c.op});
  }
  int book = 0, server = 0;
  std::string storeFile;
  if (!ResolveSource(book, storeFile, server)) {
    Message(167, MB_ICONEXCLAMATION);
    StartFailed(detail);
    source_->SetFocus();
    return;
  }
  if (book <= 5) {
    if (detail) detail_->PutButtonsBack();
    StartStoreSearch(storeFile, criteria);
    return;
  }
  if (!ProbeDirectoryLibrary()) {
    StartFailed(detail);
    return;
  }
  auto filter = BuildDirectoryFilter(criteria);
  if (!filter) {
    Message(kMsgFilterTooLong, MB_ICONERROR);
    StartFailed(detail);
    return;
  }
  StartDirectorySearch(server, *filter);
}

void CMNGRFind::StartStoreSearch(const std::string& storeFile, std::vector<Criterion> criteria) {
  auto* req = new StoreSearchRequest;
  lst::cp::BoundedCopy(req->storeFile, sizeof req->storeFile, storeFile.c_str());
  req->criteria = CriteriaList::Build(criteria, [this](unsigned id) { return AnsiString(id); });
  req->dialog = this;
  req->commonFolder = common_;
  help_->Enable(false);
  close_->Enable(false);
  if (ok_) ok_->Enable(false);
  EnableCloseButton(false);
  if (!storeStop_) storeStop_ = PrepareStopEvent(false);
  else ResetEvent(storeStop_);
  storeRunning_ = true;
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread(FindInStoreThreadProc, req);
}

void CMNGRFind::StartDirectorySearch(int server, const std::string& filter) {
  auto req = std::make_unique<DirectorySearchRequest>();
  if (!ReadLdapServerSettings(AnsiString(512), server, *req)) {
    Message(342, MB_ICONERROR);
    StartFailed(tabs_->GetSelection() == 1);
    return;
  }
  lst::cp::BoundedCopy(req->server, sizeof req->server,
                       ToAnsi(source_->GetString(static_cast<unsigned>(source_->GetSelection())))
                           .c_str());
  lst::cp::BoundedCopy(req->filter, sizeof req->filter, filter.c_str());
  req->dialog = this;
  req->commonFolder = common_;
  req->profileFolder = lst::UserProfileDir();
  close_->Enable(false);
  EnableCloseButton(false);
  if (!directoryStop_) directoryStop_ = PrepareStopEvent(true);
  else ResetEvent(directoryStop_);
  directoryRunning_ = true;
  help_->Enable(false);
  if (ok_) ok_->Enable(false);
  if (addToBook_) addToBook_->Enable(false);
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread(FindInDirectoryThreadProc, req.release());
}

void CMNGRFind::OnStop() {
  if (directoryRunning_) SignalStop(true);
  else if (storeRunning_) SignalStop(false);
  stop_->Enable(false);
  results_->SetFocus();
}

void CMNGRFind::Restore(bool directory) {
  stop_->Enable(false);
  findNow_->Enable(true);
  close_->Enable(true);
  help_->Enable(true);
  if (pickMode_) UpdateOkButton();
  else newSearch_->Enable(true);
  detail_->PutButtonsBack();
  EnableCloseButton(true);
  results_->SetFocus();
  (directory ? directoryRunning_ : storeRunning_) = false;
}

void CMNGRFind::UpdateOkButton() {
  if (ok_) ok_->Enable(selFax_->GetItemCount() > 0 || selMail_->GetItemCount() > 0);
}

// ---------------------------------------------------------------- worker side

void CMNGRFind::SetStopEnabled(bool on) {
  lst::ui::CallAfter([this, on] { stop_->Enable(on); });
}

void CMNGRFind::AddRow(std::unique_ptr<FindResultRow> row) {
  {
    std::lock_guard<std::mutex> lock(pendingMu_);
    pending_.push_back(std::move(row));
  }
  // Rows go over in batches, at most one hand-over every 50 ms; the end of the
  // search takes the rest.
  auto now = std::chrono::steady_clock::now();
  if (now - lastHandOver_ >= std::chrono::milliseconds(50)) {
    lastHandOver_ = now;
    lst::ui::CallAfter([this] { FlushRows(); });
  }
}

void CMNGRFind::FlushRows() {
  std::vector<std::unique_ptr<FindResultRow>> batch;
  {
    std::lock_guard<std::mutex> lock(pendingMu_);
    batch.swap(pending_);
  }
  if (batch.empty()) return;
  // Each row goes in as the first row of the list.
  std::vector<FindResultRow*> fresh;
  fresh.reserve(batch.size() + shown_.size());
  for (auto it = batch.rbegin(); it != batch.rend(); ++it) fresh.push_back(it->get());
  fresh.insert(fresh.end(), shown_.begin(), shown_.end());
  shown_.swap(fresh);
  images_.insert(images_.begin(), batch.size(), 0);
  for (auto& r : batch) rows_.push_back(std::move(r));
  // While hits pour in, the list is redrawn at most every 100 ms.
  auto now = std::chrono::steady_clock::now();
  if (now - lastRefresh_ >= std::chrono::milliseconds(100)) {
    lastRefresh_ = now;
    RefreshResults();
  }
}

void CMNGRFind::ShowMessage(unsigned textId, unsigned flags) {
  lst::ui::CallAndWait([&] { Message(textId, flags); });
}

void CMNGRFind::ShowFixedMessage(const char* text, const char* caption, unsigned flags) {
  lst::ui::CallAndWait(
      [&] { MessageBox(static_cast<wxWindow*>(this), text, caption, MB_OK | flags); });
}

void CMNGRFind::FinishSearch(bool directory, bool sort) {
  lst::ui::CallAndWait([&] {
    FlushRows();
    RefreshResults();
    if (sort) {
      sortDescending_ = initialDescending_;
      SortAndStripe(sortColumn_);
    }
    Restore(directory);
  });
}

// ---------------------------------------------------------------- results list

void CMNGRFind::RefreshResults() {
  results_->SetItemCount(static_cast<long>(shown_.size()));
  results_->Refresh();
}

void CMNGRFind::SortAndStripe(int column) {
  const bool furigana = furiganaOn_, descending = sortDescending_;
  std::stable_sort(shown_.begin(), shown_.end(), [&](FindResultRow* a, FindResultRow* b) {
    return CompareFindResults(a, b, column, furigana, descending) < 0;
  });
  images_.resize(shown_.size());
  for (size_t i = 0; i < images_.size(); ++i) images_[i] = (i % 2) ? 1 : 2;
  RefreshResults();
}

void CMNGRFind::OnColumnClick(int column) {
  if (SearchRunning()) return;
  sortDescending_ = !sortDescending_;
  SortAndStripe(column);
}

void CMNGRFind::DeleteSelectedResults() {
  std::vector<FindResultRow*> keep;
  std::vector<int> images;
  for (size_t i = 0; i < shown_.size(); ++i) {
    if (results_->GetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED)) continue;
    keep.push_back(shown_[i]);
    images.push_back(images_[i]);
  }
  for (long i = 0; i < results_->GetItemCount(); ++i)
    results_->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  shown_.swap(keep);
  images_.swap(images);
  RefreshResults();
}

// ---------------------------------------------------------------- other commands

void CMNGRFind::OnNewSearch() {
  shown_.clear();
  images_.clear();
  RefreshResults();
  simple_->name_->ChangeValue(wxString());
  simple_->email_->ChangeValue(wxString());
  simple_->fax_->ChangeValue(wxString());
  detail_->SelectFirstItems();
  detail_->value_->ChangeValue(wxString());
  detail_->ClearConditions();
  if (furiganaOn_) {
    simple_->furigana_->Enable(true);
    simple_->furigana_->ChangeValue(wxString());
    detail_->SetAttributeOffered(kAttrFurigana, true);
  }
  source_->SetSelection(startSource_ - 1);
  if (furiganaOn_ || fir_) OnLookInChanged();
  if (pick_) pick_->Enable(false);
  if (addToBook_) addToBook_->Enable(false);
}

void CMNGRFind::OnHelpButton() {
  if (helpBoxUp_) return;
  std::string name = AnsiString(238);
  std::string file = lst::JoinPath(common_, name);
  if (name.empty() || !lst::FileExists(file)) {
    helpBoxUp_ = true;
    Message(341, MB_ICONERROR);
    helpBoxUp_ = false;
    return;
  }
  auto* help = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, this);
  if (help->AddBook(wxString::FromUTF8(file))) help->Display(kHelpContext);
}

void CMNGRFind::OnCloseButton() {
  if (SearchRunning()) return;
  if (pickMode_) RestoreSelectionScratchFile();
  if (!ended_) EndWith(0);
}

void CMNGRFind::EndWith(int result) {
  ended_ = true;
  result_ = result;
  if (IsModal()) EndModal(result);
  else Hide();
}

void CMNGRFind::OnClose(wxCloseEvent& event) {
  if (SearchRunning()) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  OnCloseButton();
}

void CMNGRFind::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  wxWindow* focus = lst::ui::FocusedWindow();
  if (key == WXK_ESCAPE) {
    if (!SearchRunning()) OnCloseButton();
    return;
  }
  if (key == WXK_F1) {
    if (!SearchRunning()) OnHelpButton();
    return;
  }
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    if (focus == detail_->add_) return detail_->OnAddCondition();
    if (focus == detail_->remove_) return detail_->OnRemoveCondition();
    bool inPage = focus && (simple_->IsDescendant(focus) ||
                            (detail_->IsDescendant(focus) && focus != detail_->conditions_));
    if ((inPage || focus == findNow_) && findNow_->IsEnabled()) OnFindNow();
    else event.Skip();
    return;
  }
  using lst::ui::FocusIn;
  if (event.ControlDown() && (key == 'A' || key == 'a')) {
    for (auto* list : {results_, selFax_, selMail_}) {
      if (FocusIn(list)) {
        for (long i = 0; i < list->GetItemCount(); ++i)
          list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        return;
      }
    }
  }
  if (key == WXK_DELETE) {
    if (FocusIn(results_)) return DeleteSelectedResults();
    if (FocusIn(selFax_)) return RemoveSelectedFaxDestinations();
    if (FocusIn(selMail_)) return RemoveSelectedEmailDestinations();
  }
  event.Skip();
}

// The sizers place the controls from their minimum sizes: each drag sets them
// to the sizes the controls are to have, so that the rest of the dialog stays.
void CMNGRFind::OnBarMoved(wxCommandEvent& event) {
  int d = event.GetInt();
  if (event.GetId() == kIdHBar) {
    // The results list's bottom and the Selected lists' tops move by d; the
    // Remove buttons and the row of OK stay.
    const int results = results_->GetSize().y, lists = selFax_->GetSize().y;
    d = std::clamp(d, -results, lists);
    results_->SetMinSize(wxSize(results_->GetMinSize().x, results + d));
    for (auto* list : {selFax_, selMail_}) list->SetMinSize(wxSize(list->GetMinSize().x, lists - d));
    selectedArea_->SetMinSize(wxSize(-1, selectedArea_->GetSize().y - d));
  } else if (event.GetId() == kIdVBar) {
    // Selected Fax's right edge and Selected E-Mail's left edge move by d.
    const int fax = selFax_->GetSize().x, mail = selMail_->GetSize().x;
    d = std::clamp(d, -fax, mail);
    selFax_->SetMinSize(wxSize(fax + d, selFax_->GetMinSize().y));
    selMail_->SetMinSize(wxSize(mail - d, selMail_->GetMinSize().y));
    faxLabel_->SetMinSize(wxSize(fax + d, -1));
    mailLabel_->SetMinSize(wxSize(mail - d, -1));
  }
  Layout();
}

}  // namespace lst::mngr
