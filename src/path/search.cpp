// The stages' iterative-deepening search.
//
// One iteration looks for a path of exactly `bound` moves: a depth-first walk
// in move order that enters a child only when its depth plus its bound (the
// largest Discord of the stage's bounding zones) stays within `bound`. At each
// state the bounds of all its children are looked up before any of them is
// entered, so that the table reads (random places in tables of many megabytes)
// wait on memory together instead of one after the other.
//
// Some of those reads can be left out. A zone's table holds, for each state,
// its fewest moves from the zone's seed over the zone's moves, and a stage's
// moves are among its bounding zones' moves; so one move raises a zone's
// Discord by at most one. Each state carries, per zone, a number that its
// Discord does not exceed (the Discord itself where it was read); a child
// whose parent's number is at least one below the room left passes that zone
// unread, with that number plus one: its read would have let it through. Only
// a zone whose search enumerated every state it could reach gives such
// numbers: where the search stopped at its level limit, a state beyond it
// reads -1 and is left out, as before. (Until their tables are packed, see
// below, on the 3x3x3's corners and edges this leaves out about a tenth of
// the corner reads and few edge reads: most states of an iteration lie where
// the bound is tight.)
//
// The zones are taken one at a time, the smallest table first: a child is
// moved, indexed and looked up in the next zone only when the earlier ones
// keep it (on the 3x3x3 the corners leave out about half the children, and
// the edges' index and read are the dearer ones). Once a stage has run long
// enough, a zone that can be followed by coordinates (coordinates.h) is taken
// that way, first: its children's two numbers come from small tables and its
// Discord from a copy of its table laid out by them, and its cells are moved
// only for the children kept. Its copy, and the table of any other large
// zone, is then read packed in two bits an entry (packed.h), small enough
// for the cache: a child's Discord comes from those bits and its parent's
// Discord, so a packed zone is read for every child. The children and paths
// are the same.
//
// Threads share an iteration at the top of its tree: the states at a small
// depth, in move order, are handed out one at a time, and a thread that finds
// a path below the i-th of them makes the threads working below later ones
// give up. The path kept is the one below the first such state, and within it
// the first in move order: the path a single thread finds first.
//
// The search for the shortest whole line over many first stages (Shorter)
// shares a round between its threads the same way, a first stage at a time:
// the line kept is that of the first stage, in their fixed order, that has
// one, and within it the first in move order.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "io/io.h"

#include "path/coordinates.h"
#include "path/packed.h"
#include "path/path_finder.h"
#include "path/walker.h"

