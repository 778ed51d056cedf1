// The discovery library's module file on damaged input: the binary form and the
// XML form, each loaded, looked up, written and read back.
#include <string>

#include "discovery/lddm/module.h"
#include "fuzz/fuzz_util.h"
#include "platform/msgbox.h"

namespace {

// A loaded module written and read back twice gives the bytes of the first
// write (each reload turns the order inside a hash bucket around).
void RoundTrip(LDDM::CDiscoveryModule& m, const std::string& dir) {
  std::string files[3] = {dir + "/gen1.mdl", dir + "/gen2.mdl", dir + "/gen3.mdl"};
  FUZZ_CHECK(m.Save(files[0]) == 0);
  for (int i = 1; i < 3; ++i) {
    LDDM::CDiscoveryModule back;
    FUZZ_CHECK(back.Load(files[i - 1]) == 0);
    FUZZ_CHECK(back.Save(files[i]) == 0);
  }
  FUZZ_CHECK(lst::fuzz::ReadFile(files[0]) == lst::fuzz::ReadFile(files[2]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = lst::fuzz::ScratchDir();
  static bool quiet = [] {
    lst::SetMessageBoxHandler([](HWND, const char*, const char*, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
  lst::fuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  lst::fuzz::UseCodePageOf(choice >> 1);
  std::string probe = in.Text();
  std::string_view rest = in.Rest();
  std::string path = dir + ((choice & 1) ? "/input.xml" : "/input.mdl");
  FUZZ_CHECK(lst::fuzz::WriteFile(path, rest.data(), rest.size()));

  LDDM::CDiscoveryModule m;
  int rc = (choice & 1) ? m.LoadXML(path) : m.Load(path);
  FUZZ_CHECK(rc == 0 || rc == 1);
  // Lookups work on whatever was read, also after a failure.
  LDDM::CProducts& products = *m.GetProducts();
  products.FindByOid(probe);
  products.FindByOidAndModel(probe, probe);
  products.FindByPriority(choice);
  products.HasFoundProduct();
  for (LDDM::COID* p : products.List()) p->GetResID(probe);
  if (rc == 0) RoundTrip(m, dir);
  return 0;
}
