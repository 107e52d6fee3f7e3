// The byte store behind a direct-access unit, with its block cache.
//
// The search appends 88-byte records while reading earlier ones back, and the
// export lays 8-byte records at scattered places and then reads them in
// order: per-record calls must cost a memcpy, not a system call. The file is
// seen through fixed 32 KiB blocks kept in a small set-associative cache
// (16 sets of 4 blocks, 2 MiB at most, each block allocated at its first
// use). A block holds the current content of its part of the file, pending
// writes included, so a read after a write is served from the block; a dirty
// block goes back to the file when it is evicted, at Flush and at Close.
//
//      file:  | block 0 | block 1 | block 2 | ...        block n -> set n % 16
//      set:   [ way 0 | way 1 | way 2 | way 3 ]          least recently used out
//
// Transfers of 256 KiB or more bypass the blocks (one pread or pwrite), with
// the cached blocks they overlap kept in step.
//
// Bytes past the last one written read as zero: a record write past the end
// extends the file to the end of that record (the operating system fills the
// hole with zeros), so record n exists once any record >= n was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zq::io {

class RecordFile {
 public:
  static constexpr std::int64_t kBlock = 32 * 1024;
  static constexpr int kSets = 16;
  static constexpr int kWays = 4;
  static constexpr std::size_t kBypass = 256 * 1024;

  // `fd` open for reading and writing (or for reading only, `writable` false;
  // or for writing only, `readable` false: then every write goes straight to
  // the file, since a block cannot be loaded).
  RecordFile(int fd, std::int64_t recl, std::int64_t file_size, bool regular, bool readable);

  std::int64_t recl() const { return recl_; }
  // The file's length in bytes, pending writes included.
  std::int64_t size() const { return logical_; }

  // Lays len bytes at `off` and makes the file at least `extend_to` long.
  // False with `err` set on an operating-system failure.
  bool Write(std::int64_t off, const std::uint8_t* src, std::size_t len, std::int64_t extend_to,
             std::string& err);
  // Fills dst from `off`; the caller has checked that the range lies in size().
  bool Read(std::int64_t off, std::uint8_t* dst, std::size_t len, std::string& err);
  // Everything pending reaches the file.
  bool Flush(std::string& err);

 private:
  struct Block {
    std::int64_t no = -1;                 // block number, -1: empty way
    std::unique_ptr<std::uint8_t[]> mem;
    std::int32_t dirty_lo = 0;            // pending bytes [dirty_lo, dirty_hi)
    std::int32_t dirty_hi = 0;
    std::uint64_t used = 0;               // for least-recently-used eviction
  };

  Block* Get(std::int64_t no, bool load, std::string& err);
  bool FlushBlock(Block& b, std::string& err);
  bool Extend(std::string& err);
  bool WriteDirect(std::int64_t off, const std::uint8_t* src, std::size_t len, std::string& err);
  bool ReadDirect(std::int64_t off, std::uint8_t* dst, std::size_t len, std::string& err);

  int fd_;
  std::int64_t recl_;
  std::int64_t os_size_;   // what the operating system holds
  std::int64_t logical_;   // what the program has written, pending or not
  bool regular_;
  bool readable_;
  std::uint64_t tick_ = 0;
  Block blocks_[kSets * kWays];
};

}  // namespace zq::io
