// The SNMP settings dialog (3002): version, community and SNMPv3 credentials of
// the calling tool.
#pragma once
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "discovery/snmp_settings.h"

namespace lst::seek {

class CSNMPSettingsDlg : public wxDialog {
 public:
  enum Id {
    kIdFileEdit = 3023, kRadioIdFile = 3024, kV3Group = 3025, kUserEdit = 3026, kUserLabel = 3027,
    kBrowse = 3028, kRadioUser = 3029, kAuthEdit = 3030, kPrivEdit = 3031, kAuthLabel = 3032,
    kAuthList = 3033, kPrivList = 3034, kRestoreDefault = 3035, kAuthListLabel = 3036,
    kPrivListLabel = 3038, kPrivLabel = 3040, kVersionGroup = 3041, kCommunityGroup = 3045,
    kCommunityLabel = 3047, kCommunityEdit = 3048, kRadioV1 = 3020, kRadioV3 = 3021, kRadioBoth = 3022,
  };
  static constexpr int kMaxText = 31;

  // caller: -1 module mode; bothEnabled: the "V1,V2 /V3" radio is offered.
  CSNMPSettingsDlg(wxWindow* parent, int caller, bool bothEnabled, wxPoint position,
                   HANDLE printer = nullptr, const std::string& iniPath = std::string());
  ~CSNMPSettingsDlg() override;


  // Registry write of OK with the current values (only version 1 when the
  // dialog was never shown); 1 on success, 0 when a call fails.
  int WriteToRegistry();
  bool ReadFromRegistry();
  // Browse after the file was chosen: tests the file and takes it.
  void OnBrowsedFile(const std::string& path);
  // OK (button 1): stores and ends the dialog, or stays open after a message.
  void OnOK(wxCommandEvent& = dummy_);
  void OnRestoreDefault(wxCommandEvent& = dummy_);
  // Control state from the values, then the enabling rules.
  void ApplyRules();
  bool smallLayout() const { return small_; }
  const ToolPaths& paths() const { return paths_; }

 private:
  static inline wxCommandEvent dummy_;
  void Build();
  void Init();
  void SetTexts();
  void OnRadio(wxCommandEvent& e);
  void OnTextChange(wxCommandEvent& e);
  void OnBrowse(wxCommandEvent& e);
  void OnCancel(wxCommandEvent& e);
  void OnClose(wxCloseEvent& e);
  int VersionRadio() const;
  std::string Text(int id) const;
  void FreeModules();
  bool StoreVersion();
  bool UserWay() const;

  int caller_;
  bool bothEnabled_;
  HANDLE printer_;
  std::string iniPath_;
  ToolPaths paths_;
  std::unique_ptr<SeekLanguage> lang_;
  std::unique_ptr<CryptoModule> crypto_;
  HMODULE v3Module_ = nullptr;
  bool small_ = false;
  bool init_ = false;
  bool shown_ = false;  // set when the dialog first shows
  std::string idFilePath_;  // stored "IDFilePath"
  std::string browsed_;     // "LastSelectedIDFilePath" / the browsed file

  wxStaticBox* versionGroup_ = nullptr;
  wxRadioButton* radios_[3] = {};
  wxStaticBox* communityGroup_ = nullptr;
  wxStaticText* communityLabel_ = nullptr;
  wxTextCtrl* community_ = nullptr;
  wxStaticBox* v3Group_ = nullptr;
  wxRadioButton* radioIdFile_ = nullptr;
  wxRadioButton* radioUser_ = nullptr;
  wxTextCtrl* idFileEdit_ = nullptr;
  wxButton* browse_ = nullptr;
  wxStaticText* labels_[5] = {};
  wxTextCtrl* user_ = nullptr;
  wxTextCtrl* auth_ = nullptr;
  wxTextCtrl* priv_ = nullptr;
  wxChoice* authList_ = nullptr;
  wxChoice* privList_ = nullptr;
  wxButton* restore_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;
};

}  // namespace lst::seek
