/*
 * Runs one SNMP discovery on two threads. Start fixes the settings from the caller and the
 * language library, decrypts v3 credentials when needed, and starts both threads. The broadcast
 * thread fills sets_ per protocol and version and marks each protocol complete. The unicast thread
 * walks the collected addresses and queries each with BroadCastQuery, which reads the device's
 * object id, decides whether to list it and reports it through onRow_. sets_.stop, checked between
 * steps and watched by SNMP sessions, ends both threads early, and ProductLock serializes
 * product-list access.
 */
#include "discovery/run.h"

#include <strings.h>

#include <cstring>
#include <optional>

#include "modules/lstsnmp6/mibsnmp.h"
#include "platform/msgbox.h"
#include "platform/winver.h"

namespace lst::seek {

namespace {

constexpr const char* kSysObjectIdOid = "1.3.6.1.2.1.1.2.0";
constexpr const char* kFaxOid = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.11.1.1";
constexpr const char* kNameOid = "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.2.1";
constexpr const char* kModelOid = "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1.1";
constexpr const char* kLocationOid = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.4.1.1";
constexpr const char* kControllerModelOid = "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1";

// Gives an empty string when the get fails. strnlen caps the length at the buffer size even when
// no terminator falls within 260 bytes.
std::string GetText(CMibSnmp& snmp, const char* oid) {
  char buf[260] = {};
  snmp.FormPduWithOid(oid);
  if (snmp.SnmpGetStringValue(buf, sizeof buf) != 0) return "";
  return std::string(buf, strnlen(buf, sizeof buf));
}

}  // namespace

// A function-local static, created on first use and shared by every caller.
std::mutex& ProductLock() {
  static std::mutex m;
  return m;
}

DiscoveryRun::DiscoveryRun(RunConfig cfg, RowSink onRow, std::function<void()> onFinish)
    : cfg_(std::move(cfg)), onRow_(std::move(onRow)), onFinish_(std::move(onFinish)) {}

// The thread lambdas capture this, so both threads are stopped and joined before the members are
// destroyed.
DiscoveryRun::~DiscoveryRun() {
  Stop();
  Join();
}

void DiscoveryRun::Join() {
  if (broadcast_.joinable()) broadcast_.join();
  if (unicast_.joinable()) unicast_.join();
}

void DiscoveryRun::Start() {
  // Address sets from an earlier run are cleared before new broadcasts fill them.
  sets_.Clear();
  const bool module = ModuleMode(cfg_.caller);
  cfg_.discoveryIpv6 = CheckIpv6Support(
      module, module ? LDDM::GetDiscoveryModule()->GetCheck("OSVERSION") : std::string(),
      lst::GetOsVersion().major);
  {
    // lang lives only in this block. Everything the threads need from it is copied into members
    // first.
    SeekLanguage lang(cfg_.caller);
    hasLanguage_ = lang.ok();
    requestTimeout_ = RequestTimeout(lang);
    model67_ = lang.Text(67);
    model68_ = lang.Text(68);
    // Version 3 and version 13 both need v3 credentials. If decryption fails, idValid_ stays false
    // and every v3 query returns early.
    if (cfg_.version == 3 || cfg_.version == 13) {
      std::string file = ModuleMode(cfg_.caller) ? CryptoModuleFile(cfg_.caller, lang) : lang.Text(225);
      CryptoModule crypto(file);
      idValid_ = crypto.ok() && crypto.Decrypt(cfg_.idFile, cred_);
    }
  }
  // Set before either thread starts; each thread decrements it when it returns, so 0 means both
  // have finished.
  live_ = 2;
  broadcast_ = std::thread([this] {
    FnBroadCast();
    --live_;
  });
  unicast_ = std::thread([this] {
    FnUnicast();
    --live_;
  });
}

bool DiscoveryRun::Uses(Proto proto) const {
  switch (proto) {
    case kProtoIpx:
      return cfg_.ipxUsable && cfg_.ipxSearch;
    case kProtoIpv4:
      return cfg_.ipv4Present && cfg_.ipSearch && cfg_.ipv4Search;
    case kProtoIpv6:
      // ipv6Installed is itself required, so the (ipv4Present || ipv6Installed) term holds
      // whenever the whole test can be true.
      return cfg_.discoveryIpv6 && (cfg_.ipv4Present || cfg_.ipv6Installed) &&
             cfg_.ipv6Installed && cfg_.ipv6Search && cfg_.ipSearch;
  }
  return false;
}

std::string DiscoveryRun::CommunityForRequest() const {
  // The configured community is used only in module mode with SNMPCOMMNAME 1 and a non-empty
  // value; otherwise "public".
  if (ModuleMode(cfg_.caller) &&
      LDDM::GetDiscoveryModule()->GenericResIDs.GetID("SNMPCOMMNAME") == 1 &&
      !cfg_.community.empty())
    return cfg_.community;
  return "public";
}

void DiscoveryRun::Broadcast(Proto proto, int seconds, UdpAddressCollection& set, int version) {
  if (sets_.stop) return;
  seconds = GetBroadcastTimeout(seconds, cfg_.caller);
  Snmp::socket_startup();
  {
    // Any local port (also for IPv6: port 161 needs privileges).
    int status = 0;
    // The session lives in an inner block so it is destroyed before socket_cleanup.
    Snmp session(status, 0, proto == kProtoIpv6);
    session.set_stop_flag(&sets_.stop);
    OctetStr community(CommunityForRequest().c_str());
    if (proto == kProtoIpx) {
      IpxSockAddress to("00000000:ffffffffffff/36879");
      // v3 broadcasts pass no community.
      session.broadcast_discovery(set, seconds, to, version == 3 ? version3 : version1,
                                  version == 3 ? nullptr : &community);
    } else {
      UdpAddress to((proto == kProtoIpv4 ? cfg_.ipv4Target : cfg_.ipv6Target).c_str());
      // An invalid target text skips the send.
      if (to.valid())
        session.broadcast_discovery(set, seconds, to, version == 3 ? version3 : version1,
                                    version == 3 ? nullptr : &community);
    }
  }
  Snmp::socket_cleanup();
}

void DiscoveryRun::FnBroadCast() {
  // 1 gives v1 only, 3 gives v3 only, 13 gives both, and any other value gives neither.
  bool v1 = cfg_.version == 1 || cfg_.version == 13;
  bool v3 = cfg_.version == 3 || cfg_.version == 13;
  for (Proto p : {kProtoIpx, kProtoIpv4, kProtoIpv6}) {
    if (!Uses(p)) continue;
    if (v1) {
      // Each IP protocol first gets a 3-second broadcast into the dummy set, then a 15-second one
      // into the actual set; IPX gets only the second. Index 0 is v1 and index 1 is v3.
      if (p != kProtoIpx) Broadcast(p, 3, sets_.dummy[p][0], 1);
      Broadcast(p, 15, sets_.actual[p][0], 1);
    }
    if (v3) {
      if (p != kProtoIpx) Broadcast(p, 3, sets_.dummy[p][1], 3);
      Broadcast(p, 15, sets_.actual[p][1], 3);
    }
    if (sets_.stop) return;
    // A protocol is marked complete only after all its versions are done. A stop returns without
    // marking it.
    sets_.Complete(p);
  }
}

void DiscoveryRun::FnUnicast() {
  bool v1 = cfg_.version == 1 || cfg_.version == 13;
  bool v3 = cfg_.version == 3 || cfg_.version == 13;
  for (Proto p : {kProtoIpx, kProtoIpv4, kProtoIpv6}) {
    if (!Uses(p)) continue;
    for (int vi : {0, 1}) {
      // vi uses the same version index as the sets filled by FnBroadCast.
      if (!(vi == 0 ? v1 : v3)) continue;
      WalkSet(sets_, p, vi, cfg_.range,
              [&](const std::string& a) { BroadCastQuery(a, vi == 0 ? 1 : 3); });
      if (sets_.stop) return;
    }
  }
  // onFinish_ runs on the unicast thread, and only when the walk ended without a stop.
  if (!sets_.stop && onFinish_) onFinish_();
}

// The registry path is a language string chosen by the caller. Its DWORD TimeOut is divided by
// 100, so 500 gives 5. A zero id, a missing key or value, or a value of the wrong type gives 3.
int DiscoveryRun::RequestTimeout(const SeekLanguage& lang) const {
  int id = 0;
  if (ModuleMode(cfg_.caller))
    id = static_cast<int>(LDDM::GetDiscoveryModule()->GenericResIDs.GetID("RM3_REG_BASE"));
  else if (cfg_.caller == 2)
    id = 147;
  else if (cfg_.caller == 10)
    id = 139;
  else if (IsSharedKeyCaller(cfg_.caller))
    id = 141;
  if (id == 0) return 3;
  RegKey k;
  DWORD v = 0, size = sizeof v, type = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, lang.Text(id).c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS ||
      RegQueryValueEx(k.h, "TimeOut", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    return 3;
  // Integer division, so values below 100 give 0.
  return static_cast<int>(v / 100);
}

void DiscoveryRun::BroadCastQuery(const std::string& address, int version) {
  if (sets_.stop) return;
  if (!hasLanguage_) {
    MessageBox(nullptr, "Could not load language library", "", MB_OK);
    return;
  }
  bool module = ModuleMode(cfg_.caller);
  CMibSnmp snmp;
  snmp.SetSnmpVersion(version);
  if (version == 3) {
    if (!idValid_) return;
    // privCode 2 or 4 selects level 3; any other code selects level 2.
    int level = (cred_.privCode == 2 || cred_.privCode == 4) ? 3 : 2;
    snmp.PopulateV3Parameters("", cred_.priv, cred_.user, cred_.auth, cred_.text1, "", 3, level, 1,
                              cred_.authCode, cred_.privCode);
  }
  snmp.SetIPOrIPXAddress(address.c_str());
  snmp.FormPduWithOid(kSysObjectIdOid);
  snmp.SetTimeOut(requestTimeout_);
  if (module && LDDM::GetDiscoveryModule()->GenericResIDs.GetID("SNMPCOMMNAME") == 1 &&
      !cfg_.community.empty())
    snmp.SetReadCommunity(cfg_.community.c_str());
  const char* reply = snmp.SnmpGetPtrToStringValue();
  // A failed or empty reply means the address is not reported.
  if (!reply || !*reply || sets_.stop) return;
  std::string sysObjectId = reply;

  bool add = false, found = false;
  std::string matched;
  FamilyResult family;
  LDDM::CProducts* products = LDDM::GetDiscoveryModule()->GetProducts();
  if (module) {
    std::lock_guard<std::mutex> lock(ProductLock());
    // In module mode the device is a candidate only when some product is checked and one product
    // matches the object id.
    if (products->HasCheckedProduct() && products->FindByOid(sysObjectId)) {
      add = true;
      matched = sysObjectId;
    }
    found = products->HasFoundProduct();
  } else {
    // Outside module mode FamilyDecision decides. The lambda reads the controller model only when
    // asked and returns nullopt when that get fails.
    family = FamilyDecision(
        sysObjectId, cfg_.familyFlags,
        [&]() -> std::optional<std::string> {
          char buf[260] = {};
          snmp.FormPduWithOid(kControllerModelOid);
          if (snmp.SnmpGetStringValue(buf, sizeof buf) != 0) return std::nullopt;
          return std::string(buf);
        },
        model67_, model68_);
    add = family.candidate;
  }
  // Fax check: a device without fax (4) is not listed.
  bool fax = module ? LDDM::GetDiscoveryModule()->GetKey() == "LST" && !found
                    : AsksFaxOid(cfg_.caller, family.indicator);
  if (fax) snmp.FormPduWithOid(kFaxOid);
  if (snmp.SnmpGetIntValue() == 4 || !add || sets_.stop) return;

  // When true, the name is read from kNameOid with ".1" appended.
  bool dotOne = module ? found : family.indicator != 0;
  FoundDevice d;
  d.name = GetText(snmp, dotOne ? (std::string(kNameOid) + ".1").c_str() : kNameOid);
  d.model = GetText(snmp, kModelOid);
  d.location = GetText(snmp, kLocationOid);
  d.address = address;
  d.version = version;
  if (sets_.stop) return;
  // A caller id has no product to match: its family decision took the device.
  bool listed = !module;
  if (module) {
    std::lock_guard<std::mutex> lock(ProductLock());
    // A device is reported only if a product matches both the object id and the model read above.
    listed = products->FindByOidAndModel(matched, d.model) != nullptr;
  }
  // onRow_ is called on the unicast thread.
  if (listed && onRow_) onRow_(d);
}

}  // namespace lst::seek
