/*
 * Reads and writes the module file and answers product lookups over it. Load reads the whole file
 * into an Archive, and Serialize walks it in one fixed order, the same for storing: Key, Reserved,
 * the language module path, the generic named numbers, a 32-bit product count with each product,
 * then the switches. CProducts owns the products and indexes them by ID and by Key. Every lookup
 * walks the ID index in its bucket order, updating Found as it goes. GetDiscoveryModule creates
 * the process's one module on first use, and ReleaseDiscoveryModule deletes it.
 */
#include "discovery/lddm/module.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "discovery/lddm/archive.h"

namespace LDDM {

namespace {
// Least bytes of a stored entry: a one-byte text length and an int; two texts;
// one text; a product record with empty texts and lists.
constexpr unsigned kResIdBytes = 5;
constexpr unsigned kCheckBytes = 2;
constexpr unsigned kTextBytes = 1;
// Sums to 28 bytes, following COID::Serialize: a one-byte ID length, four 32-bit numbers and four
// flag bytes, a one-byte Key length and three two-byte counts.
constexpr unsigned kProductBytes = 1 + 4 + 4 + 4 + 4 + 4 + 1 + 2 + 2 + 2;

void TextList(Archive& ar, std::vector<std::string>& list) {
  if (ar.IsLoading()) {
    uint64_t n = ar.ReadCount(kTextBytes);
    // When loading, the list is replaced, not appended to.
    list.clear();
    for (uint64_t i = 0; i < n; ++i) {
      std::string t;
      ar.Text(t);
      list.push_back(std::move(t));
    }
  } else {
    ar.WriteCount(list.size());
    for (auto& t : list) ar.Text(t);
  }
}

bool Contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}
}  // namespace

int32_t CResIDs::GetID(const std::string& key) const {
  const int32_t* v = map_.Find(key);
  return v ? *v : -1;
}

int32_t CResIDs::FillKey(CKey& key) const { return key.number = GetID(key.name); }

void CResIDs::BuildKeyArray(std::vector<CKey*>& keys) const {
  // Appends newly allocated keys in the map's visiting order without clearing the vector;
  // FreeKeyArray deletes them.
  map_.ForEach([&](const std::string& k, int32_t v) { keys.push_back(new CKey{k, v}); });
}

void CResIDs::FreeKeyArray(std::vector<CKey*>& keys) const {
  for (CKey* k : keys) delete k;
  keys.clear();
}

void CResIDs::Serialize(Archive& ar) {
  if (ar.IsLoading()) {
    // Loaded entries are merged into the existing map through SetID, so a key already present gets
    // the file's value.
    uint64_t n = ar.ReadCount(kResIdBytes);
    for (uint64_t i = 0; i < n; ++i) {
      std::string key;
      int32_t v = 0;
      ar.Text(key);
      ar.Int(v);
      SetID(key, v);
    }
    return;
  }
  ar.WriteCount(map_.size());
  map_.ForEach([&](const std::string& k, int32_t v) {
    // Copies because Archive::Text takes a writable reference.
    std::string key = k;
    ar.Text(key);
    ar.Int(v);
  });
}

std::string CChecks::GetValue(const std::string& key) const {
  const std::string* v = map_.Find(key);
  return v ? *v : std::string();
}

void CChecks::Serialize(Archive& ar) {
  if (ar.IsLoading()) {
    uint64_t n = ar.ReadCount(kCheckBytes);
    for (uint64_t i = 0; i < n; ++i) {
      std::string key, value;
      ar.Text(key);
      ar.Text(value);
      map_.Set(key, value);
    }
    return;
  }
  ar.WriteCount(map_.size());
  map_.ForEach([&](const std::string& k, const std::string& v) {
    std::string key = k, value = v;
    ar.Text(key);
    ar.Text(value);
  });
}

COID::COID(CDiscoveryModule* owner)
    : Generic(owner ? &owner->GenericResIDs : nullptr), Owner(owner) {}

void COID::Serialize(Archive& ar) {
  ar.Text(ID);
  ar.Int(ModelType);
  ar.Int(Reserved);
  ar.Flag(Enabled);
  ar.Flag(DefChecked);
  ar.Flag(Checked);
  ar.Flag(Found);
  ar.Int(Priority);
  ar.Int(Family);
  ar.Text(Key);
  TextList(ar, DriverTypes);
  TextList(ar, SupportedDriversResIDs);
  SpecificResIDs.Serialize(ar);
}

int32_t COID::GetResID(const std::string& key) const {
  int32_t v = SpecificResIDs.GetID(key);
  // A -1 from the product's own numbers falls back to the owner's GenericResIDs, when the product
  // has an owner.
  if (v == -1 && Generic) v = Generic->GetID(key);
  return v;
}

