// The framework archive encoding of the module file: little-endian numbers,
// length-prefixed texts and counts.  Reading past the end, or a length or count
// larger than the bytes left, throws ArchiveError before anything is allocated.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace LDDM {

struct ArchiveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Archive {
 public:
  // Loading over the given bytes.
  explicit Archive(std::string bytes) : in_(std::move(bytes)), loading_(true) {}
  // Storing.
  Archive() : loading_(false) {}
  bool IsLoading() const { return loading_; }
  const std::string& Stored() const { return out_; }

  // Both directions: reads into the value when loading, writes it otherwise.
  void Text(std::string& text);
  void Int(int32_t& value);
  void Flag(uint8_t& value);
  // Counts of maps and lists.  minEntryBytes: the least a stored entry takes.
  uint64_t ReadCount(unsigned minEntryBytes);
  void WriteCount(uint64_t count);
  // Bytes not read yet.
  uint64_t Left() const { return in_.size() - pos_; }

 private:
  const char* Take(uint64_t n);
  uint64_t ReadUInt(unsigned bytes);
  void WriteUInt(uint64_t value, unsigned bytes);
  uint64_t ReadLength();

  std::string in_;
  size_t pos_ = 0;
  std::string out_;
  bool loading_;
};

}  // namespace LDDM
