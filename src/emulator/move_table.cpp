// The move table AECAV(0:19, 1:24, 1:27) and its reader.
#include "emulator/move_table.h"

#include <cassert>
#include <string>

#include "emulator/model_check.h"
#include "io/io.h"
#include "services/report.h"

namespace zq {

MoveTable gMoveTable{};

namespace {

bool gTableRead = false;

constexpr const char* kFile = "Data-Emulator.txt";

std::string BlockName(int block) { return "block " + std::to_string(block) + " of 648"; }

}  // namespace

std::int32_t AECAV(int m, int a, int L) {
  assert(m >= 0 && m < kMoveColumns && a >= 1 && a <= 24 && L >= 1 && L <= 27);
  return gMoveTable.next[m][L][a];
}

void ReadMoveTable() {
  static MoveTable fresh;  // filled completely before it replaces the table in use
  fresh = MoveTable{};
  bool seen[28][25] = {};
  // Where each block was read, for a block that the checks after the read refuse.
  static io::LinePlace where[28][25];
  int blockOf[28][25] = {};

  const int unit = io::JobUnit(units::kDataUnit);
  io::IoStatus st;
  if (!io::Open(unit, "Data-Emulator.txt", {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st))
    io::Abort(std::string(kFile) + " cannot be opened for reading: " + st.message + io::kDataFileHint);
  if (!io::SkipLines(unit, "(////)", &st)) {
    io::Close(unit);
    io::Abort("Data-Emulator.txt ends within its five header lines");
  }
  // 27 x 24 blocks; the location and attitude read choose the slot, the
  // counters only count.
  for (int block = 1; block <= 27 * 24; ++block) {
    // A '/' or a null value leaves items as they were: start every block from
    // zeros, which the checks below refuse, so that a short block never takes
    // over the previous block's numbers.
    std::int32_t v[22] = {};
    const bool read = io::ReadInts(unit, v, 22, &st);
    const io::LinePlace at = io::LastLineRead(unit);
    auto BadBlock = [&](int b, const std::string& what) { io::DataFault(kFile, BlockName(b), what, &at); };
    if (!read) {
      BadBlock(block, st.eof ? std::string("the file ends before this block is complete")
                             : "unreadable: " + st.message);
    }
    const std::int32_t L = v[0], a = v[1];
    if (L < 1 || L > 27) BadBlock(block, "home location " + std::to_string(L) + " outside 1..27");
    if (a < 1 || a > 24) BadBlock(block, "attitude " + std::to_string(a) + " outside 1..24");
    if (seen[L][a])
      BadBlock(block, "home location " + std::to_string(L) + " with attitude " + std::to_string(a) +
                          " given a second time");
    seen[L][a] = true;
    where[L][a] = at;
    blockOf[L][a] = block;
    for (int m = 0; m < kMoveColumns; ++m) {
      const std::int32_t to = v[2 + m];
      if (to < 1 || to > 24)
        BadBlock(block, "attitude " + std::to_string(to) + " after move code " + std::to_string(m) +
                            " outside 1..24");
      fresh.next[m][L][a] = static_cast<std::int8_t>(to);
    }
  }
  io::Close(unit);
  // 648 distinct (L, a) pairs among 27 x 24 slots: every slot is filled.
  int home = 0, attitude = 0;
  const std::string fault = MoveTableFault(fresh, home, attitude);
  if (!fault.empty()) io::DataFault(kFile, BlockName(blockOf[home][attitude]), fault, &where[home][attitude]);
  gMoveTable = fresh;
  gTableRead = true;
  CheckModelAgreement();
}

bool MoveTableRead() { return gTableRead; }

void ImportMoveTable(std::string_view screen, std::int32_t unit, std::string_view initializing,
                     std::string_view importing) {
  io::Write(Us, screen);
  if (io::Traces(unit)) {
    io::Write(unit, initializing);
    io::Write(unit, importing);
  }
  ReadMoveTable();
}

void ForgetMoveTable() {
  gMoveTable = MoveTable{};
  gTableRead = false;
}

}  // namespace zq
