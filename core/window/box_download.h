// The box download sequence: a session with the device's document-box web
// service through lstbox, the choice of login (stored credentials, anonymous or
// the credentials dialog), the download of the device's address book and its
// hand-over to the manager library's import.
#pragma once
#include <cstdint>
#include <string>

#include "box/lstbox.h"
#include "common/snmp_settings.h"

namespace lst::core {

// What the sequence asks of its surroundings.
class BoxDownloadHost {
 public:
  virtual ~BoxDownloadHost() = default;
  // Folder of the viewer library (modules and the language module); "" when unknown.
  virtual std::string ModuleFolder() = 0;
  // The PC's DNS domain, when the PC is in one.
  virtual bool UserDnsDomain(std::string& domain) = 0;
  // The name of the user logged in on the PC.
  virtual bool UserName(std::string& name) = 0;
};

// The platform's answers.
class SystemBoxDownloadHost : public BoxDownloadHost {
 public:
  std::string ModuleFolder() override;
  bool UserDnsDomain(std::string& domain) override;
  bool UserName(std::string& name) override;
};

using GetAddressBookFtpFn = char (*)(int deviceIndex, HGLOBAL xml);

class CBoxDownloadContext {
 public:
  explicit CBoxDownloadContext(BoxDownloadHost* host = nullptr);
  ~CBoxDownloadContext() = default;
  CBoxDownloadContext(const CBoxDownloadContext&) = delete;
  CBoxDownloadContext& operator=(const CBoxDownloadContext&) = delete;

  void Reset();
  // False when the user-authentication module's path cannot be formed or the
  // session cannot be opened; true otherwise, whether or not a book came in.
  bool Download();

  void SetDevice(int index, const char* address);

  // Fields, in the record's order.
  BoxSession session;
  BoxTransfer transfer;
  SnmpSettings snmp;
  int32_t boxTimeout;
  char credentialFilePath[260];
  int32_t autoLoginStatus;
  char keptPassword[512];
  char moduleFolder[260];
  int32_t dialogFlags;
  int32_t authMode;
  char domainBuffer[1024];
  int32_t deviceIndex;
  char idFilePath[260];
  int32_t credentialFileMode;
  char moduleFolder2[260];
  char deviceAddress[260];
  uint8_t domainFromDevice;
  uint8_t userNotFromWindows;
  uint8_t retry;
  char savedDomain[1024];

  // Steps (public for the tests of each).
  void LoadSnmpSettings();
  void DecryptIdFileIntoSettings();
  bool OpenConnection();
  void CheckService();
  bool CheckServiceStatus();
  void PrepareAutoAuth();
  void ReadEstFileCredentials();
  void ChooseLogin();
  bool RefreshSecuritySettings();
  int GetAuthMode();
  void PromptCredentials();
  void SetAuthDialogFlags();
  int ShowUserAuthDialog();
  void GetDomainInfo();
  void CreateEstFileAfterLogin();
  bool AuthenticateAndFetch();
  DWORD Authenticate();
  void EncryptPassword();
  std::string EncodePassword(const char* bytes, int length);
  void FetchAddressBook();
  bool CreateAndCheckBook();
  void ReadBoxTimeout();
  bool DownloadBook();
  void ImportIntoStore();
  void ReleaseAddressBook();
  void CloseConnection();
  void ShowConnectionError(DWORD code);
  void ShowAuthError(DWORD code);
  bool IsIpxLengthHost() const;
  bool FindModuleFolder();
  bool GetUserAuthModulePath();

 private:
  std::string LanguageModulePath() const;
  // The language module for an error box (and its trace); false after the fixed
  // box when the module is missing.
  bool ErrorBoxLanguage(const class LangModule& lang, DWORD code) const;
  BoxDownloadHost* host_;
  SystemBoxDownloadHost systemHost_;
  std::string userAuthModulePath_;
};

}  // namespace lst::core
