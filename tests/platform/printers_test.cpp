// Printers: the device address of a URI, the printers file, and a private print
// server (cupsd on loopback) whose queues both back ends must report alike.
#include "platform/printers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/env.h"
#include "tests/harness/harness.h"

using lst::printers::PrinterInfo;

namespace {

TEST(PrinterAddress, ByScheme) {
  struct Case {
    const char* uri;
    const char* address;
  } cases[] = {
      {"socket://192.0.2.5:9100", "192.0.2.5"},
      {"lpd://printsrv.example/queue", "printsrv.example"},
      {"ipp://192.0.2.7/ipp/print", "192.0.2.7"},
      {"IPPS://[2001:db8::5]:631/ipp/print", "2001:db8::5"},
      {"http://host1:80/printers/x", "host1"},
      {"https://host2", "host2"},
      {"smb://user:secret@FILESRV/Laser", "FILESRV"},
      {"usb://Maker/Model?serial=1", ""},
      {"file:///dev/null", ""},
      {"socket:192.0.2.5", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lst::printers::DeviceAddressOfUri(c.uri), c.address) << c.uri;
}

class PrintersFileTest : public lst::test::ListaraTest {};

TEST_F(PrintersFileTest, RowsAndDamage) {
  std::string file = lst::JoinPath(temp_, "printers.txt");
  std::ofstream(file) << "# name, driver, URI\r\n\r\nOffice\tAcme 570\tsocket://192.0.2.9:9100\r\n"
                      << "Office\tsecond row loses\tlpd://other/q\n"
                      << "Bare\t\t\n";
  PrinterInfo info;
  ASSERT_TRUE(lst::printers::GetPrinterInfoFromFile(file, "Office", &info));
  EXPECT_EQ(info.driver, "Acme 570");
  EXPECT_EQ(info.port, "socket://192.0.2.9:9100");
  EXPECT_EQ(info.address, "192.0.2.9");
  ASSERT_TRUE(lst::printers::GetPrinterInfoFromFile(file, "Bare", &info));
  EXPECT_EQ(info.port, "");
  EXPECT_EQ(info.address, "");
  EXPECT_FALSE(lst::printers::GetPrinterInfoFromFile(file, "office", &info));
  EXPECT_FALSE(lst::printers::GetPrinterInfoFromFile(file + ".missing", "Office", &info));

  // A damaged line ends the file there; the rows before it stay.
  std::ofstream(file) << "A\tdrv\tsocket://a\nbroken line\nB\tdrv\tsocket://b\n";
  EXPECT_TRUE(lst::printers::GetPrinterInfoFromFile(file, "A", &info));
  EXPECT_FALSE(lst::printers::GetPrinterInfoFromFile(file, "B", &info));

  setenv("LISTARA_PRINTERS", file.c_str(), 1);
  EXPECT_TRUE(lst::printers::GetPrinterInfo("A", &info));
  unsetenv("LISTARA_PRINTERS");
}

// cupsd with its own configuration on a free loopback port, run as a user of
// its own when we are root.
class PrintServer {
 public:
  explicit PrintServer(std::string dir) : dir_(std::move(dir)) {}
  ~PrintServer() { Stop(); }

  bool Start(std::string* why) {
    port_ = FreePort();
    for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log", "bin", "bin/backend"})
      lst::MakeDirs(lst::JoinPath(dir_, sub), 0755);
    // The scheduler refuses a device URI whose back end it does not have.
    for (const char* scheme : {"socket", "lpd", "ipp", "ipps", "http", "https", "smb"}) {
      std::string backend = lst::JoinPath(dir_, std::string("bin/backend/") + scheme);
      std::ofstream(backend) << "#!/bin/sh\nexit 0\n";
      chmod(backend.c_str(), 0755);
    }
    std::ofstream(Path("root/cupsd.conf"))
        << "Listen 127.0.0.1:" << port_ << "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
        << "DefaultAuthType None\n<Location />\n Order allow,deny\n Allow all\n</Location>\n"
        << "<Policy default>\n <Limit All>\n  Order allow,deny\n  Allow all\n </Limit>\n"
        << "</Policy>\n";
    std::ofstream files(Path("root/cups-files.conf"));
    files << "ServerRoot " << Path("root") << "\nRequestRoot " << Path("spool") << "\nCacheDir "
          << Path("cache") << "\nStateDir " << Path("state") << "\nTempDir " << Path("tmp")
          << "\nErrorLog " << Path("log/error_log") << "\nAccessLog " << Path("log/access_log")
          << "\nPageLog " << Path("log/page_log") << "\nServerBin " << Path("bin")
          << "\nDataDir /usr/share/cups\n";
    if (geteuid() == 0) files << "User nobody\nGroup nogroup\nSystemGroup root\n";
    files.close();
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", Path("root/cupsd.conf").c_str(), "-s",
            Path("root/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      if (Answering()) {
        setenv("CUPS_SERVER", Server().c_str(), 1);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *why = "cupsd does not answer on " + Server();
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  bool AddQueue(const std::string& name, const std::string& uri, const std::string& ppd) {
    std::string command = "/usr/sbin/lpadmin -h " + Server() + " -p '" + name + "' -E -v '" + uri +
                          "' -P '" + ppd + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Path(const std::string& sub) const { return lst::JoinPath(dir_, sub); }

 private:
  static int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }
  bool Answering() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  }

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

class PrintServerTest : public lst::test::ListaraTest {};

TEST_F(PrintServerTest, BothBackEndsAgree) {
  PrintServer server(lst::JoinPath(root_, "cups"));
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  std::string ppd = server.Path("model.ppd");
  std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                     << "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                     << "*PCFileName: \"MODEL.PPD\"\n*Manufacturer: \"Acme\"\n*Product: \"(X)\"\n"
                     << "*ModelName: \"Acme MF 570\"\n*ShortNickName: \"Acme MF 570\"\n"
                     << "*NickName: \"Acme MF 570\"\n*PSVersion: \"(3010.000) 0\"\n"
                     << "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n"
                     << "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n"
                     << "*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
                     << "*PaperDimension A4: \"595 842\"\n";
  struct Queue {
    const char* name;
    const char* uri;
    const char* address;
  } queues[] = {
      {"Office", "socket://192.0.2.5:9100", "192.0.2.5"},
      {"Floor2", "lpd://127.0.0.1/queue", "127.0.0.1"},
      {"Secure", "ipps://[2001:db8::5]:631/ipp/print", "2001:db8::5"},
      {"Shared", "smb://FILESRV/Laser", "FILESRV"},
  };
  std::string file = lst::JoinPath(temp_, "printers.txt");
  std::ofstream rows(file);
  for (const Queue& q : queues) {
    ASSERT_TRUE(server.AddQueue(q.name, q.uri, ppd)) << q.name;
    rows << q.name << "\tAcme MF 570\t" << q.uri << "\n";
  }
  rows.close();
  for (const Queue& q : queues) {
    PrinterInfo cups, fixture;
    ASSERT_TRUE(lst::printers::GetPrinterInfoFromCups(q.name, &cups)) << q.name;
    ASSERT_TRUE(lst::printers::GetPrinterInfoFromFile(file, q.name, &fixture));
    EXPECT_EQ(cups.driver, "Acme MF 570");
    EXPECT_EQ(cups.port, q.uri);
    EXPECT_EQ(cups.address, q.address);
    EXPECT_EQ(cups.driver, fixture.driver);
    EXPECT_EQ(cups.port, fixture.port);
    EXPECT_EQ(cups.address, fixture.address);
  }
  PrinterInfo none;
  EXPECT_FALSE(lst::printers::GetPrinterInfoFromCups("NoSuchQueue", &none));
  EXPECT_FALSE(lst::printers::GetPrinterInfoFromCups("", &none));
  unsetenv("CUPS_SERVER");
}

}  // namespace
