// What the rooms of the export share: the sizes of its records and blocks,
// its bars and clock lines, the view of a search record's bytes, and the
// buffers of its passes over the index space. For the export's own files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ein.h"
#include "emulator/sr_record.h"
#include "io/io.h"
#include "services/report.h"
#include "workout/direct_io.h"
#include "workout/working_memory.h"

namespace zq {

struct SearchRecord;

namespace result_export {

using units::kDisUnit;
using units::kOutUnit;
using units::kRrUnit;
using units::kSrUnit;
using units::ReportIsFile;

inline constexpr int kRrBytes = 8;                   // a record of "-RrtoSr.bim"
inline constexpr std::int64_t kBarEvery = 5000;      // steps between two marks of a bar
inline constexpr std::int64_t kMaxListed = 4'000'000;  // lines of the state list
inline constexpr std::int64_t kBlock = 65536;        // records moved per call on the record-by-record path

// The most lines the state list shows (kMaxListed unless a test lowered it).
std::int64_t ListLimit();

void Clock(std::int32_t nClock, std::int32_t unit);
void Clocks10And0(std::int32_t unit);
inline int Unit(int n) { return io::JobUnit(n); }
inline std::string Name(const Text<60>& field) { return std::string(Trim(field)); }
inline io::OpenSpec Direct(io::Status status, io::Action action, std::int64_t recl) {
  return {status, io::Access::Direct, action, recl};
}

// The visited log's words for an index space of R states.
std::int64_t LogBytes(std::int64_t R);

// The bar of a pass over `total` steps: drawn at the steps whose remainder
// by 5000 is 1, in order, however the work itself is cut into blocks.
struct PassBar {
  std::int64_t total;
  std::int64_t next = 1;
  void UpTo(std::int64_t step);
};

// The few fields the passes need, read straight from a record's bytes.
struct RecordView {
  const std::uint8_t* p;
  std::int64_t nS8() const { return io::GetLESigned(p + sr_bytes::kNS8, 8); }
  std::int64_t H8() const { return io::GetLESigned(p + sr_bytes::kH8, 8); }
  int Mused() const { return static_cast<std::int8_t>(p[sr_bytes::kMused]); }
  int MC(int j) const { return static_cast<std::int8_t>(p[sr_bytes::kMC + j]); }
  const char* cVAsymb() const { return reinterpret_cast<const char*>(p + sr_bytes::kLetters + 1); }
};
inline RecordView At(const std::uint8_t* records, std::int64_t j) { return RecordView{records + j * kSrBytes}; }

// A block of `bytes` for the record-by-record passes: the least the export
// can work with, so that without it the run ends.
std::vector<std::uint8_t> RecordBlock(std::size_t bytes);

// Said when the export takes the record-by-record way for want of memory.
void SayRecordByRecord(std::uint64_t bytes, std::string_view purpose);

// The buffers of the in-memory passes, taken before the first of them: a
// block of the record table and of the distances, each twice (one made
// while the other is written). Each block is made in parallel parts and
// written while the next one is made; `working` says how many indices a
// block has, and how the state list's lines are gathered.
struct PassBuffers {
  ExportWorking working{kIndexBlockMost, 1, kGatherBlockMost};
  AlignedBytes records[2];
  AlignedBytes distances[2];
  bool Take(std::int64_t indexSpace);
};

}  // namespace result_export
}  // namespace zq
