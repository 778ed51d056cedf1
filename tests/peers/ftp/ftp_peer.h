// The device's FTP service: pyftpdlib (ftp_peer.py) on 127.0.0.1 and [::1] at
// port 21, serving a work folder read-only to one account.  Runs only inside a
// private network namespace (tests made with listara_test(... NETNS)).
#pragma once
#include <string>
#include <vector>

namespace lst::test {

class FtpPeer {
 public:
  // The device's backup file as the peer serves it, below the root.
  static constexpr const char* kBackupPath = "QRV/ADRCSV/BACKUP_ADDR.xbk";

  // workDir holds the served root ("root/"), the log and the server's output.
  explicit FtpPeer(std::string workDir);
  ~FtpPeer();
  FtpPeer(const FtpPeer&) = delete;
  FtpPeer& operator=(const FtpPeer&) = delete;

  // Starts the server for the account and waits until both addresses accept
  // connections (at most 10 s); false with a reason otherwise.
  bool Start(const std::string& user, const std::string& password, std::string* error = nullptr,
             int port = 21);
  void Stop();
  // Places the backup file (bytes), or removes it.
  void SetBackupFile(const std::string& bytes) const;
  void RemoveBackupFile() const;
  // "login <user>" and "failed <user>" lines, in order.
  std::vector<std::string> Logins() const;
  std::string Root() const { return dir_ + "/root"; }

 private:
  std::string dir_;
  int pid_ = -1;
};

}  // namespace lst::test
