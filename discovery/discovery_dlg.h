// The discovery dialog (15010): starts and stops discovery runs, lists the
// devices they find, the stored ones and those entered by hand, and stores the
// chosen device at OK.  Rows and the end of a run come from the run's threads
// through the UI dispatcher; those of a stopped run are dropped.
#pragma once
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "discovery/run.h"
#include "discovery/selection_store.h"
#include "discovery/snmp_settings.h"
#include "discovery/ui_text.h"

namespace lst::seek {

class CDiscoveryLocal : public wxDialog {
 public:
  enum Id {
    kAdvanced = 3, kManual = 4, kHelp = 9, kStatus = 208, kLinkLabel = 217, kAction = 301,
    kAnimation = 307, kLink = 600, kList = 1022,
  };
  static constexpr int kHelpContext = 1002;
  static constexpr int kMaxRows = 64;

  CDiscoveryLocal(wxWindow* parent, int caller);
  ~CDiscoveryLocal() override;

  void SetSelectionCode(int code) { selectionCode_ = code; }
  bool Running() const { return running_; }
  int AnimationFrame() const { return frame_; }
  // Stops every run and waits for their threads, keeping events flowing.
  void EndRuns();

  void OnAction(wxCommandEvent& = dummy_);
  void OnAdvanced(wxCommandEvent& = dummy_);
  void OnManualSelection(wxCommandEvent& = dummy_);
  void OnHelp(wxCommandEvent& = dummy_);
  void OnOK(wxCommandEvent& = dummy_);
  void OnCancel(wxCommandEvent& = dummy_);

 private:
  static inline wxCommandEvent dummy_;
  void Build();
  bool Init();
  void InitCallerDefaults();
  void CheckSnmpV3Modules();
  void LoadV3Credentials();
  void SaveV3Credentials();
  void SaveDiscoverySettings();
  void Start();
  void Stop();
  bool SetRunningState();
  void OnDiscoveryFinished();
  void EnableControls(bool on);
  void AddRow(const DeviceRow& row);
  DeviceRow Row(long i) const;
  std::vector<DeviceRow> Rows() const;
  void DeleteRowsWithVersion(const char* version);
  void RemoveV1V2RowsIfCommunityChanged(const std::string& before, const std::string& now);
  void SyncIdFileBackup(const std::string& idFile, const std::string& backup, int direction);
  bool CheckIdFileChanged(const std::string& backup, const std::string& idFile);
  // Reads the caller's SNMP version and IdFile path; 1 when nothing is stored.
  void ReadVersion(DWORD& version, std::string& idFile, std::string* lastSelected = nullptr);
  std::string CryptoFile() const;
  void OnItemSelected(wxListEvent& e);
  void OnItemDeselected(wxListEvent& e);
  void OnTimer(wxTimerEvent& e);
  void OnPaint(wxPaintEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnCharHook(wxKeyEvent& e);
  void ShowLink(const std::string& address);
  void HideLink();
  std::string Text(int id) const;

  int caller_;
  int selectionCode_ = 0;
  bool running_ = false;
  int frame_ = 1;
  bool settingsAccepted_ = false;
  bool idFileUnchanged_ = false;
  long selected_ = -1;
  std::string iniPath_;
  std::string community_;
  InstalledProtocols net_;
  bool ipSearch_ = false, ipxSearch_ = false, ipv4Search_ = false, ipv6Search_ = false;
  bool localSubnet_ = true;
  Ipv4 from_{}, to_{};
  std::string v6From_, v6To_;
  unsigned families_ = 0;
  int settingsType_ = 3;
  // The IdFile as it was when the dialog opened.
  bool v3Loaded_ = false;
  std::string v3Path_;
  std::unique_ptr<V3Credentials> v3_;

  // The current run and the stopped ones whose threads may still be ending.
  std::vector<std::unique_ptr<DiscoveryRun>> runs_;
  // Cleared when the current run is stopped: its queued rows are dropped.
  std::shared_ptr<std::atomic<bool>> live_;
  std::vector<std::string> remembered_;

  std::unique_ptr<SeekLanguage> lang_;
  DiscoveryHelp help_;
  wxTimer timer_;
  wxImageList small_{16, 16, true};
  wxImageList frames_{31, 31, true};
  wxPoint animationAt_;
  wxListCtrl* list_ = nullptr;
  wxButton* action_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxHyperlinkCtrl* link_ = nullptr;
};

}  // namespace lst::seek
