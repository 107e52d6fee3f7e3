// The walk of one iteration of a stage's search (search.cpp): depth first
// below a state, in move order, entering a child only when its depth plus
// its bound stays within the iteration's bound; the children's bounds are
// looked up zone by zone, all of a state's children together, by their
// coordinates or packed tables where the stage has them. What the threads of
// one iteration share, and the states at the top of its tree, are here too.
// Only the search includes this file.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "path/coordinates.h"
#include "path/packed.h"
#include "path/path_finder.h"

namespace zq::path {

using Clock = std::chrono::steady_clock;

constexpr int kMaxMoves = 18;
constexpr int kNoFace = -1;
constexpr int kZonesMax = 9;  // zone numbers 1..9
constexpr int kFollowedMax = 2;  // zones followed by their coordinates

// Whether the stage's zones, and the earlier zones its moves can disturb,
// are solved in s.
inline bool StageSolved(const Stage& stage, const State& s) {
  for (const Zone* z : stage.own)
    if (!z->Solved(s)) return false;
  for (const Zone* z : stage.keep)
    if (!z->Solved(s)) return false;
  return true;
}

// What one iteration shares between its threads.
struct Shared {
  std::atomic<std::size_t> next{0};     // the next top state to hand out
  std::atomic<std::size_t> found{std::numeric_limits<std::size_t>::max()};  // first top state with a path
  std::atomic<bool>* stop = nullptr;    // the time limit has passed
  Clock::time_point deadline{};
  bool timed = false;
  std::mutex lock;
  std::vector<int> path;                // the path below `found`
  std::atomic<std::uint64_t> nodes{0}, children{0};
};

// A state at the top of the tree: where a thread starts.
struct Top {
  State state;
  int face;
  std::vector<int> moves;
};

// Per bounding zone (in the stage's order), its coordinates or nullptr.
using Followed = std::array<const Coordinates*, kZonesMax>;
// Per bounding zone (in the stage's order), its packed table or nullptr.
using Packings = std::array<const PackedTable*, kZonesMax>;

class Walker {
  // The children of one state, made zone by zone (see Begin).
  struct Frame {
    const State* from;    // the parent
    const std::int8_t* fromMost;  // its numbers
    const std::uint32_t* fromPlaces;  // its coordinates (see Walk)
    std::uint32_t places[kMaxMoves][2 * kFollowedMax];  // the children's
    State child[kMaxMoves];
    int move[kMaxMoves];
    int face[kMaxMoves];
    int live[kMaxMoves];  // the children still in, in move order
    int count;            // how many
    unsigned read;        // the zones whose entries the children need read (bit z)
    // Per child and zone, what Advance reads, plus 1 (see Ask); 0 for none.
    std::int64_t index[kMaxMoves][kZonesMax];
    // Per child and zone, a number its Discord does not exceed: the Discord
    // where it was read (after Keep), else the parent's number plus one.
    std::int8_t most[kMaxMoves][kZonesMax];
  };

 public:
  // The memory of a walker's frames for an iteration of `bound` moves.
  static std::uint64_t Bytes(int bound) {
    return (static_cast<std::uint64_t>(bound) + 2) * sizeof(std::array<Frame, kMaxMoves + 1>);
  }

  // Throws std::bad_alloc when its frames cannot be had; afterwards a walk
  // takes no memory.
  Walker(const Problem& p, const Stage& s, int bound, const Followed& followed = {}, const Packings& packings = {})
      : p_(p), s_(s), bound_(bound), room_(bound) {
    frames_ = std::vector<std::array<Frame, kMaxMoves + 1>>(static_cast<std::size_t>(bound) + 2);
    path.reserve(static_cast<std::size_t>(bound) + 1);
    for (int m : s.moves) {
      move_[moves_] = m;
      face_[moves_++] = FaceOf(m);
    }
    // The zones followed by coordinates come first (their reads are the
    // cheapest), then the others in the stage's order.
    std::vector<std::size_t> order;
    for (std::size_t b = 0; b < s.bounds.size(); ++b)
      if (followed[b] != nullptr) order.push_back(b);
    for (std::size_t b = 0; b < s.bounds.size(); ++b)
      if (followed[b] == nullptr) order.push_back(b);
    std::uint32_t made = 0;
    for (std::size_t b : order) {
      const Zone* z = s.bounds[b];
      stageOrder_[zones_] = b;
      indexer_[zones_] = &z->indexer;
      zone_[zones_] = z;
      coordinates_[zones_] = followed[b];
      const PackedTable* packed = followed[b] != nullptr ? &followed[b]->packed : packings[b];
      if (packed != nullptr && !packed->empty()) {
        packed_[zones_] = packed->data();
        packing_[zones_] = packed;
      }
      // (The numbers are bytes: in an iteration of 127 moves or more, every
      // entry is read. A packed table gives a child's Discord only from its
      // parent's, which must then have been read.)
      complete_[zones_] = z->complete && bound < 127 && packed_[zones_] == nullptr;
      if (coordinates_[zones_] != nullptr) {  // its cells are made only for the children kept
        slot_[zones_] = followed_++;
        ++zones_;
        continue;
      }
      for (int home : z->indexer.Homes())
        if (!(made >> (home - 1) & 1u)) {
          made |= std::uint32_t{1} << (home - 1);
          cells_[zones_].push_back(static_cast<std::uint8_t>(home - 1));
        }
      ++zones_;
    }
    for (int L = 0; L < kCells; ++L)
      if (!(made >> L & 1u)) cells_[zones_].push_back(static_cast<std::uint8_t>(L));
    TakeTables();
  }

