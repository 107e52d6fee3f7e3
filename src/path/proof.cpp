// The proof of a line: what the search believed of its tables, checked
// against the cells themselves, with the emulator's own moves.
//
// The search moves states with the move algebra's tables and takes its
// bounds from the zones' tables; a table that lies (damaged, or another
// search's) can end a stage early, bound it wrongly or lead it astray. So the
// line is played again on the start state with the move table the scramble
// job uses, and every state it passes is held against the zones: a zone's
// Discord is 0 exactly at its solved cells, never -1 on the line (the search
// entered only states every zone gave a distance), and changes by at most
// one a move (the stage's moves are the zone's own, and undone by its own).
#include <string>
#include <vector>

#include "emulator/emulator.h"
#include "path/path_finder.h"
#include "symbols/moves.h"
#include "symbols/symbols.h"

namespace zq::path {

namespace {

std::string Str(long long v) { return std::to_string(v); }

std::string Letter(int a) { return std::string("'") + ASYMBOL(a) + "'"; }

std::string TableOf(const Zone& z) {
  return "zone " + Str(z.number) + "'s table " + std::string(Trim(z.record.cRrtoDisBinary));
}

std::string CellAt(const State& s, int L) {
  return "the cell of home location " + Str(L) + " is at " + Letter(s[static_cast<std::size_t>(L - 1)]);
}

// The state after move code m added at its scrambled end, as the scramble job
// adds it; a missing cell (0) stays missing.
void Move(State& s, int m) {
  for (int L = 1; L <= kCells; ++L) {
    std::uint8_t& a = s[static_cast<std::size_t>(L - 1)];
    if (a >= 1 && a <= 24) a = static_cast<std::uint8_t>(AECAV(m, a, L));
  }
}

bool Undoes(const Zone& z, int m) {
  for (int own : z.moves)
    if (own == NCINV(m)) return true;
  return false;
}

// Checks the state after move `step` (0: the stage's start) of stage k
// against the stage's bounding zones, whose Discords before it are in
// `before` (updated).
std::string Step(const Stage& s, std::size_t k, int step, int move, const State& state, std::vector<int>& before) {
  for (std::size_t b = 0; b < s.bounds.size(); ++b) {
    const Zone& z = *s.bounds[b];
    const int d = z.Discord(state);
    const std::string where = step == 0 ? "at the start of stage " + Str(static_cast<long long>(k) + 1)
                                        : "after move " + Str(step) + " of stage " + Str(static_cast<long long>(k) + 1);
    if (std::string why = Disagreement(z, state); !why.empty()) return why + " (" + where + ")";
    if (d < 0)
      return TableOf(z) + " reads -1 " + where +
             ", a state the search entered only with a distance: the table does not hold the zone's distances";
    if (step > 0 && (d > before[b] + 1 || (Undoes(z, move) && d < before[b] - 1)))
      return TableOf(z) + " reads " + Str(before[b]) + " and then " + Str(d) + " " + where +
             ", where one move changes the zone's distance by at most one: the table does not hold the zone's distances";
    before[b] = d;
  }
  return "";
}

}  // namespace

std::string Disagreement(const Zone& z, const State& s) {
  const int d = z.Discord(s);
  const int off = z.Unsolved(s);
  if (d == 0 && off != 0)
    return TableOf(z) + " reads 0 for a state in which " + CellAt(s, off) +
           ", not at home: the table does not hold the zone's distances";
  if (d != 0 && off == 0 && !z.refused)
    return TableOf(z) + " reads " + Str(d) +
           " for the zone's solved cells, where its search began at 0: the table does not hold the zone's distances";
  return "";
}

std::string CellNoZoneHolds(const Problem& p) {
  std::uint32_t held = 0;
  for (const auto& z : p.zones) {
    held |= z->solvedCells;
    for (int L : z->indexer.Homes()) held |= Bit(L);
  }
  for (int L = 1; L <= kCells; ++L) {
    const int a = p.start[static_cast<std::size_t>(L - 1)];
    if (a == 0 || (held & Bit(L))) continue;
    const std::string cell = "no zone holds the cell of home location " + Str(L);
    const std::string need = ": the zones of Ein%Z must hold every cell that is to be solved";
    if (a != 1) return cell + ", which is at " + Letter(a) + ", not at home" + need;
    for (std::size_t k = 0; k < p.stages.size(); ++k)
      for (int m : p.stages[k].moves)
        if (p.next[m][L - 1][1] != 1)
          return cell + ", which move " + Str(m) + " of stage " + Str(static_cast<long long>(k) + 1) +
                 " takes from home" + need;
  }
  return "";
}

namespace {

// The proof of `path` from `start`, by the stages of r.
std::string StagesFault(const Problem& p, const State& start, const std::vector<int>& path, const Result& r) {
  State state = start;
  std::size_t at = 0;  // the next move of the line
  for (std::size_t k = 0; k < r.stages.size() && k < p.stages.size(); ++k) {
    const int length = r.stages[k].length;
    if (length < 0) break;  // not finished: the moves of the finished stages only
    const Stage& s = p.stages[k];
    if (at + static_cast<std::size_t>(length) > path.size())
      return "the line holds " + Str(static_cast<long long>(path.size())) + " moves, fewer than its stages";
    std::vector<int> before(s.bounds.size());
    if (std::string why = Step(s, k, 0, 0, state, before); !why.empty()) return why;
    for (int step = 1; step <= length; ++step) {
      const int m = path[at++];
      bool ours = false;
      for (int own : s.moves) ours |= own == m;
      if (!ours)
        return "move " + Str(step) + " of stage " + Str(static_cast<long long>(k) + 1) + " (code " + Str(m) +
               ") is not one of the stage's moves";
      Move(state, m);
      if (std::string why = Step(s, k, step, m, state, before); !why.empty()) return why;
    }
    auto solved = [&](const Zone* z) -> std::string {
      const int off = z->Unsolved(state);
      if (off == 0) return "";
      return "after stage " + Str(static_cast<long long>(k) + 1) + ", zone " + Str(z->number) + " is not solved (" +
             CellAt(state, off) + "): " + TableOf(*z) + " led the search there";
    };
    for (const Zone* z : s.own)
      if (std::string why = solved(z); !why.empty()) return why;
    for (const Zone* z : s.keep)
      if (std::string why = solved(z); !why.empty()) return why;
  }
  if (r.outcome == Outcome::kSolved) {
    if (at != path.size()) return "the line holds more moves than its stages";
    for (int L = 1; L <= kCells; ++L) {
      const int a = state[static_cast<std::size_t>(L - 1)];
      if (a != 0 && a != 1)
        return "the line leaves the cell of home location " + Str(L) + " at " + Letter(a) + ", not at home";
    }
  }
  return "";
}

}  // namespace

std::string ProofFault(const Problem& p, const Result& r) {
  if (r.outcome == Outcome::kRefused) return "";
  if (r.frame == 0) return StagesFault(p, p.start, r.path, r);
  // A line found in a turned frame: proved there, stage by stage, on the
  // state as the frame sees it; and the line as printed, on the state itself,
  // must bring every cell home.
  if (r.frame >= p.frames.size()) return "the line was found in a frame the problem does not have";
  const Frame& f = p.frames[r.frame];
  int into[19] = {};  // a move as the frame sees it
  for (int m = 1; m <= 18; ++m)
    if (f.back[m] >= 1 && f.back[m] <= 18) into[f.back[m]] = m;
  std::vector<int> seen;
  for (int m : r.path) {
    if (m < 1 || m > 18 || into[m] == 0) return "move code " + Str(m) + " is not one of the 18 moves";
    seen.push_back(into[m]);
  }
  if (std::string why = StagesFault(p, f.Relabel(p.start), seen, r); !why.empty())
    return why + " (in the cube turned by attitude " + Str(f.rotation) + ")";
  State state = p.start;
  for (int m : r.path) Move(state, m);
  for (int L = 1; L <= kCells; ++L) {
    const int a = state[static_cast<std::size_t>(L - 1)];
    if (a != 0 && a != 1)
      return "the line, turned back from the cube turned by attitude " + Str(f.rotation) +
             ", leaves the cell of home location " + Str(L) + " at " + Letter(a) + ", not at home";
  }
  return "";
}

}  // namespace zq::path