namespace zq::path {

namespace {

// The largest table laid out by coordinates (entries; each entry's state is
// indexed once: about 0.15 s on one core for the 3x3x3's seven corners).
constexpr std::int64_t kFollowedEntries = std::int64_t{1} << 23;
// Packing a zone's table (packed.h) takes about this long per entry on one
// core.
constexpr double kPackSeconds = 1e-9;

// How deep the tops lie: deep enough for several tops per thread, and above
// the iteration's last level.
int TopDepth(const Stage& s, int bound, unsigned threads) {
  if (threads <= 1 || bound < 6) return 0;
  const double branching = static_cast<double>(s.moves.size()) * 2.0 / 3.0;
  double tops = 1;
  int depth = 0;
  while (tops < 24.0 * threads && depth + 2 < bound) {
    tops *= depth == 0 ? static_cast<double>(s.moves.size()) : branching;
    ++depth;
  }
  return depth;
}

// Runs `work` on `count` threads, or on this one when count is 1 or no thread
// can be started; a thread that cannot be started is noted and the search
// goes on with those that were. The number of threads it ran on.
template <typename Work>
std::size_t OnThreads(unsigned count, const Work& work) {
  if (count <= 1) {
    work();
    return 1;
  }
  std::vector<std::thread> pool;
  pool.reserve(count);
  for (unsigned t = 0; t < count; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::exception& e) {  // a std::system_error, or no memory for the thread
      Note("threads", "only " + std::to_string(t) + " of the " + std::to_string(count) +
                          " threads asked for could be started (" + e.what() + "); the search goes on with " +
                          std::to_string(std::max(t, 1u)));
      break;
    }
  }
  if (pool.empty()) work();
  for (std::thread& t : pool) t.join();
  return std::max<std::size_t>(pool.size(), 1);
}

enum class Iteration { kFound, kNone, kStopped };

// One iteration of the stage: a path of exactly `bound` moves from `start`.
Iteration Iterate(const Problem& p, const Stage& s, const State& start, int bound, const Limits& limits,
                  const Followed& followed, const Packings& packings, std::atomic<bool>& stop,
                  Clock::time_point deadline,
                  std::vector<int>& path, StageReport& report) {
  if (limits.seconds > 0 && Clock::now() >= deadline) stop.store(true);
  if (stop.load()) return Iteration::kStopped;
  Shared shared;
  shared.stop = &stop;
  shared.deadline = deadline;
  shared.timed = limits.seconds > 0;

  std::vector<Top> tops;
  try {
    Walker w(p, s, bound);
    w.Tops(start, 0, kNoFace, TopDepth(s, bound, limits.threads), tops);
  } catch (const std::bad_alloc&) {
    throw ShortOfMemory(io::MemoryLine("the path finder", Walker::Bytes(bound),
                                       "for the first moves of an iteration of " + std::to_string(bound) + " moves"));
  }
  const int depth = tops.empty() ? 0 : static_cast<int>(tops.front().moves.size());
  shared.path.reserve(static_cast<std::size_t>(bound) + 1);

  // A thread whose walker cannot have its frames takes no top: the others
  // take them all, and the path is the one a single thread finds.
  std::atomic<unsigned> walking{0};
  auto work = [&] {
    std::optional<Walker> made;
    try {
      made.emplace(p, s, bound, followed, packings);
    } catch (const std::bad_alloc&) {
      return;
    }
    ++walking;
    Walker& w = *made;
    for (;;) {
      const std::size_t i = shared.next.fetch_add(1);
      if (i >= tops.size() || i > shared.found.load() || stop.load()) break;
      w.path = tops[i].moves;
      std::int8_t most[kZonesMax];
      w.Discords(tops[i].state, most);  // every top has them: the bound let it through
      std::uint32_t places[2 * kFollowedMax] = {};
      w.Places(tops[i].state, places);
      if (w.Walk(tops[i].state, places, depth, tops[i].face, most, shared, i)) {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (i < shared.found.load()) {
          shared.found.store(i);
          shared.path = w.path;
        }
        break;
      }
      if (w.gaveUp()) break;
    }
    shared.nodes += w.nodes;
    shared.children += w.children;
  };
  const auto count =
      static_cast<unsigned>(std::min<std::size_t>(limits.threads, std::max<std::size_t>(tops.size(), 1)));
  const std::size_t walkers = OnThreads(count, work);
  if (walking.load() == 0) {
    throw ShortOfMemory(io::MemoryLine("the path finder", Walker::Bytes(bound),
                                       "for the frames of an iteration of " + std::to_string(bound) + " moves"));
  }
  if (walking.load() < walkers) {
    Note("walkers", "the path finder cannot obtain " + io::MemorySize(Walker::Bytes(bound)) + " of memory for each of " +
                        std::to_string(walkers) + " threads; the search goes on with " +
                        std::to_string(walking.load()));
  }
  report.nodes += shared.nodes;
  report.children += shared.children;
  if (shared.found.load() != std::numeric_limits<std::size_t>::max()) {
    path = shared.path;
    return Iteration::kFound;
  }
  return stop.load() ? Iteration::kStopped : Iteration::kNone;
}

// Whether the stage's moves can bring the cell of home location L from
// attitude a back to attitude 1 (the cell's attitudes form a small graph).
bool CanSolve(const Problem& p, const Stage& s, int L, int a) {
  bool seen[25] = {};
  int todo[25], n = 0;
  seen[a] = true;
  todo[n++] = a;
  while (n > 0) {
    const int at = todo[--n];
    if (at == 1) return true;
    for (int m : s.moves) {
      const int next = p.next[m][L - 1][at];
      if (!seen[next]) {
        seen[next] = true;
        todo[n++] = next;
      }
    }
  }
  return false;
}

// A zone the stage must bring to 0 whose masks can never pass: a cell they
// need is missing, or a cell they need solved is not, and the stage's moves
// cannot bring it home. "" when there is none.
std::string MaskNeverPasses(const Problem& p, const Stage& s, const State& state) {
  auto check = [&](const Zone* z) -> std::string {
    for (int L = 1; L <= kCells; ++L) {
      const std::uint32_t bit = std::uint32_t{1} << (L - 1);
      const int a = state[L - 1];
      if ((z->needCells & bit) && a < 1)
        return "zone " + std::to_string(z->number) + " needs a cell at home location " + std::to_string(L);
      if ((z->solvedCells & bit) && a != 1 && (a < 1 || !CanSolve(p, s, L, a)))
        return "zone " + std::to_string(z->number) + " needs the cell of home location " + std::to_string(L) +
               " solved, and the moves of its stage cannot bring it home";
    }
    return "";
  };
  for (const Zone* z : s.own)
    if (std::string why = check(z); !why.empty()) return why;
  for (const Zone* z : s.keep)
    if (std::string why = check(z); !why.empty()) return why;
  return "";
}

// Packs a zone's table, in groups where it can (packed.h). Where the zone's
// search reached all it could, every state the stage reaches has a distance;
// and where the moves keep the sum of the turns, the turn of a kind's last
// cell in the zone's order follows from the others' (when the zone holds
// every cell of that kind they move, as the 3x3x3's seven corners or nine
// edges): of the entries that differ in that cell's turn alone, only the one
// with the right turn has a distance. Pack checks that, and the table packs
// to a third (corners) or a half (edges) of the entries. The last corner is
// tried first, then the last edge (a cell of home location 9..20).
bool PackZone(const Zone& zone, unsigned threads, PackedTable& out) {
  const PreparedIndexer& x = zone.indexer;
  const std::int64_t entries = zone.table.size();
  if (zone.complete && x.FixedRadices() && x.Size() == entries) {
    const std::span<const int> homes = x.Homes();
    for (const bool corner : {true, false}) {
      for (std::size_t n = homes.size(); n-- > 0;) {
        if ((homes[n] <= 8) != corner) continue;
        const std::uint32_t turns = corner ? 3 : 2;
        // The cell's digit counts its turns in its last place (the radix)
        // one after the other, when they are its lowest ones.
        if (static_cast<std::uint32_t>(x.Radix(n)) == turns &&
            out.Pack(zone.table.data(), entries, x.Weight(n), turns, threads))
          return true;
        break;
      }
    }
  }
  return out.Pack(zone.table.data(), entries, 1, 1, threads);
}

// The result, once its line is proved (proof.cpp); a line the proof refuses
// is no answer.
Result Proved(const Problem& p, Result r) {
  if (std::string why = ProofFault(p, r); !why.empty()) {
    r.outcome = Outcome::kRefused;
    r.message = "the line found is refused: " + why;
  }
  return r;
}

// The ways a stage's search reads its zones faster, made once it has run
// long enough (see FindPath): zones followed by their coordinates, large
// tables packed. The children and paths are the same with or without them.
struct Speedups {
  std::vector<std::unique_ptr<Coordinates>> coordinates;
  Followed followed{};
  bool never[kZonesMax] = {};
  std::vector<std::unique_ptr<PackedTable>> packs;
  Packings packings{};
  bool unpacked[kZonesMax] = {};