  std::uint64_t nodes = 0, children = 0;
  std::vector<int> path;  // the moves from the stage's start

  // The largest Discord of the bounding zones; -1 when a zone has none.
  int Bound(const State& s) const {
    int h = 0;
    for (const Zone* z : s_.bounds) {
      const std::int64_t index = z->indexer.IndexByHome(s.data());
      if (index < 1) return -1;
      const int d = z->table.data()[index - 1];
      if (d < 0) return -1;
      h = std::max(h, d);
    }
    return h;
  }

  // The Discord of each bounding zone, into `most`; false when a zone has none.
  bool Discords(const State& s, std::int8_t* most) const {
    for (int z = 0; z < zones_; ++z) {
      const std::int64_t index = indexer_[z]->IndexByHome(s.data());
      const int d = index > 0 ? zone_[z]->table.data()[index - 1] : -1;
      if (d < 0) return false;
      most[z] = static_cast<std::int8_t>(d);
    }
    return true;
  }

  // The same from the Discords in the stage's order of its bounding zones
  // (as Bound reads them, into `byStage`): the walker takes its zones in an
  // order of its own.
  void Arranged(const std::int8_t* byStage, std::int8_t* most) const {
    for (int z = 0; z < zones_; ++z) most[z] = byStage[stageOrder_[z]];
  }
  // Each bounding zone's Discord, in the stage's order; false when one has none.
  bool StageDiscords(const State& s, std::int8_t* byStage) const {
    for (std::size_t b = 0; b < s_.bounds.size(); ++b) {
      const Zone* z = s_.bounds[b];
      const std::int64_t index = z->indexer.IndexByHome(s.data());
      const int d = index > 0 ? z->table.data()[index - 1] : -1;
      if (d < 0) return false;
      byStage[b] = static_cast<std::int8_t>(d);
    }
    return true;
  }

  // The two numbers of s for each zone followed by coordinates, where Walk
  // takes them. (Every state the stage's moves reach has them: its start
  // had.)
  void Places(const State& s, std::uint32_t* places) const {
    for (int z = 0; z < zones_; ++z)
      if (coordinates_[z] != nullptr) coordinates_[z]->Of(s, places[2 * slot_[z]], places[2 * slot_[z] + 1]);
  }

  // Every zone of the stage and every earlier zone it can disturb solved, as
  // their cells tell (a table's 0 could lie).
  bool Done(const State& s) const { return StageSolved(s_, s); }

  // The tops of the tree: the states `depth` moves down that the bound lets
  // through, in move order.
  void Tops(const State& s, int g, int face, int depth, std::vector<Top>& out) {
    if (g == depth) {
      out.push_back(Top{s, face, path});
      return;
    }
    for (int m : s_.moves) {
      if (FaceOf(m) == face) continue;
      State c;
      p_.Apply(s, m, c);
      const int h = Bound(c);
      if (h < 0 || g + 1 + h > bound_) continue;
      path.push_back(m);
      Tops(c, g + 1, FaceOf(m), depth, out);
      path.pop_back();
    }
  }

