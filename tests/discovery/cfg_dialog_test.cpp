// The discovery settings dialog (under Xvfb), built into the test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "common/ui/wxstart.h"
#include "discovery/cfg_dialog.h"
#include "discovery/frame.h"
#include "discovery/snmp_settings.h"
#include "tests/discovery/gui_util.h"
#include "tests/discovery/help_window.h"
#include "tests/harness/harness.h"

using namespace lst::seek;

namespace {

using lst::test::SaveScreenshot;
void Send(wxWindow* w, wxEventType type) { lst::test::SendCommand(w, type); }

class CfgDialogTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    SetLibraryFolder(common_);
    LDDM::ReleaseDiscoveryModule();
    ASSERT_EQ(LDDM::GetDiscoveryModule()->Load(common_ + "/lstseek.mdl"), 0);
    nCaller = kModuleMode;
    cfg_.ipv6Present = true;
    cfg_.ownAddress = {10, 1, 2, 3};
    cfg_.mask = {255, 255, 255, 0};
  }
  void TearDown() override {
    LDDM::ReleaseDiscoveryModule();
    ListaraTest::TearDown();
  }
  template <typename T>
  static T* Get(wxWindow* d, int id) {
    return dynamic_cast<T*>(d->FindWindow(id));
  }
  DiscoveryCfg cfg_;
  lst::test::BoxRecorder boxes_;
};

TEST_F(CfgDialogTest, OpensWithTheProductsAndTheLocalSubnet) {
  auto* d = new CLocalDiscoveryCfgDlg(nullptr, kModuleMode, cfg_);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(d->GetTitle(), "Discovery Settings");
  auto* list = Get<wxCheckListBox>(d, CLocalDiscoveryCfgDlg::kDevices);
  ASSERT_EQ(list->GetCount(), 4u);
  EXPECT_EQ(list->GetString(0), "Box-service devices");
  EXPECT_EQ(list->GetString(3), "Capability 2 devices");
  for (unsigned i = 0; i < 4; ++i) EXPECT_TRUE(list->IsChecked(i));
  EXPECT_FALSE(d->FindWindow(CLocalDiscoveryCfgDlg::kIpx)->IsEnabled());  // no IPX here
  EXPECT_TRUE(d->FindWindow(CLocalDiscoveryCfgDlg::kSnmpSettings)->IsShown());
  auto* from = Get<IpAddressCtrl>(d, CLocalDiscoveryCfgDlg::kFrom);
  auto* to = Get<IpAddressCtrl>(d, CLocalDiscoveryCfgDlg::kTo);
  EXPECT_EQ(DottedText(from->GetAddress()), "10.1.2.0");
  EXPECT_EQ(DottedText(to->GetAddress()), "10.1.2.255");
  EXPECT_FALSE(from->IsEnabled());
  SaveScreenshot(d, "discovery_settings.png");

  // The Devices list drops down over the IPX box; Tab closes it.
  d->OnDevicesButton();
  EXPECT_TRUE(d->ListOpen());
  EXPECT_FALSE(d->FindWindow(CLocalDiscoveryCfgDlg::kIpx)->IsShown());
  EXPECT_EQ(list->GetSize().y, 126);
  wxKeyEvent tab(wxEVT_CHAR_HOOK);
  tab.m_keyCode = WXK_TAB;
  d->ProcessWindowEvent(tab);
  EXPECT_FALSE(d->ListOpen());
  d->Destroy();
}

TEST_F(CfgDialogTest, OkChecksAndTakesTheChoices) {
  auto* d = new CLocalDiscoveryCfgDlg(nullptr, kModuleMode, cfg_);
  auto* list = Get<wxCheckListBox>(d, CLocalDiscoveryCfgDlg::kDevices);
  for (unsigned i = 0; i < list->GetCount(); ++i) list->Check(i, false);
  d->SetReturnCode(0);
  d->OnOK();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Choose at least one device type to search.");
  EXPECT_EQ(boxes_.boxes[0].caption, "Discovery");
  EXPECT_TRUE(d->ListOpen());
  EXPECT_EQ(d->GetReturnCode(), 0);

  // A range with a bad IPv6 end.
  list->Check(1, true);
  Get<wxRadioButton>(d, CLocalDiscoveryCfgDlg::kRange)->SetValue(true);
  Send(d->FindWindow(CLocalDiscoveryCfgDlg::kRange), wxEVT_RADIOBUTTON);
  Get<wxCheckBox>(d, CLocalDiscoveryCfgDlg::kIpv6)->SetValue(true);
  Send(d->FindWindow(CLocalDiscoveryCfgDlg::kIpv6), wxEVT_CHECKBOX);
  EXPECT_TRUE(d->FindWindow(CLocalDiscoveryCfgDlg::kV6From)->IsEnabled());
  Get<wxTextCtrl>(d, CLocalDiscoveryCfgDlg::kV6From)->SetValue("fe80::1");
  Get<wxTextCtrl>(d, CLocalDiscoveryCfgDlg::kV6To)->SetValue("fe80::1::2");
  d->OnOK();
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[1].text, "Enter a valid IPv6 range: both addresses valid and the end not before the start.");
  EXPECT_EQ(d->GetReturnCode(), 0);

  Get<wxTextCtrl>(d, CLocalDiscoveryCfgDlg::kV6To)->SetValue("FE80:0:0:0:0:0:0:9");
  d->OnOK();
  EXPECT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(d->GetReturnCode(), wxID_OK);
  const DiscoveryCfg& out = d->cfg();
  EXPECT_FALSE(out.useSubnet);
  EXPECT_EQ(DottedText(out.from), "10.1.2.0");
  EXPECT_EQ(out.v6To, "fe80:0000:0000:0000:0000:0000:0000:0009");
  EXPECT_TRUE(out.anyChecked);
  LDDM::CProducts* products = LDDM::GetDiscoveryModule()->GetProducts();
  EXPECT_FALSE(products->FindByPriority(0)->Checked);
  EXPECT_TRUE(products->FindByPriority(1)->Checked);
  d->Destroy();
}