  int Packed() const {
    int n = static_cast<int>(packs.size());
    for (const auto& c : coordinates) n += !c->packed.empty();
    return n;
  }

  // `ran`: how long the stage has searched; `state`: one it starts from.
  void Prepare(const Problem& p, const Stage& s, const State& state, const Limits& limits, double ran,
               Clock::time_point deadline, Clock::time_point now) {
    double budget = limits.followAfter > 0 ? ran / 2 : 1e30;
    if (limits.seconds > 0) budget = std::min(budget, std::chrono::duration<double>(deadline - now).count() / 2);
    for (std::size_t z = 0; ran >= limits.followAfter && z < s.bounds.size(); ++z) {
      if (never[z] || followed[z] != nullptr || coordinates.size() >= kFollowedMax) continue;
      auto c = std::make_unique<Coordinates>();
      Followable made = Followable::kNever;
      try {
        made = MakeCoordinates(p, s, *s.bounds[z], limits.threads, budget, kFollowedEntries, *c);
      } catch (const std::bad_alloc&) {
        // Without them the zone is read as it is: the same children.
        Note("follow " + std::to_string(s.bounds[z]->number),
             "the path finder cannot obtain the memory to follow zone " + std::to_string(s.bounds[z]->number) +
             " by its coordinates; it reads the zone's table as it is");
      }
      std::uint32_t a = 0, t = 0;
      if (made == Followable::kMade && c->Of(state, a, t)) {
        followed[z] = c.get();
        coordinates.push_back(std::move(c));
      } else if (made != Followable::kLater) {
        never[z] = true;
      }
    }
    for (std::size_t z = 0; ran >= limits.followAfter && z < s.bounds.size(); ++z) {
      if (followed[z] != nullptr || packings[z] != nullptr || unpacked[z]) continue;
      const Zone& zone = *s.bounds[z];
      if (zone.table.size() < limits.packFrom || !MovesUndone(p, s, zone)) {
        unpacked[z] = true;
        continue;
      }
      if (static_cast<double>(zone.table.size()) * kPackSeconds / std::max(limits.threads, 1u) > budget) continue;
      auto packed = std::make_unique<PackedTable>();
      if (PackZone(zone, limits.threads, *packed)) {
        packings[z] = packed.get();
        packs.push_back(std::move(packed));
      } else {
        if (packed->refusedBytes() > 0) {
          Note("pack " + std::to_string(zone.number),
               io::MemoryLine("the path finder", packed->refusedBytes(),
                              "to pack zone " + std::to_string(zone.number) + "'s table") +
               "; it reads the table as it is");
        }
        unpacked[z] = true;
      }
    }
  }
};


// A first stage found in one of the frames, and the state it leaves there.
struct Candidate {
  std::size_t frame = 0;
  std::vector<int> first;
  State after{};
  int bound = -1;  // the second stage's bound from `after`
  std::int8_t discords[kZonesMax] = {};  // of the second stage's bounding zones, in its order
};

// Whether a first stage ending in `path` gives no whole line that another
// first stage does not give as short or shorter: its last move (or the one
// before it, where the two turn opposite sides and so commute) is a move of
// the second stage and the first stage is solved without it. That first
// stage, one move shorter, is followed by every second stage the longer one
// would be, the move in front.
bool Redundant(const Problem& p, const Stage& one, const Stage& two, const State& start, const std::vector<int>& path) {
  const std::size_t n = path.size();
  auto inTwo = [&](int m) { return std::find(two.moves.begin(), two.moves.end(), m) != two.moves.end(); };
  auto solvedWithout = [&](std::size_t skip) {
    State s = start;
    for (std::size_t k = 0; k < n; ++k) {
      if (k == skip) continue;
      State t;
      p.Apply(s, path[k], t);
      s = t;
    }
    return StageSolved(one, s);
  };
  if (n >= 1 && inTwo(path[n - 1]) && solvedWithout(n - 1)) return true;
  if (n >= 2 && (FaceOf(path[n - 2]) ^ 1) == FaceOf(path[n - 1]) && inTwo(path[n - 2]) && solvedWithout(n - 2))
    return true;
  return false;
}

// The first stages of exactly `length` moves from s, in move order (of two
// moves on opposite sides, which commute, only the lower side first), that
// end the stage and are not redundant; at most `most` of them in `out`.
// Returns false when it stopped at `most`.
bool FirstStages(const Problem& p, const Stage& one, const Stage& two, Walker& w, const State& start,
                 const State& s, int g, int face, int length, std::size_t frame, std::size_t most,
                 std::vector<Candidate>& out, std::uint64_t& nodes) {
  ++nodes;
  if (g == length) {
    if (!w.Done(s) || Redundant(p, one, two, start, w.path)) return true;
    if (out.size() >= most) return false;
    Candidate c;
    c.frame = frame;
    c.first = w.path;
    c.after = s;
    out.push_back(std::move(c));
    return true;
  }
  for (int m : one.moves) {
    const int f = FaceOf(m);
    if (f == face || (face != kNoFace && (face ^ 1) == f && f < face)) continue;
    State c;
    p.Apply(s, m, c);
    const int h = w.Bound(c);
    if (h < 0 || g + 1 + h > length) continue;
    w.path.push_back(m);
    const bool more = FirstStages(p, one, two, w, start, c, g + 1, f, length, frame, most, out, nodes);
    w.path.pop_back();
    if (!more) return false;
  }
  return true;
}

// Whether every zone followed by coordinates has them for s.
bool HasPlaces(const Stage& s, const Followed& followed, const State& state) {
  for (std::size_t z = 0; z < s.bounds.size(); ++z) {
    std::uint32_t a = 0, t = 0;
    if (followed[z] != nullptr && !followed[z]->Of(state, a, t)) return false;
  }
  return true;
}

// The search for a whole line shorter than the first: over every first stage
// of the candidates, the second stage with the whole length as the bound,
// the whole length raised by one each round from the least any candidate
// allows until a line is found or the first line's length is reached. In a
// round, a candidate's second stage is searched by one thread (the threads
// take the candidates in order); the line kept is the one of the first
// candidate in order that has one, so that every thread count gives it.
// Returns the index of that candidate, or -1, with its second stage in `second`.
long Shorter(const Problem& p, const Limits& limits, std::vector<Candidate>& cands, int longest, Speedups& speed,
             double& stageSeconds, std::atomic<bool>& stop, Clock::time_point deadline, std::vector<int>& second,
             StageReport& report) {
  const Stage& two = p.stages[1];
  int low = std::numeric_limits<int>::max();
  for (const Candidate& c : cands)
    if (c.bound >= 0) low = std::min(low, static_cast<int>(c.first.size()) + c.bound);
  int high = 0;  // the longest whole line with a second stage of at most `longest` moves
  for (const Candidate& c : cands)
    if (c.bound >= 0) high = std::max(high, static_cast<int>(c.first.size()) + longest);
  for (int whole = low; whole <= high; ++whole) {
    const Clock::time_point roundBegan = Clock::now();
    if (limits.seconds > 0 && roundBegan >= deadline) stop.store(true);
    if (stop.load()) return -1;
    std::vector<std::size_t> in;  // the candidates of this round, in order
    int deepest = 1;
    for (std::size_t i = 0; i < cands.size(); ++i) {
      const Candidate& c = cands[i];
      const int room = whole - static_cast<int>(c.first.size());
      if (c.bound < 0 || c.bound > room || room > longest) continue;
      if (room == 0) {  // the second stage is solved already
        if (StageSolved(two, c.after)) {
          second.clear();
          return static_cast<long>(i);
        }
        continue;
      }
      in.push_back(i);
      deepest = std::max(deepest, room);
    }
    if (in.empty()) continue;
    speed.Prepare(p, two, cands[in.front()].after, limits, stageSeconds, deadline, roundBegan);
    report.packed = speed.Packed();
    Followed followed = speed.followed;
    for (std::size_t i : in)
      if (!HasPlaces(two, followed, cands[i].after)) followed = Followed{};

    Shared shared;
    shared.stop = &stop;
    shared.deadline = deadline;
    shared.timed = limits.seconds > 0;
    shared.path.reserve(static_cast<std::size_t>(deepest) + 1);
    std::atomic<unsigned> walking{0};
    auto work = [&] {
      std::optional<Walker> made;
      try {
        made.emplace(p, two, deepest, followed, speed.packings);
      } catch (const std::bad_alloc&) {
        return;
      }
      ++walking;
      Walker& w = *made;
      for (;;) {
        const std::size_t j = shared.next.fetch_add(1);
        if (j >= in.size() || j > shared.found.load() || stop.load()) break;
        const Candidate& c = cands[in[j]];
        w.Restart(whole - static_cast<int>(c.first.size()));
        std::int8_t discords[kZonesMax];
        w.Arranged(c.discords, discords);
        std::uint32_t places[2 * kFollowedMax] = {};
        w.Places(c.after, places);
        if (w.Walk(c.after, places, 0, FaceOf(c.first.empty() ? 0 : c.first.back()), discords, shared, j)) {
          std::lock_guard<std::mutex> hold(shared.lock);
          if (j < shared.found.load()) {
            shared.found.store(j);
            shared.path = w.path;
          }
          break;
        }
        if (w.gaveUp() && (stop.load() || shared.found.load() < j)) break;
      }
      shared.nodes += w.nodes;
      shared.children += w.children;
    };
    OnThreads(static_cast<unsigned>(std::min<std::size_t>(std::max(limits.threads, 1u), in.size())), work);
    if (walking.load() == 0)
      throw ShortOfMemory(io::MemoryLine("the path finder", Walker::Bytes(deepest),
                                         "for the frames of an iteration of " + std::to_string(deepest) + " moves"));
    report.nodes += shared.nodes;
    report.children += shared.children;
    stageSeconds += std::chrono::duration<double>(Clock::now() - roundBegan).count();
    if (shared.found.load() != std::numeric_limits<std::size_t>::max() && !stop.load()) {
      second = shared.path;
      return static_cast<long>(in[shared.found.load()]);
    }
    if (stop.load()) return -1;
  }
  return -1;
}

// The second stage, searched for the shortest whole line: first stages up to
// limits.effort moves longer than the shortest, in every frame (the first
// stage found, r's line so far, first of all), each followed by a second
// stage bounded by the whole length (see Shorter). On success, r's line is
// the whole line found (mapped back from its frame) and true is returned;
// otherwise r keeps its first stage.
bool LookFurther(const Problem& p, const Limits& limits, Result& r, const State& afterFirst, StageReport& report,
                 std::vector<Speedups>& speedups, std::atomic<bool>& stop, Clock::time_point deadline) {
  const Stage& one = p.stages[0];
  const Stage& two = p.stages[1];
  const Clock::time_point began = Clock::now();
  std::vector<Candidate> cands;
  {
    Candidate c;
    c.first = r.path;
    c.after = afterFirst;
    c.bound = Walker(p, two, 0).StageDiscords(afterFirst, c.discords) ? report.startBound : -1;
    cands.push_back(std::move(c));
  }
  bool whole = true;  // every cell in, so that every frame serves
  for (std::uint8_t a : p.start) whole &= a != 0;
  const std::size_t frames = whole ? p.frames.size() : std::min<std::size_t>(p.frames.size(), 1);
  std::vector<State> starts;
  std::vector<int> shortest;
  for (std::size_t f = 0; f < frames; ++f) {
    starts.push_back(p.frames[f].Relabel(p.start));
    shortest.push_back(Walker(p, one, 0).Bound(starts.back()));
  }
  // Each frame's first stages, by length, on threads of their own.
  const int slacks = limits.effort + 1;
  std::vector<std::vector<Candidate>> found(frames * static_cast<std::size_t>(slacks));
  std::vector<std::uint64_t> nodes(frames, 0);
  std::atomic<bool> short_{false};  // a thread could not have the memory of its first stages
  auto enumerate = [&](std::size_t f) {
   try {
    if (shortest[f] < 0) return;
    Walker w(p, one, 0);
    Walker bound(p, two, 0);
    for (int slack = 0; slack < slacks; ++slack) {
      const int length = shortest[f] + slack;
      if (length > limits.maxLength) continue;
      std::vector<Candidate>& out = found[f * static_cast<std::size_t>(slacks) + static_cast<std::size_t>(slack)];
      w.path.clear();
      FirstStages(p, one, two, w, starts[f], starts[f], 0, kNoFace, length, f, Limits::kFirstStagesEach, out,
                  nodes[f]);
      for (Candidate& c : out) c.bound = bound.StageDiscords(c.after, c.discords) ? bound.Bound(c.after) : -1;
    }
   } catch (const std::bad_alloc&) {
    short_.store(true);
   }
  };
  {
    std::vector<std::thread> pool;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t f; (f = next.fetch_add(1)) < frames;) enumerate(f);
    };
    const unsigned count = std::min<std::size_t>(std::max(limits.threads, 1u), frames);
    for (unsigned t = 1; t < count; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::exception&) {
        break;  // the threads there are take every frame
      }
    }
    work();
    for (std::thread& t : pool) t.join();
  }
  if (short_.load())
    throw ShortOfMemory(io::MemoryLine("the path finder", Walker::Bytes(limits.maxLength),
                                       "for the first stages it looks through"));
  // By the first stage's length beyond the shortest, then frame, then move order.
  for (int slack = 0; slack < slacks; ++slack)
    for (std::size_t f = 0; f < frames; ++f)
      for (Candidate& c : found[f * static_cast<std::size_t>(slacks) + static_cast<std::size_t>(slack)])
        if (f != 0 || c.first != cands[0].first) cands.push_back(std::move(c));
  std::uint64_t all = 0;
  for (std::uint64_t n : nodes) all += n;
  const std::uint64_t nodesTaken = all;
  r.firstStages = cands.size();
  r.stages[0].nodes += nodesTaken;
  r.stages[0].seconds += std::chrono::duration<double>(Clock::now() - began).count();
  std::vector<int> second;
  double stageSeconds = 0;
  const long chosen = Shorter(p, limits, cands, limits.maxLength, speedups[1], stageSeconds, stop, deadline, second,
                              report);
  report.seconds = stageSeconds;
  if (chosen < 0) return false;
  const Candidate& c = cands[static_cast<std::size_t>(chosen)];
  r.frame = c.frame;
  r.path.clear();
  for (int m : c.first) r.path.push_back(p.frames[c.frame].back[m]);
  for (int m : second) r.path.push_back(p.frames[c.frame].back[m]);
  r.stages[0].length = static_cast<int>(c.first.size());
  r.stages[0].startBound = shortest[c.frame];
  report.length = static_cast<int>(second.size());
  report.startBound = c.bound;
  return true;
}

}  // namespace

