// The path finder: from the solver's configuration and its zone tables, a
// list of moves that takes the configured state to the solved one: every
// zone's cells, and so every cell, at home.
//
// Consecutive zones whose searches used the same move list form a stage. Each
// stage is an iterative-deepening search over its own move list, bounded below
// by the largest Discord of the zones that bound it; a stage ends when the
// cells of all its zones, and of the earlier zones, are at home (the cells
// say so, never a table). Moves are added at the state's scrambled end (the
// end where one move changes a zone's Discord by at most one), so the bound
// never overestimates and each stage's path is as short as its move list
// allows. Of the shortest paths, a stage gives the first in the order of its
// move list, at every thread count.
//
// That line, stage by stage, is rarely the shortest whole line: a first stage
// a move or two longer, or another of the same length, often leaves a second
// stage shorter by more. So with two stages (and an effort above 0) the
// search goes through many first stages (those up to `effort` moves longer
// than the shortest, in the cube as it is and turned, see Frame) and looks for
// the shortest whole line over all of them: round by round, the whole length
// raised by one, each first stage followed by a second stage bounded by what
// is left of it. The rounds, and the first stages, are counted in moves, not
// seconds, so the line is the same at every thread count and on every run.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/ein.h"
#include "path/zone_indexer.h"

namespace zq::path {

inline constexpr int kCells = 20;

// Attitudes by home location: entry L-1 is the attitude (0..24) of the cell at
// home location L; 0 where the puzzle has no cell.
using State = std::array<std::uint8_t, kCells>;

// A distance table mapped read-only from its file. The search reads random
// entries, and on a table of many megabytes nearly every read of a 4 KB page
// also misses the processor's cache of page addresses; from 2 MB pages it
// reads about 1.2 times faster. So a large table is copied, on a thread of
// its own, into memory on 2 MB pages, once the search has run for a quarter
// of a second: a short search never pays for the copy. data() gives the
// mapping until the copy is done, then the copy (the same bytes).
class MappedTable {
 public:
  MappedTable() = default;
  MappedTable(const MappedTable&) = delete;
  MappedTable& operator=(const MappedTable&) = delete;
  ~MappedTable();
  // False, with the reason in `why`, when the file cannot be mapped.
  bool Map(const std::string& name, std::string& why);
  // Starts the thread that makes the copy, for a table of at least
  // kCopiedBytes; without memory or a thread for it, the mapping stays.
  void StartCopy();
  const std::int8_t* data() const { return data_.load(std::memory_order_acquire); }
  std::int64_t size() const { return size_; }
  // Whether data() gives the copy.
  bool Copied() const { return data() != mapping_; }

  static constexpr std::int64_t kCopiedBytes = std::int64_t{32} << 20;
  static constexpr std::chrono::milliseconds kCopyAfter{250};

 private:
  void Copy(std::int8_t* to);

  std::atomic<const std::int8_t*> data_{nullptr};
  const std::int8_t* mapping_ = nullptr;
  std::int64_t size_ = 0;
  std::size_t mapped_ = 0;
  void* copy_ = nullptr;       // the anonymous memory of the copy
  std::size_t copied_ = 0;     // its length
  std::atomic<bool> cancel_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  std::thread copier_;
};

struct Zone {
  int number = 0;              // 1..9
  EinRecord record{};          // the zone's search record
  MappedTable table;
  ZoneIndexer indexer;
  std::vector<int> moves;      // the move codes of the zone's search, in its order
  // The masks of the solver: cells (bit L-1 for home location L) that must
  // hold a cell, cells that must be solved; `refused` when a mask entry is
  // negative (the zone then never yields a Discord).
  std::uint32_t needCells = 0, solvedCells = 0;
  bool refused = false;
  // The zone's search ended because a level added nothing (not at its level
  // limit): every state its moves reach from the seed is in the table.
  bool complete = false;

  // The zone's Discord for the state: -1 when the zone yields none (its masks
  // reject the state, or the state has no index in the zone).
  int Discord(const State& s) const;
  // Whether the state is the zone's solved one, as its cells tell: every cell
  // of the zone and of its solved mask at home, every cell of its need mask
  // there. (A Discord of 0 says the same, when the table holds the truth.)
  bool Solved(const State& s) const;
  // The home location (1..20) of the first cell that keeps the zone from
  // being solved; 0 when it is solved.
  int Unsolved(const State& s) const;
};

struct Stage {
  std::vector<int> moves;                 // move codes, in the order of the zones' move list
  std::vector<const Zone*> own;           // the stage's zones
  std::vector<const Zone*> bounds;        // zones whose Discord bounds the rest of the path
  std::vector<const Zone*> keep;          // earlier zones that the stage's moves can disturb
  std::uint32_t boundCells = 0;           // the cells of the bounding zones (bit L-1 for home L)
};

// A whole cube's rotation as a relabelling: the state turned with the cube,
// each cell renamed by the home it is turned to, so that the zones solve the
// cells the rotation brings to their homes. A line found for the relabelled
// state, each move mapped back, solves the state itself.
struct Frame {
  int rotation = 1;                 // the attitude of the rotation (1: none)
  std::uint8_t home[kCells] = {};   // home location L-1 goes to home[L-1]
  std::uint8_t attitude[25] = {};   // an attitude as seen in the frame
  std::uint8_t back[19] = {};       // the frame's move m is back[m] outside it

