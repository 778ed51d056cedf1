#include "box/tls_pins.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/env.h"

namespace lst::box {
namespace {

std::mutex g_mu;

std::string StorePath() { return JoinPath(JoinPath(UserProfileDir(), ".listara"), "box-tls-keys"); }

std::string ReadStore() {
  int fd = open(StorePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  close(fd);
  return all;
}

std::string Key(const std::string& host, int port) { return host + " " + std::to_string(port) + " "; }

}  // namespace

std::string KeptTlsKey(const std::string& host, int port) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::istringstream in(ReadStore());
  std::string prefix = Key(host, port);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) {
      std::string pin = line.substr(prefix.size());
      if (pin.compare(0, 8, "sha256//") == 0 && pin.size() > 8) return pin;
    }
  return {};
}

bool KeepTlsKey(const std::string& host, int port, const std::string& pin) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::string dir = JoinPath(UserProfileDir(), ".listara");
  MakeDirs(dir, 0700);
  std::string prefix = Key(host, port);
  std::istringstream in(ReadStore());
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.compare(0, prefix.size(), prefix) != 0) out += line + "\n";
  out += prefix + pin + "\n";
  return ReplaceFile(StorePath(), out.data(), out.size());
}

std::string PinOfCertificate(const std::string& cert) {
  X509* x = nullptr;
  if (cert.find("-----BEGIN") != std::string::npos) {
    BIO* bio = BIO_new_mem_buf(cert.data(), static_cast<int>(cert.size()));
    if (bio) x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
  } else {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(cert.data());
    x = d2i_X509(nullptr, &p, static_cast<long>(cert.size()));
  }
  if (!x) return {};
  std::string pin;
  EVP_PKEY* key = X509_get0_pubkey(x);
  unsigned char* der = nullptr;
  int len = key ? i2d_PUBKEY(key, &der) : -1;
  if (len > 0) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der, static_cast<size_t>(len), digest);
    unsigned char b64[64];
    int n = EVP_EncodeBlock(b64, digest, sizeof digest);
    pin = "sha256//" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
  }
  OPENSSL_free(der);
  X509_free(x);
  return pin;
}

std::string PinOfCertInfo(const curl_slist* info) {
  for (; info; info = info->next)
    if (std::strncmp(info->data, "Cert:", 5) == 0) return PinOfCertificate(info->data + 5);
  return {};
}

}  // namespace lst::box
