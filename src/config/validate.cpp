#include "config/validate.h"

#include <string>

#include "symbols/moves.h"

namespace zq {

namespace {

std::string Fault(const std::string& field, long long value, long long lo, long long hi) {
  return "Configuration refused: " + field + " = " + std::to_string(value) + " is outside " + std::to_string(lo) +
         ".." + std::to_string(hi) + ".";
}

// Checks one value; keeps the first fault found.
struct Checker {
  std::string fault;
  void Range(const std::string& field, long long value, long long lo, long long hi) {
    if (fault.empty() && (value < lo || value > hi)) fault = Fault(field, value, lo, hi);
  }
  template <typename A>
  void MinusSidesOnly(const A& moves, long long count) {
    for (int i = A::lo; i <= count && i <= A::hi && fault.empty(); ++i) {
      const long long m = moves[i];
      if (m >= 1 && m <= kTurns && OnPlusSide(static_cast<int>(m)))
        fault = "Configuration refused: Ein%C(" + std::to_string(i) + ") = " + std::to_string(m) +
                " is a \"+\" side move; the 2x2x2 takes the \"-\" side moves 1, 2, 5, 6, 9, 10, 13, 15 and 17 only.";
    }
  }
  template <typename A>
  void Entries(const std::string& name, const A& a, long long count, long long lo, long long hi) {
    for (int i = A::lo; i <= count && i <= A::hi; ++i) Range(name + "(" + std::to_string(i) + ")", a[i], lo, hi);
  }
  // Each cell has a home of its own: two entries naming one home would be
  // two cells in one place, a state no move reaches (the search's index of
  // the solved state would not even exist).
  template <typename A>
  void Distinct(const std::string& name, const A& a, long long count) {
    for (int i = A::lo + 1; i <= count && i <= A::hi && fault.empty(); ++i)
      for (int k = A::lo; k < i && fault.empty(); ++k)
        if (a[i] == a[k])
          fault = "Configuration refused: " + name + "(" + std::to_string(i) + ") = " + std::to_string(a[i]) +
                  " repeats " + name + "(" + std::to_string(k) + ").";
  }
};

}  // namespace

std::string ConfigurationFault(const EinRecord& e, int job) {
  Checker c;
  switch (job) {
    case 5: {  // the search: the indexer takes corner and edge homes only
      c.Range("Ein%Vtot", e.Vtot, 1, 20);
      c.Entries("Ein%V", e.V, e.Vtot, 1, 20);
      // The move list holds at most the puzzle's moves.
      c.Range("Ein%Ctot", e.Ctot, 0, TurnsOf(e.RubSize));
      // Every entry a turn: 0 (no move) and 19 would make a table of fewer
      // moves, or of the same state twice, under the list's name.
      c.Entries("Ein%C", e.C, e.Ctot, 1, kTurns);
      // The 2x2x2 keeps corner 8 still: a "+" side move would move it, and
      // the indexer numbers the other seven corners only.
      if (e.RubSize == 2) c.MinusSidesOnly(e.C, e.Ctot);
      c.Range("Ein%nZ", e.nZ, 0, 9);
      c.Range("Ein%RubSize", e.RubSize, 2, 3);
      c.Distinct("Ein%V", e.V, e.Vtot);
      break;
    }
    case 1: {  // the scramble
      c.Range("Ein%Vtot", e.Vtot, 0, 20);
      c.Entries("Ein%V", e.V, e.Vtot, 1, 27);
      c.Range("Ein%Mtotvis", e.Mtotvis, 0, 1022);
      c.Entries("Ein%MCvis", e.MCvis, e.Mtotvis, 0, 19);
      c.Range("Ein%RubSize", e.RubSize, 2, 3);
      c.Distinct("Ein%V", e.V, e.Vtot);
      break;
    }
    case 4: {  // the solver: cells are numbered by home location
      c.Range("Ein%Vtot", e.Vtot, 1, 20);
      c.Entries("Ein%VA", e.VA, e.Vtot, 0, 24);
      c.Range("Ein%Mtotvis", e.Mtotvis, 0, 1022);
      c.Range("Ein%Ztot", e.Ztot, 0, 9);
      c.Entries("Ein%Z", e.Z, e.Ztot, 1, 9);
      // The zones are numbered for one puzzle size: the run's.
      c.Range("Ein%RubSize", e.RubSize, 2, 3);
      // The 2x2x2's corner 8 is its reference: no move of the puzzle turns
      // it, so a state with it elsewhere is one no answer can solve.
      if (c.fault.empty() && e.RubSize == 2 && e.Vtot >= 8 && e.VA[8] != 1)
        c.fault = "Configuration refused: Ein%VA(8) = " + std::to_string(e.VA[8]) +
                  ": on the 2x2x2 cell 8 is the reference corner and stays at home (attitude 1).";
      break;
    }
    default:
      break;
  }
  return c.fault;
}

}  // namespace zq
