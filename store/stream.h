// A file stream with the states the store relies on: closed or open on one file,
// good or failed.  Every read and write names its file position.
#pragma once
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <string>

namespace lst::store {

enum class IoResult { Ok, End, Error };  // End: the file ended before the bytes asked for

class StoreStream {
 public:
  enum class Access { ReadOnly, ReadWrite, Create };  // Create: read-write, truncated

  StoreStream() = default;
  ~StoreStream();
  StoreStream(const StoreStream&) = delete;
  StoreStream& operator=(const StoreStream&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  bool Good() const { return !failed_; }
  void MarkFailed() { failed_ = true; }
  void ClearState() { failed_ = false; }

  // Opens the file, shared with every other opener.  Good on success; on failure
  // the stream is closed and failed.
  bool OpenFile(const std::string& path, Access access);
  // Closes the file; false (and failed) when none was open.
  bool CloseFile();

  // Reads n bytes at pos; a read that runs past the end fails the stream.
  IoResult ReadAt(int64_t pos, void* buf, size_t n);
  // Reads up to n bytes at pos; the count read, or -1 on an error.
  int64_t ReadSome(int64_t pos, void* buf, size_t n);
  bool WriteAt(int64_t pos, const void* buf, size_t n);
  // Size of the open file, -1 when it cannot be told.
  int64_t Size() const;
  // Moves on at every open, close and write: what was read before a change of
  // generation may be stale.
  uint64_t Generation() const { return generation_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  uint64_t generation_ = 1;
};

// Reads records of type T one after the other from a start position.  Blocks
// start small and double up to maxBlock records, so that a scan that stops soon
// reads little and a long scan costs few system calls.  For one export call.
template <typename T>
class RecordScanner {
 public:
  RecordScanner(StoreStream& stream, int64_t start, size_t maxBlock = 256)
      : stream_(stream), maxBlock_(maxBlock == 0 ? 1 : maxBlock),
        blockRecords_(std::min<size_t>(4, maxBlock_)), blockPos_(start), next_(start) {}

  // The next whole record, or null at the end of the file or on an error (see
  // Failed()).  The pointer stays valid until the next call.
  const T* Next() {
    if (failed_) return nullptr;
    if (next_ < blockPos_ || next_ + kSize > blockPos_ + int64_t(blockLen_)) {
      if (!Refill()) return nullptr;
    }
    last_ = next_;
    next_ += kSize;
    return &block_[size_t(last_ - blockPos_) / sizeof(T)];
  }
  // Jumps forward to pos, a record boundary after the current position.
  void SkipTo(int64_t pos) {
    if (pos > next_) next_ = pos;
  }
  // Position of the record that Next() returned last.
  int64_t LastPosition() const { return last_; }
  bool Failed() const { return failed_; }

 private:
  static constexpr int64_t kSize = int64_t(sizeof(T));

  bool Refill() {
    size_t want = blockRecords_;
    blockRecords_ = std::min(blockRecords_ * 2, maxBlock_);
    if (want > capacity_) {
      block_.reset(new T[want]);  // left uninitialised: the read fills it
      capacity_ = want;
    }
    int64_t got = stream_.ReadSome(next_, block_.get(), want * sizeof(T));
    if (got < 0) {
      failed_ = true;
      stream_.MarkFailed();
      return false;
    }
    blockPos_ = next_;
    blockLen_ = size_t(got);
    if (blockLen_ < sizeof(T)) {
      stream_.MarkFailed();  // the read ran past the end of the file
      return false;
    }
    return true;
  }

  StoreStream& stream_;
  size_t maxBlock_;
  size_t blockRecords_;
  std::unique_ptr<T[]> block_;
  size_t capacity_ = 0;
  int64_t blockPos_;  // file position of block_[0]
  size_t blockLen_ = 0;
  int64_t next_;  // position of the next record
  int64_t last_ = -1;
  bool failed_ = false;
};
}  // namespace lst::store