Result FindPath(const Problem& p, const Limits& limits) {
  Result r;
  const Clock::time_point began = Clock::now();
  const Clock::time_point deadline =
      began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
  std::atomic<bool> stop{false};
  State state = p.start;
  // The line must leave every cell at home, and the search brings home only
  // the cells of its zones.
  if (std::string why = CellNoZoneHolds(p); !why.empty()) {
    r.outcome = Outcome::kRefused;
    r.message = why;
    return r;
  }

  std::vector<Speedups> speedups(p.stages.size());
  for (std::size_t k = 0; k < p.stages.size(); ++k) {
    const Stage& s = p.stages[k];
    StageReport report;
    const Clock::time_point stageBegan = Clock::now();
    const int h = Walker(p, s, 0).Bound(state);
    report.startBound = h;
    if (std::string why = MaskNeverPasses(p, s, state); !why.empty()) {
      r.outcome = Outcome::kRefused;
      r.message = why;
      r.stages.push_back(report);
      return r;
    }
    // A table whose 0 is not where its zone's cells are solved would end or
    // bound the stage wrongly: refused before the search starts from it.
    for (const Zone* z : s.bounds) {
      if (std::string why = Disagreement(*z, state); !why.empty()) {
        r.outcome = Outcome::kRefused;
        r.message = why + " (at the start of stage " + std::to_string(k + 1) + ")";
        r.stages.push_back(report);
        return r;
      }
    }
    if (h < 0) {
      for (const Zone* z : s.bounds) {
        const std::int64_t index = z->indexer.IndexByHome(state.data());
        if (index < 1) {
          r.message = "the state has no index in zone " + std::to_string(z->number);
        } else if (z->table.data()[index - 1] < 0) {
          r.message = "zone " + std::to_string(z->number) + "'s search never reached the state";
        } else {
          continue;
        }
        break;
      }
      r.outcome = Outcome::kRefused;
      r.stages.push_back(report);
      return r;
    }
    std::vector<int> found;
    bool done = false;
    if (StageSolved(s, state)) done = true;
    // With effort, the two stages' whole line is searched for at once.
    const bool further = limits.effort > 0 && p.stages.size() == 2 && k == 1;
    if (further) {
      done = LookFurther(p, limits, r, state, report, speedups, stop, deadline);
      if (done) {
        r.stages.push_back(report);
        r.outcome = Outcome::kSolved;
        return Proved(p, r);
      }
    }
    // Zones followed by their coordinates, once the stage has run long
    // enough for their tables' layout to pay: a quarter of a second, and at
    // least twice as long as the layout takes (the next iteration is then
    // likely to take several times that; the layout makes it about a fifth
    // faster), and no more than half the time a time limit leaves.
    // The other large tables are packed on the same terms.
    Speedups& speed = speedups[k];
    for (int bound = std::max(h, 1); !done && !further && bound <= limits.maxLength; ++bound) {
      const Clock::time_point now = Clock::now();
      const double ran = std::chrono::duration<double>(now - stageBegan).count();
      speed.Prepare(p, s, state, limits, ran, deadline, now);
      report.packed = speed.Packed();
      const Iteration it =
          Iterate(p, s, state, bound, limits, speed.followed, speed.packings, stop, deadline, found, report);
      if (it == Iteration::kFound) done = true;
      if (it == Iteration::kStopped) break;
    }
    if (!further) report.seconds = std::chrono::duration<double>(Clock::now() - stageBegan).count();
    if (!done) {
      r.outcome = Outcome::kLimited;
      r.message = stop.load() ? "the time limit stopped stage " + std::to_string(k + 1)
                              : "stage " + std::to_string(k + 1) + " has no path of at most " +
                                    std::to_string(limits.maxLength) + " moves";
      if (further)
        r.message += " (searched after " + std::to_string(r.firstStages) + " first stages" +
                     (stop.load() ? ", before any whole line was found; --first finds one stage by stage" : "") + ")";
      r.stages.push_back(report);
      return Proved(p, r);
    }
    report.length = static_cast<int>(found.size());
    r.stages.push_back(report);
    for (int m : found) {
      State next;
      p.Apply(state, m, next);
      state = next;
      r.path.push_back(m);
    }
  }
  r.outcome = Outcome::kSolved;
  r.firstStages = 1;
  return Proved(p, r);
}

}  // namespace zq::path