void CProducts::Add(std::unique_ptr<COID> product) {
  COID* p = product.get();
  owned_.push_back(std::move(product));
  // A product whose ID or Key is already indexed takes that slot in place, while the earlier
  // product stays owned and counted, so Count can exceed List().size().
  byId_.Set(p->ID, p);
  byKey_.Set(p->Key, p);
  ++count_;
}

void CProducts::RemoveAll() {
  byId_.clear();
  byKey_.clear();
  owned_.clear();
  count_ = 0;
}

std::vector<COID*> CProducts::List() const {
  std::vector<COID*> list;
  byId_.ForEach([&](const std::string&, COID* p) { list.push_back(p); });
  return list;
}

COID* CProducts::FindByOid(const std::string& sysObjectId) {
  for (COID* p : List()) {
    if (!p->Enabled || !p->Checked) continue;
    // The ID only has to occur inside sysObjectId. Products passed before the match get Found 0,
    // the match gets 1, and later products keep their old Found.
    if (Contains(sysObjectId, p->ID)) {
      p->Found = 1;
      return p;
    }
    p->Found = 0;
  }
  return nullptr;
}

COID* CProducts::FindByOidAndModel(const std::string& sysObjectId, const std::string& model) {
  for (COID* p : List()) {
    if (!p->Enabled || !p->Checked) continue;
    if (!Contains(sysObjectId, p->ID)) {
      p->Found = 0;
      continue;
    }
    // An OID match without the Key in the model text leaves Found as it was and keeps looking.
    if (Contains(model, p->Key)) return p;
  }
  return nullptr;
}

COID* CProducts::FindByPriority(int32_t priority) const {
  for (COID* p : List())
    if (p->Enabled && p->Priority == priority) return p;
  return nullptr;
}

bool CProducts::HasCheckedProduct() const {
  for (COID* p : List())
    if (p->Enabled && p->Checked) return true;
  return false;
}

bool CProducts::HasFoundProduct() const {
  for (COID* p : List())
    if (p->Enabled && p->Checked && p->Found) return true;
  return false;
}

void CProducts::RestoreDefaultChecks() {
  for (COID* p : List())
    if (p->Enabled && p->DefChecked) p->Checked = 1;
}

CDiscoveryModule::CDiscoveryModule() : Products(std::make_unique<CProducts>(this)) {}
CDiscoveryModule::~CDiscoveryModule() = default;

void CDiscoveryModule::Serialize(Archive& ar) {
  ar.Text(Key);
  ar.Text(Reserved);
  ar.Text(m_strLangDLLPath64);
  GenericResIDs.Serialize(ar);
  if (ar.IsLoading()) {
    Products->RemoveAll();
    int32_t n = 0;
    ar.Int(n);
    // A zero or negative count loads no products, and a count larger than 28-byte records could
    // fill throws.
    if (n > 0 && static_cast<uint64_t>(n) > ar.Left() / kProductBytes)
      throw ArchiveError("product count beyond the end of the file");
    for (int32_t i = 0; i < n; ++i) {
      auto p = std::make_unique<COID>(this);
      p->Serialize(ar);
      Products->Add(std::move(p));
    }
  } else {
    std::vector<COID*> list = Products->List();
    int32_t n = static_cast<int32_t>(list.size());
    ar.Int(n);
    for (COID* p : list) p->Serialize(ar);
  }
  Checks.Serialize(ar);
}

int CDiscoveryModule::SerializeFile(const std::string& path, int direction) {
  try {
    if (direction == 1) {
      std::ifstream in(path, std::ios::binary);
      if (!in) return 1;
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) return 1;
      Archive ar(std::move(bytes));
      Serialize(ar);
      return 0;
    }
    // Any direction other than 1 stores.
    Archive ar;
    Serialize(ar);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return 1;
    out.write(ar.Stored().data(), static_cast<std::streamsize>(ar.Stored().size()));
    out.close();
    // close flushes, so a failed write shows up in the stream state tested here.
    return out ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

int CDiscoveryModule::Load(const std::string& path) { return SerializeFile(path, 1); }
int CDiscoveryModule::Save(const std::string& path) { return SerializeFile(path, 0); }

std::string CDiscoveryModule::GetLangDLLPath() {
  LangDLLPathCopy = m_strLangDLLPath64;
  return LangDLLPathCopy;
}

namespace {
CDiscoveryModule* g_module = nullptr;
}

CDiscoveryModule* GetDiscoveryModule() {
  if (!g_module) g_module = new CDiscoveryModule();
  return g_module;
}

void ReleaseDiscoveryModule() {
  // After this, the next GetDiscoveryModule builds a new, empty module.
  delete g_module;
  g_module = nullptr;
}

StringPieces SplitString(const std::string& text, char separator) {
  StringPieces pieces;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string::npos) break;
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // The remainder is always pushed, so "a,,b" gives "a", "", "b" and "a," gives "a", "".
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace LDDM
