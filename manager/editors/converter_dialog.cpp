/*
 * Runs the address-book converter: a modal dialog collects a source file, a destination and a
 * machine type, then launches the converter as a child process while a modeless status window
 * shows an activity indicator. Each chosen path goes through ChooseSource or ChooseDestination in
 * converter_rules, and those rules fill choice_. OK turns choice_ and the machine argument into an
 * argv with ConverterArgv. It runs that argv on a worker thread while this thread pumps events
 * until the process ends. Run calls OnInitDialog before ShowModal, so labels, the machine list and
 * the configuration file are in place before the dialog appears.
 */
#include "manager/editors/converter_dialog.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "manager/editors/xml_reader.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/process.h"

namespace lst::mngr {
namespace {

enum : int {
  kIdHelp = 1182,
  kIdSourcePath = 1186,
  kIdSourceBrowse = 1189,
  kIdMachine = 1190,
  kIdDestPath = 1193,
  kIdDestBrowse = 1194,
  kIdSourceGroup = 1198,
  kIdDestGroup = 1199,
  kIdAnimation = 1196,
  kIdStatusLabel = 1197,
};
// Height of the empty gap between the source and destination groups, where OnPaint draws the
// arrow.
constexpr int kArrowHeight = 36;

std::string Utf8Path(const wxString& s) { return std::string(s.utf8_str()); }

// The chosen path: the native dialog's, else what SetPath gave the base class
// (a dialog answered without being shown).
std::string ChosenPath(const wxFileDialog& dialog) {
  wxString path = dialog.GetPath();
  if (path.empty()) path = dialog.wxFileDialogBase::GetPath();
  return Utf8Path(path);
}

}  // namespace

// ------------------------------------------------------------- status window

CMNGRConvStatus::CMNGRConvStatus(wxWindow* owner, const std::string& commonFolder)
    : wxDialog(owner, IDD, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxCAPTION) {
  animation_ = new wxActivityIndicator(this, kIdAnimation, wxDefaultPosition, wxSize(48, 48));
  label_ = new wxStaticText(this, kIdStatusLabel, wxEmptyString);
  // When the module fails to load the box is shown but the window is still built, with an empty
  // label and title.
  HMODULE lang = lst::LoadLanguageModule(commonFolder);
  if (!lang) {
    MessageBox(static_cast<wxWindow*>(this), "Unable to load language dll", "Address Book",
               MB_OK | MB_ICONERROR);
  } else {
    // Trailing whitespace is cut from the string before it is converted from the ANSI code page
    // and set as the label.
    std::string text = lst::ReadLangString(lang, 444);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    label_->SetLabel(wxString::FromUTF8(lst::cp::AnsiToUtf8(text)));
    SetTitle(wxString::FromUTF8(lst::cp::AnsiToUtf8(lst::ReadLangString(lang, 410))));
    FreeLibrary(lang);
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(animation_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 12);
  row->Add(label_, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, 16);
  SetSizerAndFit(row);
  // The minimum width is set after SetSizerAndFit, so Fit runs again to grow the window to at
  // least 320 pixels.
  SetMinSize(wxSize(320, -1));
  Fit();
  // Enter, Esc and the close box do nothing: the run cannot be cancelled.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    if (e.GetKeyCode() != WXK_ESCAPE && e.GetKeyCode() != WXK_RETURN &&
        e.GetKeyCode() != WXK_NUMPAD_ENTER)
      e.Skip();
  });
  // Closing is refused whenever it can be; OnOK destroys the window itself once the process has
  // finished.
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
    if (e.CanVeto()) e.Veto();
  });
  animation_->Start();
}

// ---------------------------------------------------------- converter dialog

