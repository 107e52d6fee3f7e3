/*
 * Cross-checks the move table and the location table, which describe the same puzzle in two ways.
 * Each table is first tested by itself: moves must be one to one, and cells must start at home and
 * stay among corners or among edges. The agreement test then derives from both where each move
 * sends each location, and demands one answer for all cells. The fault functions return an empty
 * string when they find nothing; otherwise they return the first fault, with the home location
 * (and attitude) in the reference arguments, which mean nothing on success.
 */
#include "emulator/model_check.h"

#include <string>

#include "emulator/indexer_data.h"
#include "io/io.h"

namespace zq {

namespace {

// One switch for both the check made during the read and the later comparison of the tables.
bool gCellRecordChecks = true;

std::string Str(long long v) { return std::to_string(v); }
bool IsCorner(int L) { return L >= 1 && L <= 8; }

}  // namespace

// Values must already lie in 1..24, since each one subscripts `from`. With 24 attitudes going to
// 24 values, no repeat means that the move is a permutation and can be undone.
std::string MoveTableFault(const MoveTable& t, int& home, int& attitude) {
  for (int m = 0; m < kMoveColumns; ++m) {
    for (int L = 1; L <= 20; ++L) {
      int from[25] = {};  // from[b]: the attitude that becomes b
      for (int a = 1; a <= 24; ++a) {
        const int b = t.next[m][L][a];
        home = L;
        attitude = a;
        if (m == 0 && b != a)
          return "move code 0 (no move) turns attitude " + Str(a) + " into " + Str(b);
        if (from[b] != 0)
          return "move code " + Str(m) + " is not one to one at home location " + Str(L) + ": attitudes " +
                 Str(from[b]) + " and " + Str(a) + " both become " + Str(b);
        from[b] = a;
      }
    }
  }
  return {};
}

std::string CellRecordFault(const Arr<CellRecord, 1, 20>& cells, int& home) {
  for (int L = 1; L <= 20; ++L) {
    home = L;
    const CellRecord& c = cells[L];
    if (c.nAloc[1] != L) return "home location " + Str(L) + " under attitude 1 is at location " + Str(c.nAloc[1]) + ", not at home";
    for (int a = 1; a <= 24; ++a) {
      // Locations 1..8 are corners and 9..20 edges, so home 3 with location 12 under some attitude
      // is a fault.
      if (IsCorner(c.nAloc[a]) != IsCorner(L))
        return "home location " + Str(L) + " (" + (IsCorner(L) ? "a corner" : "an edge") + ") under attitude " + Str(a) +
               " is at location " + Str(c.nAloc[a]) + " (" + (IsCorner(c.nAloc[a]) ? "a corner" : "an edge") + ")";
    }
  }
  return {};
}

std::string AgreementFault(const MoveTable& t, const Arr<CellRecord, 1, 20>& cells, int& home, int& attitude) {
  // Column 0 is left out: MoveTableFault already requires it to change nothing.
  for (int m = 1; m < kMoveColumns; ++m) {
    // to[X]: where column m takes location X, learnt from the first cell met
    // there; by[X]: that cell's (home, attitude).
    int to[21] = {}, byHome[21] = {}, byAtt[21] = {};
    for (int L = 1; L <= 20; ++L) {
      for (int a = 1; a <= 24; ++a) {
        home = L;
        attitude = a;
        const int b = t.next[m][L][a];
        const int X = cells[L].nAloc[a];
        const int Y = cells[L].nAloc[b];
        // Equal attitudes give equal locations by themselves, so what this catches is a cell that
        // changes attitude yet stays where it is.
        if ((X == Y) != (a == b))
          return "move code " + Str(m) + " turns home location " + Str(L) + " from attitude " + Str(a) + " to " + Str(b) +
                 ", which the location table puts at locations " + Str(X) + " and " + Str(Y);
        if (to[X] == 0) {
          to[X] = Y;
          byHome[X] = L;
          byAtt[X] = a;
        } else if (to[X] != Y) {
          return "move code " + Str(m) + " takes location " + Str(X) + " to " + Str(Y) + " for home location " + Str(L) +
                 " at attitude " + Str(a) + ", but to " + Str(to[X]) + " for home location " + Str(byHome[X]) +
                 " at attitude " + Str(byAtt[X]);
        }
      }
    }
    int onto[21] = {};
    for (int X = 1; X <= 20; ++X) {
      if (to[X] == 0) continue;
      // If locations 3 and 5 both go to 7, onto[7] is 3 when X reaches 5, and the message names 3
      // and 5.
      if (onto[to[X]] != 0) {
        home = byHome[X];
        attitude = byAtt[X];
        return "move code " + Str(m) + " takes both locations " + Str(onto[to[X]]) + " and " + Str(X) + " to " + Str(to[X]);
      }
      onto[to[X]] = X;
    }
  }
  return {};
}

void SetCellRecordChecks(bool on) { gCellRecordChecks = on; }
bool CellRecordChecks() { return gCellRecordChecks; }

void CheckModelAgreement() {
  // Does nothing until both tables are in memory, so it can be called after either read.
  if (!gCellRecordChecks || !MoveTableRead() || !IndexerTableRead()) return;
  // attitude stays 0 unless AgreementFault runs, which is how the message knows whether the move
  // table was involved.
  int home = 0, attitude = 0;
  std::string fault = CellRecordFault(AlV, home);
  if (fault.empty()) fault = AgreementFault(gMoveTable, AlV, home, attitude);
  if (fault.empty()) return;
  const std::string where = "section 3, the block of home location " + Str(home);
  io::DataFault("Data-Indexer.txt", where, fault + (attitude > 0 ? " (against Data-Emulator.txt)" : ""),
                &LocationBlockLine(home));
}

}  // namespace zq
