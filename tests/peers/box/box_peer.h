// The box peer: a Python HTTP server answering the device's document-box web
// service on 127.0.0.1 and ::1, ports 80 and 443 (TLS, a self-signed key made
// with openssl), from a JSON fixture.  It runs only inside a private network
// namespace (tests made with listara_test(... NETNS)); see README.md.
#pragma once
#include <string>
#include <vector>

namespace lst::test {

class BoxPeer {
 public:
  // The key the peer's password decoding shares with the device (hex, 32 bytes).
  static constexpr const char* kBoxKeyHex =
      "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

  explicit BoxPeer(std::string workDir);
  ~BoxPeer();
  BoxPeer(const BoxPeer&) = delete;
  BoxPeer& operator=(const BoxPeer&) = delete;

  // The text as a JSON string, for a fixture's "book".
  static std::string JsonString(const std::string& text);
  // Starts the server with the fixture (JSON text) and waits until it listens.
  bool Start(const std::string& json, std::string* error = nullptr);
  void Stop();
  // A new TLS key for the next Start.
  bool NewKey(std::string* error = nullptr);
  // Request lines ("GET /StowlyBox/... HTTP/1.0") and "AUTH ..." lines.
  std::vector<std::string> Requests() const;
  void ClearRequests() const;
  const std::string& WorkDir() const { return dir_; }

 private:
  std::string dir_;
  int pid_ = -1;
};

}  // namespace lst::test
