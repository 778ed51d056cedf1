// The credential file (".est") of one device: "LSTE", a 16-bit little-endian
// version and two zero bytes, then a blob of the platform's per-user protection
// holding the authentication mode (32-bit little-endian) and the user name,
// password and domain (each a 16-bit little-endian length and its bytes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lst::userauth {

struct EstCredentials {
  std::string user;      // at most 511 bytes
  std::string password;  // at most 511 bytes
  std::string domain;    // at most 1023 bytes
  int32_t mode = 0;
  ~EstCredentials();
};

// The file's bytes; false when a text is too long or protection fails.
bool EncodeEst(const EstCredentials& c, std::vector<uint8_t>& out);
// False for anything but a whole, undamaged file of this user.
bool DecodeEst(const uint8_t* data, size_t size, EstCredentials& c);
// The payload inside the protection (for the decoder's checks).
bool ParseEstPayload(const uint8_t* data, size_t size, EstCredentials& c);

bool WriteEstFile(const std::string& path, const EstCredentials& c);
bool ReadEstFile(const std::string& path, EstCredentials& c);

}  // namespace lst::userauth
