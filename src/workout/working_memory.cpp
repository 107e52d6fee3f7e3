#include "workout/working_memory.h"

#include <algorithm>

#include "emulator/sr_record.h"
#include "workout/direct_io.h"
#include "workout/expand.h"
#include "workout/export_common.h"
#include "workout/search_state.h"
#include "workout/state_list.h"

namespace zq {

namespace {

// The index blocks below which fewer threads gather lines.
constexpr std::int64_t kIndexBlockBeforeFewerGatherers = std::int64_t{1} << 18;
// What a list of candidates, a member's small vectors or a line buffer
// cost whatever they hold.
constexpr std::int64_t kListOverhead = 64;
constexpr std::int64_t kMemberOverhead = 256;

}  // namespace

std::int64_t LevelLoopWorkingBytes(const LoopWorking& w, unsigned threads, int Ctot, std::int64_t R) {
  const auto block = static_cast<std::int64_t>(kDirectBlock);
  // The one-thread loop's block of parents and block of new records, which
  // stay beside the team for the levels it gives back.
  const std::int64_t oneThread = 2 * w.recordBlock * kSrBytes;
  if (threads <= 1 || !w.team) return oneThread;
  const std::int64_t M = threads;
  const std::int64_t C = std::clamp(Ctot, 1, kMaxChildren);
  // A batch's records: at most one per parent and move, never more than the
  // index space holds, and never more than a buffer's room.
  const std::int64_t children =
      std::min({w.batch * C, w.batch * kRecordsPerParentMost, std::max<std::int64_t>(R, 1)});
  const std::int64_t part = (w.batch + M - 1) / M;
  const std::int64_t slots = w.batch * C * 4;
  // Each member's candidates (8 bytes each) in its lists of buckets, whose
  // room is given back once it passes a part's worth: at most three times
  // what one part can hold.
  const std::int64_t lists = M * std::min<std::int64_t>(8 * M, std::max<std::int64_t>(1, 65536 / M)) * kListOverhead +
                             3 * M * part * C * 8;
  const std::int64_t records = w.inFlight * (children * kSrBytes + 2 * block);
  const std::int64_t parents = w.batch * kSrBytes + 3 * M * block;
  const std::int64_t writer = 2 * block;
  return oneThread + slots + lists + records + parents + writer + M * kMemberOverhead;
}

LoopWorking LevelLoopWorkingWithin(std::int64_t allowance, unsigned threads, int Ctot, std::int64_t R) {
  LoopWorking w = kLoopWorkingMost;
  if (threads > 1) {
    while (LevelLoopWorkingBytes(w, threads, Ctot, R) > allowance) {
      if (w.batch > kTeamBatchLeast) {
        w.batch /= 2;
      } else if (w.inFlight > 1) {
        --w.inFlight;
      } else {
        break;
      }
    }
    if (LevelLoopWorkingBytes(w, threads, Ctot, R) <= allowance) return w;
  }
  // One thread, its blocks as large as the allowance lets them be.
  w = {false, 0, 0, kLoopWorkingMost.recordBlock};
  while (w.recordBlock > kLoopWorkingLeast.recordBlock && LevelLoopWorkingBytes(w, 1, Ctot, R) > allowance) {
    w.recordBlock /= 2;
  }
  return w;
}

std::int64_t ListLineBytes(int moves) {
  // i11, a12, i11 and i2 with their blanks, two characters a move, a new
  // line each 22 moves and the line's end.
  const std::int64_t m = std::clamp(moves, 0, kMaxMoves);
  return std::min<std::int64_t>(static_cast<std::int64_t>(result_export::kLineMost), 48 + 2 * m);
}

std::int64_t ExportWorkingBytes(const ExportWorking& w, unsigned threads, const ExportShape& zone) {
  const auto block = static_cast<std::int64_t>(kDirectBlock);
  const std::int64_t M = std::max(threads, 1u);
  const std::int64_t n = std::min(w.indexBlock, std::max<std::int64_t>(zone.R, 1));
  // A block of the record table and of the distances, twice.
  const std::int64_t pass = 2 * n * (result_export::kRrBytes + 1) + 4 * block;
  // The lines of two blocks: one made while the other is written.
  const std::int64_t lines = 2 * std::min(n, std::max<std::int64_t>(zone.listed, 0)) * ListLineBytes(zone.moves) +
                             2 * M * kListOverhead;
  const auto piece = static_cast<std::int64_t>(result_export::kPieceIndices * result_export::kLineMost);
  std::int64_t gather = 0;
  if (zone.gathering) {
    const std::int64_t g = std::max<std::int64_t>(w.gatherBlock, 1);
    gather = std::max<std::int64_t>(w.gatherers, 1) * g * kSrBytes + std::max<std::int64_t>(zone.found, 0) / g + 1 +
             (M + 1) * 8;
  }
  return pass + lines + piece + gather + M * kMemberOverhead;
}

ExportWorking ExportWorkingWithin(std::int64_t allowance, unsigned threads, const ExportShape& zone) {
  ExportWorking w{kIndexBlockMost, std::max(threads, 1u), kGatherBlockMost};
  while (ExportWorkingBytes(w, threads, zone) > allowance) {
    if (w.indexBlock > kIndexBlockBeforeFewerGatherers) {
      w.indexBlock /= 2;
    } else if (zone.gathering && w.gatherers > 1) {
      w.gatherers /= 2;
    } else if (w.indexBlock > kIndexBlockLeast) {
      w.indexBlock /= 2;
    } else if (zone.gathering && w.gatherBlock > kGatherBlockLeast) {
      w.gatherBlock /= 2;
    } else {
      break;  // the floor
    }
  }
  return w;
}

std::int64_t LevelLoopFloorBytes(unsigned threads, int Ctot, std::int64_t R) {
  return LevelLoopWorkingBytes(kLoopWorkingLeast, threads, Ctot, R);
}

std::int64_t ExportFloorBytes(unsigned threads, std::int64_t R) {
  const ExportShape most{R, R, std::min<std::int64_t>(R, result_export::kMaxListed), kMaxMoves, true};
  return ExportWorkingBytes({kIndexBlockLeast, 1, kGatherBlockLeast}, threads, most);
}

}  // namespace zq