CMNGRConverter::CMNGRConverter(wxWindow* parent) : LangDialog(parent, IDD) {
  sourceGroup_ = new wxStaticBox(this, kIdSourceGroup, wxEmptyString);
  sourceLabel_ = new wxStaticText(sourceGroup_, 1185, wxEmptyString);
  sourcePath_ = new wxTextCtrl(sourceGroup_, kIdSourcePath, wxEmptyString, wxDefaultPosition,
                               wxSize(320, -1), wxTE_READONLY);
  browseSource_ = new wxButton(sourceGroup_, kIdSourceBrowse, wxEmptyString);
  machineLabel_ = new wxStaticText(sourceGroup_, 1187, wxEmptyString);
  machine_ = new wxChoice(sourceGroup_, kIdMachine);
  destGroup_ = new wxStaticBox(this, kIdDestGroup, wxEmptyString);
  destLabel_ = new wxStaticText(destGroup_, 1192, wxEmptyString);
  destPath_ = new wxTextCtrl(destGroup_, kIdDestPath, wxEmptyString, wxDefaultPosition,
                             wxSize(320, -1), wxTE_READONLY);
  browseDest_ = new wxButton(destGroup_, kIdDestBrowse, wxEmptyString);
  ok_ = new wxButton(this, wxID_OK, wxEmptyString);
  cancel_ = new wxButton(this, wxID_CANCEL, wxEmptyString);
  help_ = new wxButton(this, kIdHelp, wxEmptyString);

  // Three columns: label, growing path or choice, and browse button; the machine row has no
  // button, so a spacer fills its third cell.
  auto* sourceGrid = new wxFlexGridSizer(3, wxSize(8, 8));
  sourceGrid->AddGrowableCol(1);
  sourceGrid->Add(sourceLabel_, 0, wxALIGN_CENTER_VERTICAL);
  sourceGrid->Add(sourcePath_, 1, wxEXPAND);
  sourceGrid->Add(browseSource_);
  sourceGrid->Add(machineLabel_, 0, wxALIGN_CENTER_VERTICAL);
  sourceGrid->Add(machine_, 1, wxEXPAND);
  sourceGrid->AddSpacer(0);
  auto* source = new wxStaticBoxSizer(sourceGroup_, wxVERTICAL);
  source->Add(sourceGrid, 1, wxEXPAND | wxALL, 8);
  auto* destGrid = new wxFlexGridSizer(3, wxSize(8, 8));
  destGrid->AddGrowableCol(1);
  destGrid->Add(destLabel_, 0, wxALIGN_CENTER_VERTICAL);
  destGrid->Add(destPath_, 1, wxEXPAND);
  destGrid->Add(browseDest_);
  auto* dest = new wxStaticBoxSizer(destGroup_, wxVERTICAL);
  dest->Add(destGrid, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  for (wxButton* b : {ok_, cancel_, help_}) buttons->Add(b, 0, wxLEFT, 6);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(source, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  top->AddSpacer(kArrowHeight);  // the arrow is painted here
  top->Add(dest, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(top);

  // wxAutoBufferedPaintDC needs the paint background style, and OnPaint then clears the background
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CMNGRConverter::OnPaint, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseSource(); }, kIdSourceBrowse);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseDestination(); }, kIdDestBrowse);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(wxID_CANCEL); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp({commonFolder_}, kHelpContext); },
       kIdHelp);
  // F1 opens the same help as the Help button; every other key is passed on.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_F1)
      ShowHelp({commonFolder_}, kHelpContext);
    else
      e.Skip();
  });
}

// A down arrow from the source group to the destination group.
void CMNGRConverter::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  wxRect src = sourceGroup_->GetRect(), dst = destGroup_->GetRect();
  // With the groups directly either side of the 36-pixel spacer, top is 4 below the source box and
  // bottom 2 above the destination box, so the span is 31. headLen is then 15 and the shaft is 16
  // pixels long.
  int cx = src.x + src.width / 2, top = src.GetBottom() + 4, bottom = dst.y - 2;
  // When the gap is under 12 pixels, as in a squeezed layout, only the background is painted.
  if (bottom - top < 12) return;
  wxColour blue(0x2E, 0x6D, 0xB4);
  dc.SetPen(wxPen(blue));
  dc.SetBrush(wxBrush(blue));
  int shaft = 6, head = 12, headLen = (bottom - top) / 2;
  dc.DrawRectangle(cx - shaft / 2, top, shaft, bottom - top - headLen);
  wxPoint tri[3] = {{cx - head, bottom - headLen}, {cx + head, bottom - headLen}, {cx, bottom}};
  dc.DrawPolygon(3, tri);
}