  State Relabel(const State& s) const {
    State out{};
    for (int L = 0; L < kCells; ++L) out[home[L]] = attitude[s[L]];
    return out;
  }
};

struct Problem {
  std::int32_t rubSize = 0;
  std::int32_t vtot = 0;
  State start{};
  std::vector<std::unique_ptr<Zone>> zones;  // one per zone number used
  std::vector<Stage> stages;
  // next[m][L-1][a]: the attitude of the cell at home location L, attitude a,
  // after move code m added at the scrambled end (as the dialogue applies it).
  std::uint8_t next[19][kCells][25] = {};
  // The frames the search may solve the state in: the state as it is first,
  // then one rotation for each other way the zones can lie on the cube (see
  // Frames); only the first where the zones do not hold every cell.
  std::vector<Frame> frames;

  void Apply(const State& s, int move, State& out) const {
    const auto& t = next[move];
    for (int L = 0; L < kCells; ++L) out[L] = t[L][s[L]];
  }
};

// Reads "ZQ3.ini", the namelist it names, the indexer's and the move algebra's
// data files and every configured zone, in the working folder. False, with one
// line saying why in `why`, for input that cannot be used.
bool LoadProblem(Problem& p, std::string& why);

struct Limits {
  int maxLength = 30;        // per stage
  // How far the search looks beyond the first stage-optimal line for a
  // shorter whole line: first stages up to `effort` moves longer than the
  // shortest, in every frame (see Frame), each followed by the later stages.
  // 0: the first line found, stage by stage.
  int effort = 2;
  static constexpr int kEffortMost = 6;
  // The most first stages taken of one length in one frame.
  static constexpr std::size_t kFirstStagesEach = 2000;
  double seconds = 0;        // 0: no time limit
  unsigned threads = 1;
  // A stage follows the zones it can by their coordinates (see
  // coordinates.h) from its first iteration that starts after this long,
  // once it has run as long as laying out their tables takes: a short search
  // never pays for that. 0: from the first iteration, whatever it takes.
  double followAfter = 0.25;
  // On the same terms, a zone table of at least this many bytes that is not
  // followed is read packed (packed.h): a smaller one stays in the cache as
  // it is.
  std::int64_t packFrom = std::int64_t{4} << 20;
};

struct StageReport {
  int length = -1;           // moves of the stage's path; -1 when it was not finished
  int startBound = 0;        // the bound of the state the stage started from
  std::uint64_t nodes = 0;   // states expanded
  std::uint64_t children = 0;  // states whose bound was looked up
  int packed = 0;            // bounding zones read packed (packed.h) by the end
  double seconds = 0;
};

enum class Outcome { kSolved, kLimited, kRefused };

struct Result {
  Outcome outcome = Outcome::kRefused;
  std::vector<int> path;     // the moves found (the finished stages' when limited)
  std::string message;       // why it did not finish
  std::vector<StageReport> stages;  // of the line printed
  // The frame of the problem the line was found in: its stages are those of
  // the state as the frame sees it, each move turned back (Frame::back).
  std::size_t frame = 0;
  std::uint64_t firstStages = 0;  // first stages tried, the first line's included
};

Result FindPath(const Problem& p, const Limits& limits);

// Memory that a table or the search cannot do without: thrown where it is
// found wanting and said by the program (one line, exit status 2). `line`
// names what could not be had and how much (io::MemoryLine).
struct ShortOfMemory : std::bad_alloc {
  explicit ShortOfMemory(std::string text) : line(std::move(text)) {}
  const char* what() const noexcept override { return line.c_str(); }
  std::string line;
};

// One line on the error stream, "zq-path: " and `text`: a smaller way the
// search takes where memory or threads cannot be had, said once a run for
// each `kind`.
void Note(std::string_view kind, const std::string& text);

// The proof of a result (proof.cpp): its line applied to the start state with
// the emulator's move table, stage by stage. After each finished stage the
// stage's zones, and the earlier ones it can disturb, must be solved by their
// cells; along the way every bounding zone's Discord must agree with the
// cells (0 exactly where they are solved, never -1) and change by at most one
// a move; and a solved result must leave every cell at home. "" when all
// hold; otherwise one line naming the zone whose table misled the search (or
// the cell left off home).
std::string ProofFault(const Problem& p, const Result& r);

// Where zone z's Discord of the state disagrees with its cells (0 where they
// are not solved, or anything but 0 where they are): one line naming the
// zone and its table; "" when they agree.
std::string Disagreement(const Zone& z, const State& s);

// A cell that no zone holds (in its cells or its solved mask) and that no
// path of the zones can be shown to leave at home: one that is not at home,
// or that a move of some stage takes from home. "" when there is none.
std::string CellNoZoneHolds(const Problem& p);

// The frames of a loaded problem (problem.cpp): the state as it is, and,
// where the zones hold every cell of a whole 3x3x3 and there is more than
// one stage, one rotation for each other set of cells the zones then solve.
void MakeFrames(Problem& p);

// The face (0..5) a move code turns: X-, X+, Y-, Y+, Z-, Z+.
int FaceOf(int move);

}  // namespace zq::path
