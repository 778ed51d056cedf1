// The discovery library's configuration model: the calling tool's module file,
// its named numbers and switches, and the device products it looks for.
// Texts are in the process's ANSI code page; every map compares case-sensitively.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace LDDM {

// A string-keyed map with 17 buckets visited in a fixed order: the hash of a key
// is h = h * 33 + byte over its bytes (unsigned 32-bit), the bucket is h % 17;
// buckets ascend and, inside one, the entry added last comes first.  Storing
// under a key that exists replaces the value in place.  Copying is not allowed
// (the index points into the buckets).
template <typename V>
class BucketMap {
 public:
  static constexpr unsigned kBuckets = 17;
  static unsigned Bucket(const std::string& key) {
    uint32_t h = 0;
    for (unsigned char c : key) h = h * 33 + c;
    return h % kBuckets;
  }
  void Set(const std::string& key, V value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      it->second->second = std::move(value);
      return;
    }
    auto& b = buckets_[Bucket(key)];
    b.emplace_front(key, std::move(value));
    index_.emplace(key, b.begin());
  }
  const V* Find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->second;
  }
  template <typename F>
  void ForEach(F f) const {
    for (const auto& b : buckets_)
      for (const auto& e : b) f(e.first, e.second);
  }
  size_t size() const { return index_.size(); }
  void clear() {
    for (auto& b : buckets_) b.clear();
    index_.clear();
  }

 private:
  using Bucket_ = std::list<std::pair<std::string, V>>;
 public:
  BucketMap() = default;
  BucketMap(const BucketMap&) = delete;
  BucketMap& operator=(const BucketMap&) = delete;

 private:
  Bucket_ buckets_[kBuckets];
  // Lookups without walking a bucket.
  std::unordered_map<std::string, typename Bucket_::iterator> index_;
};

class Archive;

// A name and its number (-1 until filled).
struct CKey {
  std::string name;
  int32_t number = -1;
};

// Named numbers, as a rule numbers of discovery language strings.
class CResIDs {
 public:
  virtual ~CResIDs() = default;
  virtual void SetID(const std::string& key, int32_t number) { map_.Set(key, number); }
  // -1 when the key is absent.
  virtual int32_t GetID(const std::string& key) const;
  virtual int32_t FillKey(CKey& key) const;
  virtual void BuildKeyArray(std::vector<CKey*>& keys) const;
  virtual void FreeKeyArray(std::vector<CKey*>& keys) const;
  void Serialize(Archive& ar);
  const BucketMap<int32_t>& map() const { return map_; }

 private:
  BucketMap<int32_t> map_;
};

// Named switches.
class CChecks {
 public:
  virtual ~CChecks() = default;
  // Empty when the key is absent.
  std::string GetValue(const std::string& key) const;
  void SetValue(const std::string& key, const std::string& value) { map_.Set(key, value); }
  void Serialize(Archive& ar);
  const BucketMap<std::string>& map() const { return map_; }

 private:
  BucketMap<std::string> map_;
};

class CDiscoveryModule;

// One device product.
class COID {
 public:
  explicit COID(CDiscoveryModule* owner);
  virtual ~COID() = default;
  void Serialize(Archive& ar);
  // SpecificResIDs first, then the owner's GenericResIDs; -1 when neither has it.
  int32_t GetResID(const std::string& key) const;

  std::string ID;  // matches when it occurs in the device's sysObjectID
  int32_t ModelType = 0;
  std::vector<std::string> DriverTypes;
  std::vector<std::string> SupportedDriversResIDs;
  int32_t Reserved = 0;
  uint8_t Enabled = 0, DefChecked = 0, Checked = 0, Found = 0;
  int32_t Priority = 0;  // row in the Devices list
  std::string Key;       // must occur in the device's model text
  CResIDs SpecificResIDs;
  const CResIDs* Generic = nullptr;
  int32_t Family = 0;
  CDiscoveryModule* Owner = nullptr;
};

// The product set, owning its products, with an index by ID and one by Key.
class CProducts {
 public:
  explicit CProducts(CDiscoveryModule* owner) : owner_(owner) {}
  // Enters the product in both indexes (replacing a product of the same ID or
  // Key there) and takes ownership.
  void Add(std::unique_ptr<COID> product);
  void RemoveAll();
  size_t Count() const { return count_; }
  CDiscoveryModule* Owner() const { return owner_; }

  COID* FindByOid(const std::string& sysObjectId);
  COID* FindByOidAndModel(const std::string& sysObjectId, const std::string& model);
  COID* FindByPriority(int32_t priority) const;
  bool HasCheckedProduct() const;
  bool HasFoundProduct() const;
  void RestoreDefaultChecks();
  // Every product of the ID index, in visiting order.
  std::vector<COID*> List() const;

 private:
  std::vector<std::unique_ptr<COID>> owned_;
  BucketMap<COID*> byId_;
  BucketMap<COID*> byKey_;
  size_t count_ = 0;
  CDiscoveryModule* owner_;
};

// The module: the calling tool's configuration.
class CDiscoveryModule {
 public:
  CDiscoveryModule();
  virtual ~CDiscoveryModule();
  CDiscoveryModule(const CDiscoveryModule&) = delete;
  CDiscoveryModule& operator=(const CDiscoveryModule&) = delete;

  // 0 on success, 1 on failure (a message box tells why).
  virtual int LoadXML(const std::string& path);
  // Binary module file: 0 on success, 1 on failure (no message).
  virtual int Load(const std::string& path);
  virtual int Save(const std::string& path);
  // direction 1 loads, 0 stores.
  virtual int SerializeFile(const std::string& path, int direction);
  void Serialize(Archive& ar);

  std::string GetLangDLLPath();
  std::string GetCheck(const std::string& key) const { return Checks.GetValue(key); }
  const std::string& GetKey() const { return Key; }
  CResIDs& GetGenericResIDs() { return GenericResIDs; }
  CChecks& GetChecks() { return Checks; }
  CProducts* GetProducts() { return Products.get(); }

  std::string Key;
  CResIDs GenericResIDs;
  CChecks Checks;
  std::string LangDLLPathCopy;
  std::string m_strLangDLLPath64;
  std::string Reserved;
  std::unique_ptr<CProducts> Products;
};

// The process's one module, created empty on first use.
CDiscoveryModule* GetDiscoveryModule();
void ReleaseDiscoveryModule();

// Pieces of a text split at one separator character.
class StringPieces : public std::vector<std::string> {
 public:
  // Throws std::out_of_range("Index out of Bounds") outside the list.
  const std::string& Get(size_t index) const {
    if (index >= size()) throw std::out_of_range("Index out of Bounds");
    return (*this)[index];
  }
};
// Always ends with the piece after the last separator; "" gives one empty piece.
StringPieces SplitString(const std::string& text, char separator);

}  // namespace LDDM