bool CMNGRConverter::OnInitDialog() {
  HMODULE lang = lst::LoadLanguageModule(commonFolder_);
  if (!lang) {
    LanguageLoads();
    return false;
  }
  // Only a value of exactly 1 turns on the XML configuration file.
  const bool useConfig = ReadUseConfigFile(lang) == 1;
  // The configuration file name is read now, because the module is freed on the next line.
  std::string configName = lst::ReadLangString(lang, 569);
  FreeLibrary(lang);
  SetTitle(Text(410));
  sourceGroup_->SetLabel(Text(411));
  destGroup_->SetLabel(Text(414));
  sourceLabel_->SetLabel(Text(412));
  destLabel_->SetLabel(Text(415));
  machineLabel_->SetLabel(Text(413));
  help_->SetLabel(Text(359));
  ok_->SetLabel(Text(441));
  browseSource_->SetLabel(Text(442));
  browseDest_->SetLabel(Text(467));
  cancel_->SetLabel(Text(357));

  // Without the configuration file both function objects stay empty, and BuildMachineList then
  // chooses by the ANSI code page.
  std::function<int(const char*)> getVal, getAttr;
  if (useConfig) {
    std::string install;
    lst::ReadInstallLocation(install);
    std::string file = lst::JoinPath(install, configName);
    // An unknown install folder or an unreadable file shows message 486, and the false result
    // makes Run return 0 without showing the dialog.
    if (install.empty() || !OpenXmlFile(file.c_str())) {
      Message(486, MB_ICONERROR);
      return false;
    }
    getVal = [](const char* key) { return GetXmlVal("ConverterSettings", key); };
    getAttr = [](const char* key) { return GetXmlAttrVal(key); };
  }
  machines_ = BuildMachineList(getVal, getAttr, lst::cp::AnsiCodePage());
  for (unsigned id : machines_.textIds) machine_->Append(Text(id));
  // defaultEntry is 1-based: 1 selects index 0, and any value outside the list also falls back to
  // index 0.
  int sel = machines_.defaultEntry - 1;
  machine_->SetSelection(sel >= 0 && sel < static_cast<int>(machine_->GetCount()) ? sel : 0);
  GetSizer()->SetSizeHints(this);
  return true;
}

