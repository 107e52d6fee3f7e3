// Reading a solver's working folder: its configuration, the data files and
// the zones, checked as the solver checks them.
#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "concat/all_moves.h"
#include "concat/concatenate.h"
#include "config/config.h"
#include "config/ein.h"
#include "config/read_folder.h"
#include "config/validate.h"
#include "emulator/emulator.h"
#include "emulator/indexer_data.h"
#include "emulator/reachable.h"
#include "io/io.h"
#include "path/problem.h"
#include "services/report.h"
#include "solve/zone_check.h"

namespace zq::path {

namespace {

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The faults of the namelist file named by "ZQ3.ini" (the solver's default
// when there is none) as zq-path words them.
const FolderConfigurationWords kFolderWords = {
    [](const std::string& namelist, bool ini) {
      return "no configuration file " + Quoted(namelist) + (ini ? " (named by ZQ3.ini)" : "");
    },
    [](const std::string& namelist, const std::string& message) {
      return Quoted(namelist) + " cannot be opened: " + message;
    },
    [](const std::string& namelist, const std::string& fault) {
      return Quoted(namelist) + ": the group NnNml cannot be read: " + fault;
    },
};

bool ReadZoneRecord(const std::string& name, EinRecord& zone, std::uint8_t (&bytes)[kEinBytes], std::string& why) {
  const int unit = io::JobUnit(units::kDataUnit);
  io::IoStatus st;
  const bool ok = io::Open(unit, name, {io::Status::Old, io::Access::Direct, io::Action::Read, kEinBytes}, &st) &&
                  io::ReadRecord(unit, 1, bytes, &st);
  io::Close(unit);
  if (!ok) {
    why = "its record file " + Quoted(name) + " cannot be read: " + st.message;
    return false;
  }
  UnpackEin(bytes, zone);
  return true;
}

// The masks as the solver applies them to the run's cells 1..vtot.
void TakeMasks(Zone& z, std::int32_t vtot) {
  for (int i = 1; i <= vtot && i <= kCells; ++i) {
    const std::int32_t need = z.record.ZMaskNeed[i], solved = z.record.ZMaskfora[i];
    if (need < 0 || solved < 0) z.refused = true;
    if (need > 0) z.needCells |= std::uint32_t{1} << (i - 1);
    if (solved > 0) z.solvedCells |= std::uint32_t{1} << (i - 1);
  }
}

// Zone `number`, named by entry k of Ein%Z.
bool LoadZone(int k, int number, std::int32_t rubSize, Zone& z, std::string& why) {
  z.number = number;
  const std::string file(Trim(Ein.cZrFilename[number]));
  if (file.empty() || !io::Exists(file)) {
    why = file.empty() ? "no file is named for it" : "did not find " + Quoted(file);
    return false;
  }
  std::uint8_t recordBytes[kEinBytes];
  if (!ReadZoneRecord(file, z.record, recordBytes, why)) return false;
  // The sums file is read after the record and before the table, so that a
  // record and table read while a search of their root puts its files in
  // place disagree with it.
  ZoneSums sums;
  if (!ReadZoneSums(file, sums, why) || !CheckZoneBytes(sums, file, recordBytes, why)) return false;
  if (!CheckZoneSlot(z.record, k, number, Ein, why)) {
    why = "its record file " + Quoted(file) + ": " + why;
    return false;
  }
  if (!CheckZoneRecord(z.record, rubSize, why)) return false;
  if (!z.indexer.Prepare(z.record.Vtot, &z.record.V[1], z.record.RubSize, z.record.Ctot, AlV, why)) return false;
  if (z.indexer.Size() != z.record.Zonebimsize) {
    why = "its record gives " + std::to_string(z.record.Zonebimsize) + " state indices, its cells give " +
          std::to_string(z.indexer.Size());
    return false;
  }
  if (z.record.Ctot < 1 || z.record.Ctot > 18) {
    why = "its move count " + std::to_string(z.record.Ctot) + " is outside 1..18";
    return false;
  }
  for (int i = 1; i <= z.record.Ctot; ++i) {
    const int m = z.record.C[i];
    // Every move must be one the dialogue takes: 1..18, the "-" sides only on the 2x2x2.
    if (m < 1 || m > 18 || (rubSize == 2 && FaceOf(m) % 2 != 0)) {
      why = "its move " + std::to_string(i) + " (code " + std::to_string(m) + ") is not one the dialogue takes";
      return false;
    }
    z.moves.push_back(m);
  }
  const std::string table(Trim(z.record.cRrtoDisBinary));
  if (!z.table.Map(table, why)) {
    why = "its distance table " + Quoted(table) + " " + why;
    return false;
  }
  const std::span<const std::uint8_t> loaded(reinterpret_cast<const std::uint8_t*>(z.table.data()),
                                             static_cast<std::size_t>(z.table.size()));
  if (!CheckZoneBytes(sums, table, loaded, why)) return false;
  if (!CheckZoneTable(z.record, z.table.data(), z.table.size(), why)) return false;
  if (!sums.present) io::ErrorLine(UnverifiedZoneNote(number, file, table));
  TakeMasks(z, Ein.Vtot);
  // The search leaves its loop at the limit only after storing level Mmax
  // unexpanded; a deepest level below Mmax means the last level added nothing.
  z.complete = z.record.Mtot < z.record.Mmax;
  if (z.refused) {
    why = "a negative entry of its masks keeps it from ever giving a Discord";
    return false;
  }
  z.table.StartCopy();
  return true;
}

// The move table of the dialogue's positive moves, from the move algebra: one
// state whose every cell holds attitude a, moved, gives each home location's
// next attitude under that move.
void BuildMoves(Problem& p) {
  for (int m = 1; m <= 18; ++m) {
    for (int a = 0; a <= 24; ++a) {
      AttVec in{}, out{};
      for (int L = 1; L <= kCells; ++L) in[L] = a;
      AllMoves(kCells, out, in, m, 0);
      for (int L = 1; L <= kCells; ++L) p.next[m][L - 1][a] = static_cast<std::uint8_t>(out[L]);
    }
  }
  for (int L = 0; L < kCells; ++L)
    for (int a = 0; a <= 24; ++a) p.next[0][L][a] = static_cast<std::uint8_t>(a);
}

// Whether no move of the list ever moves the zone's cells from home: then a
// solved zone stays solved through any path of those moves.
bool LeftAlone(const Problem& p, const Zone& z, const std::vector<int>& moves) {
  std::uint32_t cells = z.solvedCells;
  for (int home : z.indexer.Homes()) cells |= std::uint32_t{1} << (home - 1);
  for (int m : moves)
    for (int L = 1; L <= kCells; ++L)
      if ((cells >> (L - 1) & 1u) && p.next[m][L - 1][1] != 1) return false;
  return true;
}

bool Includes(const std::vector<int>& all, const std::vector<int>& some) {
  for (int m : some) {
    bool found = false;
    for (int a : all) found |= a == m;
    if (!found) return false;
  }
  return true;
}

void FormStages(Problem& p, const std::vector<const Zone*>& order) {
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Zone* z = order[k];
    if (k == 0 || order[k - 1]->moves != z->moves) {
      Stage s;
      s.moves = z->moves;
      p.stages.push_back(s);
    }
    std::vector<const Zone*>& own = p.stages.back().own;
    if (std::find(own.begin(), own.end(), z) == own.end()) own.push_back(z);
  }
  std::vector<const Zone*> earlier;
  for (Stage& s : p.stages) {
    s.bounds = s.own;
    for (const Zone* e : earlier) {
      bool own = false;
      for (const Zone* o : s.own) own |= o == e;
      if (own || LeftAlone(p, *e, s.moves)) continue;
      s.keep.push_back(e);
      // A zone searched with every move of this stage bounds this stage too.
      if (Includes(e->moves, s.moves)) s.bounds.push_back(e);
    }
    std::stable_sort(s.bounds.begin(), s.bounds.end(),
                     [](const Zone* a, const Zone* b) { return a->table.size() < b->table.size(); });
    for (const Zone* b : s.bounds)
      for (int home : b->indexer.Homes()) s.boundCells |= std::uint32_t{1} << (home - 1);
    for (const Zone* o : s.own) earlier.push_back(o);
  }
}


// The rotation of attitude r as a frame, when the geometry's tables make one
// that every move agrees with: a state relabelled and then moved by the
// frame's move m is the state moved by back[m] and then relabelled. Which way
// round the tables compose is not assumed: each reading is tried and held
// against the moves on a few states. False when none agrees.
bool RotationFrame(const Problem& p, int r, const int (&inverse)[25], const std::vector<State>& tries, Frame& f) {
  for (int way = 0; way < 4; ++way) {
    f = Frame{};
    f.rotation = r;
    const int turn = (way & 1) ? r : inverse[r];
    std::uint32_t taken = 0;
    bool ok = true;
    for (int L = 1; L <= kCells && ok; ++L) {
      const int to = NLAV(turn, L);
      ok = to >= 1 && to <= kCells && !(taken >> (to - 1) & 1u);
      if (ok) {
        taken |= std::uint32_t{1} << (to - 1);
        f.home[L - 1] = static_cast<std::uint8_t>(to - 1);
      }
    }
    for (int a = 1; a <= 24 && ok; ++a) {
      const int c = (way & 2) ? AOUTAAPREV(AOUTAAPREV(r, a), inverse[r]) : AOUTAAPREV(AOUTAAPREV(inverse[r], a), r);
      ok = c >= 1 && c <= 24;
      if (ok) f.attitude[a] = static_cast<std::uint8_t>(c);
    }
    if (!ok || f.attitude[1] != 1) continue;
    bool used[19] = {};
    for (int m = 1; m <= 18 && ok; ++m) {
      int found = 0;
      for (int to = 1; to <= 18 && found == 0; ++to) {
        bool all = !used[to];
        for (const State& s : tries) {
          if (!all) break;
          State moved, a, b;
          p.Apply(s, m, moved);
          a = f.Relabel(moved);
          p.Apply(f.Relabel(s), to, b);
          all = a == b;
        }
        if (all) found = to;
      }
      ok = found != 0;
      if (ok) {
        used[found] = true;
        f.back[found] = static_cast<std::uint8_t>(m);
      }
    }
    if (ok) return true;
  }
  return false;
}

}  // namespace

void MakeFrames(Problem& p) {
  p.frames.clear();
  Frame none;
  for (int L = 0; L < kCells; ++L) none.home[L] = static_cast<std::uint8_t>(L);
  for (int a = 0; a <= 24; ++a) none.attitude[a] = static_cast<std::uint8_t>(a);
  for (int m = 0; m <= 18; ++m) none.back[m] = static_cast<std::uint8_t>(m);
  p.frames.push_back(none);
  if (p.rubSize != 3 || p.stages.size() < 2) return;
  std::uint32_t held = 0;
  for (const auto& z : p.zones) {
    held |= z->solvedCells;
    for (int L : z->indexer.Homes()) held |= std::uint32_t{1} << (L - 1);
  }
  if (held != (std::uint32_t{1} << kCells) - 1) return;
  int inverse[25] = {};
  for (int a = 1; a <= 24; ++a)
    for (int b = 1; b <= 24; ++b)
      if (AOUTAAPREV(b, a) == 1) inverse[a] = b;
  for (int a = 1; a <= 24; ++a)
    if (inverse[a] == 0) return;
  // A few states far from solved, the same every run.
  std::vector<State> tries;
  std::uint32_t seed = 12345;
  for (int k = 0; k < 4; ++k) {
    State s{};
    for (int L = 0; L < kCells; ++L) s[L] = 1;
    for (int n = 0; n < 25; ++n) {
      seed = seed * 1103515245u + 12345u;
      State t;
      p.Apply(s, static_cast<int>(seed >> 16) % 18 + 1, t);
      s = t;
    }
    tries.push_back(s);
  }
  // What a frame solves, seen from outside it: per zone, the cells brought to
  // its homes; per stage, its moves. Frames alike in all of it find lines of
  // the same lengths: only the first (by rotation) is kept.
  auto solves = [&](const Frame& f) {
    std::vector<std::uint32_t> sign;
    for (const auto& z : p.zones) {
      std::uint32_t cells = z->solvedCells;
      for (int L : z->indexer.Homes()) cells |= std::uint32_t{1} << (L - 1);
      std::uint32_t from = 0;
      for (int L = 0; L < kCells; ++L)
        if (cells >> f.home[L] & 1u) from |= std::uint32_t{1} << L;
      sign.push_back(from);
    }
    for (const Stage& s : p.stages) {
      std::uint32_t moves = 0;
      for (int m : s.moves) moves |= std::uint32_t{1} << f.back[m];
      sign.push_back(moves);
    }
    return sign;
  };
  std::vector<std::vector<std::uint32_t>> seen{solves(none)};
  for (int r = 2; r <= 24; ++r) {
    Frame f;
    if (!RotationFrame(p, r, inverse, tries, f)) continue;
    std::vector<std::uint32_t> sign = solves(f);
    if (std::find(seen.begin(), seen.end(), sign) != seen.end()) continue;
    seen.push_back(std::move(sign));
    p.frames.push_back(f);
  }
}

bool LoadProblem(Problem& p, const std::string& folder, std::string& why) {
  // Every file is read in `folder`, by the names the files give each other.
  struct InFolder {
    std::string was = io::FileFolder();
    explicit InFolder(const std::string& to) { io::SetFileFolder(to == "." ? std::string() : to); }
    ~InFolder() { io::SetFileFolder(was); }
  } in(folder);
  std::string namelist;
  if (!ReadFolderConfiguration(kFolderWords, namelist, why)) return false;
  const std::string fault = ConfigurationFault(Ein, 4);
  if (!fault.empty()) {
    why = fault;
    return false;
  }
  if (Ein.RubSize != 2 && Ein.RubSize != 3) {
    why = "Ein%RubSize = " + std::to_string(Ein.RubSize) + ": the puzzle size is 2 or 3";
    return false;
  }
  if (Ein.Ztot < 1) {
    why = "no zone: Ein%Ztot is " + std::to_string(Ein.Ztot);
    return false;
  }
  p.rubSize = Ein.RubSize;
  p.vtot = Ein.Vtot;
  for (int L = 1; L <= kCells; ++L) p.start[L - 1] = L <= Ein.Vtot ? static_cast<std::uint8_t>(Ein.VA[L]) : 0;

  // A state no sequence of moves reaches has no path: refused at once, by
  // the geometry of the move table (which the proof of the line uses too).
  ReadMoveTable();
  const std::vector<std::int32_t> va(Ein.VA.at(1), Ein.VA.at(1) + Ein.Vtot);
  if (const ReachVerdict v = JudgeReach(Ein.RubSize, va); v.reach == Reach::kNotReached) {
    why = "the state of Ein%VA cannot be reached by moves: " + v.broken;
    return false;
  }

  // The data files, as the dialogue's own start reads them: the indexer's
  // location tables and the move algebra's tables.
  ReadIndexerTable();
  Work.RubSize = Ein.RubSize;
  BuildMoves(p);

  std::map<int, const Zone*> byNumber;
  std::vector<const Zone*> order;
  for (int k = 1; k <= Ein.Ztot; ++k) {
    const int number = Ein.Z[k];
    if (!byNumber.count(number)) {
      auto z = std::make_unique<Zone>();
      if (!LoadZone(k, number, Ein.RubSize, *z, why)) {
        why = "zone " + std::to_string(number) + " refused: " + why;
        return false;
      }
      byNumber[number] = z.get();
      p.zones.push_back(std::move(z));
    }
    order.push_back(byNumber[number]);
  }
  FormStages(p, order);
  MakeFrames(p);
  return true;
}

}  // namespace zq::path