  // Looks for a path of bound_ moves below s (at depth g); true when found,
  // with `path` holding it. `mine`: the index of the top state this walk is
  // under, which it gives up when a path under an earlier one is found.
  // `most`: s's numbers per zone (see above). `ready`: s's children, already
  // made (see below), or nullptr. `places`: for each zone followed by
  // coordinates, s's two numbers.
  bool Walk(const State& s, const std::uint32_t* places, int g, int face, const std::int8_t* most, Shared& shared,
            std::size_t mine, Frame* ready = nullptr) {
    ++nodes;
    if ((nodes & 1023) == 0) {
      if (GiveUp(shared, mine)) return false;
      TakeTables();
    }
    const int room = bound_ - g - 1;
    if (room == 0) return Last(s, face);
    Frame& f = ready != nullptr ? *ready : frames_[static_cast<std::size_t>(g)][kMaxMoves];
    if (ready == nullptr) {
      Begin(s, places, face, most, room, f);
      for (int z = 0; z + 1 < zones_; ++z) Advance(f, z, room);
    }
    const int live = Keep(f, room);
    // Before entering any child, the children of every child kept are made
    // and their table entries asked for, each into a frame of its own at the
    // next depth, a zone at a time for all of them: the reads of each zone
    // then wait on memory together, and most have arrived by the time the
    // next zone (or the walk) gets to them. (Most children have no child
    // kept, so the walk below one is short.)
    Frame* next = frames_[static_cast<std::size_t>(g) + 1].data();
    const bool ahead = room >= 2;
    if (ahead) {
      for (int j = 0; j < live; ++j) {
        const int k = f.live[j];
        Begin(f.child[k], f.places[k], f.face[k], f.most[k], room - 1, next[j]);
      }
      for (int z = 0; z + 1 < zones_; ++z)
        for (int j = 0; j < live; ++j) Advance(next[j], z, room - 1);
    }
    for (int j = 0; j < live; ++j) {
      const int k = f.live[j];
      path.push_back(f.move[k]);
      if (Walk(f.child[k], f.places[k], g + 1, f.face[k], f.most[k], shared, mine, ahead ? &next[j] : nullptr))
        return true;
      path.pop_back();
      if (gaveUp_) return false;
    }
    return false;
  }

  bool gaveUp() const { return gaveUp_; }

  // Makes the walker ready for another walk, of `bound` moves (at most the
  // bound it was made for).
  void Restart(int bound) {
    bound_ = std::min(bound, room_);
    gaveUp_ = false;
    path.clear();
  }

  // The last move of a path: a child ends it only when every bounding zone is
  // 0, and a zone's Discord is 0 only at its search's seed, the solved state
  // of its cells. So the cells themselves tell, without reading a table; and
  // the stage ends only where the cells of all its zones are solved.
  bool Last(const State& s, int face) {
    for (int k = 0; k < moves_; ++k) {
      if (face_[k] == face) continue;
      const int m = move_[k];
      ++children;
      State c;
      p_.Apply(s, m, c);
      if (Solved(c) && Done(c)) {
        path.push_back(m);
        return true;
      }
    }
    return false;
  }

  // The children of s (whose numbers are `most`) are made a zone at a time,
  // the zones in the stage's order (smallest table first): a child's cells of
  // zone z are moved, it is indexed in zone z and its entry asked for; the
  // entry is read when zone z + 1 comes (Advance), and only a child that
  // zone z leaves room for goes on. Keep reads the last zone and moves the
  // cells no zone holds. So a child that an early zone leaves out costs
  // neither the later zones' index nor their table reads.
  void Begin(const State& s, const std::uint32_t* places, int face, const std::int8_t* most, int room, Frame& f) {
    unsigned read = 0;
    for (int z = 0; z < zones_; ++z)
      if (!complete_[z] || most[z] + 1 > room) read |= 1u << z;
    f.read = read;
    f.from = &s;
    f.fromPlaces = places;
    f.fromMost = most;
    int n = 0;
    for (int k = 0; k < moves_; ++k) {
      if (face_[k] == face) continue;
      f.move[n] = move_[k];
      f.face[n] = face_[k];
      f.live[n] = n;
      ++n;
    }
    f.count = n;
    children += static_cast<std::uint64_t>(n);
    Make(f, 0);
  }

  // Zone z's cells of the children still in, their index and the request of
  // their entries.
  void Make(Frame& f, int z) {
    if (z < zones_ && coordinates_[z] != nullptr) return Follow(f, z);
    const State& s = *f.from;
    const std::vector<std::uint8_t>& cells = cells_[z];
    const bool read = f.read >> z & 1u;
    for (int i = 0; i < f.count; ++i) {
      const int k = f.live[i];
      const auto& t = p_.next[f.move[k]];
      State& c = f.child[k];
      for (const std::uint8_t L : cells) c[L] = t[L][s[L]];
      if (z == zones_) continue;  // the cells no zone holds
      if (!read) {
        f.most[k][z] = static_cast<std::int8_t>(f.fromMost[z] + 1);
        continue;
      }
      const std::int64_t index = indexer_[z]->IndexByHome(c.data());
      f.index[k][z] = index > 0 ? Ask(z, index - 1) : 0;
    }
  }