// The help window, showing the settings topic (context 1003).
wxTopLevelWindow* HelpWindow() { return lst::test::HelpWindowShowing("lstseek_settings"); }

TEST_F(CfgDialogTest, HelpOpensTheSettingsTopicAndCancelClosesIt) {
  auto* d = new CLocalDiscoveryCfgDlg(nullptr, kModuleMode, cfg_);
  d->Show();
  Send(d->FindWindow(CLocalDiscoveryCfgDlg::kHelp), wxEVT_BUTTON);
  for (int i = 0; i < 20 && !HelpWindow(); ++i) wxTheApp->Yield(true);
  wxTopLevelWindow* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  // Read as HTML, not shown as text.
  EXPECT_EQ(lst::test::HelpPageIn(help)->GetOpenedPageTitle(), "Discovery settings");
  help->Move(d->GetScreenRect().GetRight() + 10, 0);  // beside the dialog, for its picture
  SaveScreenshot(help, "discovery_help.png");
  d->OnCancel();
  for (int i = 0; i < 20 && HelpWindow(); ++i) wxTheApp->Yield(true);
  EXPECT_EQ(HelpWindow(), nullptr);
  d->Destroy();
}

// Escape while the help window is open ends the dialog and closes the window.
TEST_F(CfgDialogTest, EscapeWithTheHelpOpenClosesBoth) {
  CLocalDiscoveryCfgDlg d(nullptr, kModuleMode, cfg_);
  lst::test::EscapeWithTheHelpOpen(d, CLocalDiscoveryCfgDlg::kHelp, "lstseek_settings");
}

TEST_F(CfgDialogTest, CancelPutsBackTheIdFileAndTheCommunity) {
  ToolPaths p = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  WriteCommName(p, "before", nullptr);
  lst::test::WriteFile(p.idFile, "original");
  auto* d = new CLocalDiscoveryCfgDlg(nullptr, kModuleMode, cfg_);
  CopyIdFileBackup(p, 2);  // as OK of an earlier round leaves it
  lst::test::WriteFile(p.idFile, "changed in the SNMP settings");
  WriteCommName(p, "changed", nullptr);
  d->OnCancel();
  EXPECT_EQ(d->GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(lst::test::ReadFile(p.idFile), "original");
  EXPECT_EQ(ReadCommName(p, nullptr), "before");
  d->Destroy();
}

TEST_F(CfgDialogTest, NumericCallerRowsAreFamilySwitches) {
  cfg_.families[78] = true;
  cfg_.ipxPresent = true;
  cfg_.tcpPresent = false;
  auto* d = new CLocalDiscoveryCfgDlg(nullptr, 10, cfg_);
  auto* list = Get<wxCheckListBox>(d, CLocalDiscoveryCfgDlg::kDevices);
  ASSERT_EQ(list->GetCount(), 4u);
  EXPECT_EQ(list->GetString(0), "Birch devices");
  EXPECT_TRUE(list->IsChecked(1));
  EXPECT_FALSE(d->FindWindow(CLocalDiscoveryCfgDlg::kTcp)->IsEnabled());
  list->Check(3, true);
  d->OnDevicesButton();  // the checks go to the switches
  d->OnDevicesButton();
  EXPECT_TRUE(list->IsChecked(3));
  // IPX off with no TCP/IP: message 98.
  Get<wxCheckBox>(d, CLocalDiscoveryCfgDlg::kIpx)->SetValue(false);
  Send(d->FindWindow(CLocalDiscoveryCfgDlg::kIpx), wxEVT_CHECKBOX);
  d->SetReturnCode(0);
  d->OnOK();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Choose at least one network protocol to search.");
  Get<wxCheckBox>(d, CLocalDiscoveryCfgDlg::kIpx)->SetValue(true);
  Send(d->FindWindow(CLocalDiscoveryCfgDlg::kIpx), wxEVT_CHECKBOX);
  d->OnOK();
  EXPECT_EQ(d->GetReturnCode(), wxID_OK);
  EXPECT_TRUE(d->cfg().families.at(56));
  EXPECT_FALSE(d->cfg().families.at(94));
  d->Destroy();
}

}  // namespace
