// One box download end to end: the viewer's sequence fetches the book from the
// box peer and the real manager library imports it into the device book.
#include <filesystem>
#include <memory>

#include "core/window/box_download.h"
#include "platform/env.h"
#include "tests/box/box_fixture.h"
#include "tests/manager/peer_settings.h"
#include "tests/manager/store_view.h"
#include "tests/ui/ui_test_support.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {

// Answers the download context's host queries: the module folder is whatever the fixture stores in
// folder, no DNS domain is reported, and the user name is always "pcuser".
class TestHost : public lst::core::BoxDownloadHost {
 public:
  std::string folder;
  std::string ModuleFolder() override { return folder; }
  bool UserDnsDomain(std::string&) override { return false; }
  bool UserName(std::string& u) override {
    u = "pcuser";
    return true;
  }
};

class BoxBookImport : public BoxPeerTest {
 protected:
  void SetUp() override {
    BoxPeerTest::SetUp();
    // When the box peer fixture skipped the test, nothing below is set up.
    if (IsSkipped()) return;
    StartWxForTest();
    // The existing auth module is removed first because create_symlink fails when the link path
    // already exists; the scripted module then reads the script and log paths set below.
    fs::remove(common_ + "/lstuserauth.so");
    fs::create_symlink(std::string(BOX_TEST_MODULES) + "/scripted_userauth.so",
                       common_ + "/lstuserauth.so");
    setenv("LISTARA_TEST_AUTH_SCRIPT", (root_ + "/auth-script").c_str(), 1);
    setenv("LISTARA_TEST_AUTH_LOG", (root_ + "/auth.log").c_str(), 1);
    MakeDirs(JoinPath(profile_, "Listara"));
    SetText(kDeviceKey, "Address0", "127.0.0.1");
    SetText(kDeviceKey, "Name0", "Box device");
    // Cleared so the test can check that a successful download records the device address here.
    SetText(kSettingsKey, "Last Retrieved", "");
    host_.folder = common_;
    // Built after host_.folder is set; ctx_ keeps a pointer to host_, which is declared first and
    // so outlives it.
    ctx_ = std::make_unique<lst::core::CBoxDownloadContext>(&host_);
    ctx_->SetDevice(0, "127.0.0.1");
  }
  TestHost host_;
  std::unique_ptr<lst::core::CBoxDownloadContext> ctx_;
};

TEST_F(BoxBookImport, BoxReplyLandsInTheDeviceBook) {
  std::string book = ReadFile(SourceDir() + "/tests/manager/fixtures/box.xml");
  StartPeer("{\"book\": " + BoxPeer::JsonString(book) + "}");
  StartDevice();
  // Records any message box shown during the download; an empty list means no error was reported.
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  EXPECT_EQ(GetText(kSettingsKey, "Last Retrieved"), "127.0.0.1");
  // The intermediate FTP list files must not be left in the profile after the import.
  for (const char* f : {"FTPLST.dat", "FTPGRPLST.dat"})
    EXPECT_FALSE(FileExists(JoinPath(profile_, f))) << f;

  StoreView store(common_);
  auto contacts = store.Contacts("PublicConDB", true);
  ASSERT_EQ(contacts.size(), 2u);
  const ContactRecord* ann = ByDisplayName(contacts, "Ann Lee");
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->GroupDestinationKinds[0], 5);
  auto groups = store.Groups("PublicGrpDB");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "Team");
  EXPECT_EQ(groups[0].members.size(), 2u);
}

}  // namespace
}  // namespace lst::test