  // The same for a zone followed by its coordinates: the children's two
  // numbers from the parent's, and the request of their entries.
  void Follow(Frame& f, int z) {
    const Coordinates& c = *coordinates_[z];
    const int at = 2 * slot_[z];
    const std::uint32_t* arrange = c.arrange.data() + static_cast<std::size_t>(f.fromPlaces[at]) * 19;
    const std::uint32_t* twist = c.twist.data() + static_cast<std::size_t>(f.fromPlaces[at + 1]) * 19;
    const bool read = f.read >> z & 1u;
    for (int i = 0; i < f.count; ++i) {
      const int k = f.live[i];
      const std::uint32_t a = arrange[f.move[k]], t = twist[f.move[k]];
      f.places[k][at] = a;
      f.places[k][at + 1] = t;
      if (!read) {
        f.most[k][z] = static_cast<std::int8_t>(f.fromMost[z] + 1);
        continue;
      }
      f.index[k][z] = Ask(z, static_cast<std::int64_t>(a) * c.twists + t);
    }
  }

  // Reads zone z's entries, leaves out the children it leaves no room for,
  // and goes on to zone z + 1 (the cells no zone holds after the last).
  void Advance(Frame& f, int z, int room) {
    if (f.read >> z & 1u) {
      int n = 0;
      for (int i = 0; i < f.count; ++i) {
        const int k = f.live[i];
        const std::int64_t index = f.index[k][z];
        const int d = index < 1 ? -1
                      : packed_[z] != nullptr ? Unpacked(packed_[z], static_cast<std::uint64_t>(index - 1), f.fromMost[z])
                                              : table_[z][index - 1];
        f.most[k][z] = static_cast<std::int8_t>(d);
        f.live[n] = k;
        n += d >= 0 && d <= room;
      }
      f.count = n;
    }
    Make(f, z + 1);
  }

  // The children whose bound leaves room, in move order, into f.live; their
  // count.
  int Keep(Frame& f, int room) {
    Advance(f, zones_ - 1, room);
    return f.count;
  }

  bool Solved(const State& s) const {
    std::uint32_t off = 0;
    for (int L = 0; L < kCells; ++L) off |= static_cast<std::uint32_t>(s[L] != 1) << L;
    return (off & s_.boundCells) == 0;
  }

 private:
  // The bounding zones' tables as they are to be read now (a large one moves
  // to its copy on 2 MB pages once that is made).
  void TakeTables() {
    for (int z = 0; z < zones_; ++z)
      table_[z] = coordinates_[z] != nullptr ? coordinates_[z]->table.data()
                                             : zone_[z]->table.data();
  }

  // Asks for zone z's entry of (0-based) index i, to be read by Advance;
  // gives what Advance reads, plus 1: the index, or in a packed table the
  // packed entry. (The packed entry is worked out once, here: with its
  // reckoning inside the request's address, GCC 12 left the requests out.)
  std::int64_t Ask(int z, std::int64_t i) const {
    if (packed_[z] != nullptr) {
      const std::uint64_t entry = packing_[z]->EntryOf(static_cast<std::uint64_t>(i));
      __builtin_prefetch(packed_[z] + (entry >> 2));
      return static_cast<std::int64_t>(entry) + 1;
    }
    __builtin_prefetch(table_[z] + i);
    return i + 1;
  }

  bool GiveUp(Shared& shared, std::size_t mine) {
    if (shared.found.load(std::memory_order_relaxed) < mine || shared.stop->load(std::memory_order_relaxed)) {
      gaveUp_ = true;
    } else if (shared.timed && (nodes & 16383) == 0 && Clock::now() >= shared.deadline) {
      shared.stop->store(true);
      gaveUp_ = true;
    }
    return gaveUp_;
  }

  const Problem& p_;
  const Stage& s_;
  int bound_;
  int room_;  // the bound its frames were made for
  bool gaveUp_ = false;
  // The stage's moves in order with their faces, the bounding zones' indexers
  // and tables.
  int moves_ = 0, zones_ = 0;
  int move_[kMaxMoves] = {}, face_[kMaxMoves] = {};
  const Zone* zone_[kZonesMax] = {};
  std::size_t stageOrder_[kZonesMax] = {};  // zone z's place among the stage's bounding zones
  const PreparedIndexer* indexer_[kZonesMax] = {};
  // The zones followed by their coordinates, and where their numbers lie in
  // a state's.
  const Coordinates* coordinates_[kZonesMax] = {};
  int slot_[kZonesMax] = {};
  int followed_ = 0;
  // Per zone, the cells (home location - 1) it holds that no earlier zone
  // does; after the last zone, the cells none holds.
  std::vector<std::uint8_t> cells_[kZonesMax + 1];
  bool complete_[kZonesMax] = {};  // the zone's search enumerated all it could reach
  const std::int8_t* table_[kZonesMax] = {};
  // A zone's packed table (packed.h), read instead of table_ where it has
  // one.
  const std::uint8_t* packed_[kZonesMax] = {};
  const PackedTable* packing_[kZonesMax] = {};
  // Per depth, a frame per child kept at the depth above, and one for the
  // walk's first state.
  std::vector<std::array<Frame, kMaxMoves + 1>> frames_;
};

}  // namespace zq::path
