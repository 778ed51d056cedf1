// Replies of the device's box web service: every node the library reads, the
// number rule of its results and the MAC rule of the SNMP reads.  A node text
// fits its buffer whole or is refused.
#include <cctype>
#include <cstring>
#include <string>

#include "box/engine.h"
#include "box/snmp_reads.h"
#include "box/xml_reply.h"
#include "fuzz/fuzz_util.h"

namespace {

const char* const kPaths[] = {
    "BoxNwLib/Header/Version",
    "BoxNwLib/Message/Result",
    "BoxNwLib/Message/SecuritySetting/SecurityMode",
    "BoxNwLib/Message/SecuritySetting/AuthenticationEnable",
    "BoxNwLib/Message/SecuritySetting/AuthenticationMethod",
    "BoxNwLib/Message/SecuritySetting/HashAlgorithm",
    "BoxNwLib/Message/SecuritySetting/AuthenticationDomainName",
    "BoxNwLib/Message/AccessMode/Status",
    "BoxNwLib/Message/AuthenticateResult/Authorize",
    "BoxNwLib/Message/AuthenticateResult/WebSessionID",
    "BoxNwLib/Message/FilePath",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lst::fuzz::UseCodePageOf(data[0]);
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t n = size - 1;

  lst::box::XmlReply reply;
  if (reply.Load(text, n)) {
    for (const char* path : kPaths) {
      for (size_t width : {size_t{1}, size_t{256}, size_t{264}, size_t{1024}}) {
        std::string buf(width + 8, '\x7f');
        DWORD rc = reply.NodeText(path, buf.data(), width);
        FUZZ_CHECK(rc == 0 || rc == 11);
        if (rc == 0) lst::fuzz::CheckText(buf.data(), width, std::strlen(buf.data()));
        FUZZ_CHECK(buf[width] == '\x7f');  // nothing past the buffer
        if (rc == 0) lst::box::MapServiceResult(lst::box::ReplyNumber(buf.c_str()));
      }
    }
  }

  std::string printed(text, n);
  char mac[18];
  std::memset(mac, 'Z', sizeof mac);
  if (lst::box::MacFromPrintable(printed, mac)) {
    for (int i = 0; i < 17; ++i)
      FUZZ_CHECK(i % 3 == 2 ? mac[i] == ':' : std::isxdigit(static_cast<unsigned char>(mac[i])));
  } else {
    for (char c : mac) FUZZ_CHECK(c == 'Z');
  }
  FUZZ_CHECK(mac[17] == 'Z');
  return 0;
}