void CMNGRConverter::OnBrowseSource() {
  // The filter index is 0 for .abc and 1 for .csv.
  wxString filter = Text(434) + " (*.abc)|*.abc|" + Text(432) + " (*.csv)|*.csv";
  wxFileDialog dlg(this, Text(410), wxEmptyString, wxEmptyString, filter,
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  TakeSource(ChosenPath(dlg));
}

void CMNGRConverter::TakeSource(const std::string& path) {
  // The rules work on the ANSI form of the path, while the text control keeps the UTF-8 form.
  int message = ChooseSource(choice_, lst::cp::Utf8ToAnsi(path));
  if (message) {
    // 422 (an extension that is neither abc nor csv) is an error; 428 is a warning. On refusal
    // choice_ and the shown path both keep their previous values.
    Message(static_cast<unsigned>(message), message == 422 ? MB_ICONERROR : MB_ICONWARNING);
    return;
  }
  sourcePath_->ChangeValue(wxString::FromUTF8(path));
}

void CMNGRConverter::OnBrowseDestination() {
  wxString filter = Text(435) + " (*.xbk)|*.xbk|" + Text(432) + " (*.csv)|*.csv";
  std::string name = DefaultBackupName(std::time(nullptr));
  wxFileDialog dlg(this, Text(410), wxEmptyString, wxString::FromUTF8(name), filter,
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return;
  TakeDestination(ChosenPath(dlg), dlg.GetFilterIndex());
}

void CMNGRConverter::TakeDestination(const std::string& chosen, int filterIndex) {
  std::string path = chosen;
  // A device backup takes only the folder: the name is always the default one.
  std::string ext = ExtensionOf(path);
  // A name ending in .xbk, or a name with no extension typed while the first filter (.xbk) is
  // active, is replaced by the default name. For example, "/data/mine" becomes
  // "/data/BACKUP_ADDRyymmdd.xbk".
  if (ext == "xbk" || (filterIndex == 0 && ext.empty())) {
    size_t slash = path.find_last_of('/');
    // With no slash the current folder "." is used; a slash at position 0 gives an empty folder,
    // which becomes the root.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    path = lst::JoinPath(folder.empty() ? "/" : folder, DefaultBackupName(std::time(nullptr)));
  }
  int message = ChooseDestination(choice_, lst::cp::Utf8ToAnsi(path));
  if (message) {
    // 423 (an unsupported extension) is an error; 427, an xbk destination for a csv source, is a
    // warning.
    Message(static_cast<unsigned>(message), message == 423 ? MB_ICONERROR : MB_ICONWARNING);
    return;
  }
  destPath_->ChangeValue(wxString::FromUTF8(path));
}

void CMNGRConverter::OnOK() {
  // OK does nothing more when the language module cannot be loaded.
  if (!LanguageLoads()) return;
  if (choice_.source.empty()) {
    Message(424, MB_ICONWARNING);
    sourcePath_->SetFocus();
    return;
  }
  if (choice_.destination.empty()) {
    Message(425, MB_ICONWARNING);
    destPath_->SetFocus();
    return;
  }
  std::string install;
  lst::ReadInstallLocation(install);
  // The tool's file name is language string 568, joined to the install folder.
  std::string jar = lst::JoinPath(install, lst::cp::Utf8ToAnsi(Utf8Path(Text(568))));

  // Update paints the status window at once, before this thread begins its nested event loop.
  status_ = new CMNGRConvStatus(this, commonFolder_);
  status_->CentreOnParent();
  status_->Show();
  status_->Update();

  HMODULE lang = lst::LoadLanguageModule(commonFolder_);
  // When the module fails to load every text is empty, so the machine text passes through
  // MachineArgument unchanged unless it is empty itself.
  auto langText = [lang](unsigned id) { return lang ? lst::ReadLangString(lang, id) : std::string(); };
  std::string shown = lst::cp::Utf8ToAnsi(Utf8Path(machine_->GetStringSelection()));
  std::string machine = MachineArgument(shown, machines_, langText);
  if (lang) FreeLibrary(lang);
  std::vector<std::string> argv = ConverterArgv(jar, choice_, machine);

  // The tool runs on a worker; this thread waits in a nested loop with every
  // window but the status window disabled.  No time-out, no cancel.
  std::atomic<bool> done{false};
  bool started = false;
  // The worker captures locals by reference; the join below keeps argv, done and started alive
  // until it has finished. started is read only after the join.
  std::thread worker([&] {
    lst::ProcessResult r = lst::RunProcess(argv, false, -1);
    started = r.started;
    done = true;
  });
  {
    // Every window except the status window stays disabled until this scope ends, which happens
    // before any message box appears.
    wxWindowDisabler disabler(status_);
    lst::ui::PumpUntil([&] { return done.load(); });
  }
  worker.join();
  // Message 426 is shown when the process could not be started; its exit result is not checked.
  if (!started) Message(426, MB_ICONWARNING);
  status_->Destroy();
  status_ = nullptr;
  End(wxID_OK);
}

int CMNGRConverter::Run() {
  // When set-up fails the dialog is never shown and the result is 0.
  if (!OnInitDialog()) return 0;
  CentreOnParent();
  return ShowModal() == wxID_OK ? 1 : 0;
}

}  // namespace lst::mngr
