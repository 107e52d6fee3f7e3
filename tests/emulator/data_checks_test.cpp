// The four data files are checked for consistency when they are read, not
// only for range: each edit below keeps every value inside its range, and
// each is refused with the file, the block or line, what is wrong and the
// line as it was read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "concat/concatenate.h"
#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "testutil.h"
#include "workout/capture.h"

namespace zqtest {
namespace {

// The numbers of a data line, and the line written back in the files' form.
std::vector<int> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<int> v;
  for (int x; in >> x;) v.push_back(x);
  return v;
}
std::string Join(const std::vector<int>& v) {
  std::ostringstream out;
  for (int x : v) out << std::setw(3) << x;
  return out.str();
}

// Sets item `k` (from 0) of line `index` (from 0) of a data file.
void SetItem(const TempDir& dir, const char* file, std::size_t index, std::size_t k, int value) {
  std::vector<std::string> lines = Lines(ReadFile(dir.file(file)));
  ASSERT_LT(index, lines.size());
  std::vector<int> v = Numbers(lines[index]);
  ASSERT_LT(k, v.size());
  v[k] = value;
  lines[index] = Join(v);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  WriteFile(dir.file(file), text);
}
int Item(const TempDir& dir, const char* file, std::size_t index, std::size_t k) {
  return Numbers(Lines(ReadFile(dir.file(file)))[index])[k];
}

// Lines (from 0) of the blocks: the move table's block of (home L, attitude
// a), the indexer's location block of a home, the rows of the two algebra files.
std::size_t MoveBlock(const TempDir& dir, int L, int a) {
  const std::vector<std::string> lines = Lines(ReadFile(dir.file("Data-Emulator.txt")));
  for (std::size_t i = 5; i < lines.size(); ++i) {
    const std::vector<int> v = Numbers(lines[i]);
    if (v.size() >= 2 && v[0] == L && v[1] == a) return i;
  }
  ADD_FAILURE() << "no block " << L << ", " << a;
  return 0;
}
std::size_t LocationBlock(int home) { return 5 + 8 + 2 + 12 + 4 + 8 + 2 + 12 + 5 + static_cast<std::size_t>(home) - 1; }
std::size_t LocationRow(int home) { return 3 + static_cast<std::size_t>(home); }
std::size_t ProductRow(int aNext) { return 3 + static_cast<std::size_t>(aNext) - 1; }

// Reads all four files as a run does: the move table, the cell records, the
// two algebra tables.
void ReadAllIn(const TempDir& dir) {
  ConsoleToStderr();
  if (chdir(dir.path().c_str()) != 0) _exit(3);
  zq::ResetConfiguration();
  zq::ResetEmulator();
  zq::ResetIndexer();
  zq::ResetConcatenate();
  zq::Work.RubSize = 3;
  zq::Ein.Vtot = 20;
  for (int i = 1; i <= 20; ++i) zq::Ein.V[i] = i, zq::Ein.VA[i] = 1;
  zq::SrRecord sr{};
  sr.Vtot = 20;
  for (int i = 1; i <= 20; ++i) sr.VA[i] = 1;
  std::int32_t nce = 0;
  zq::EmulatorRC(sr, 1, sr, nce, 0);
  zq::Ein.Vtot = 8;
  zq::Indexer(0, sr, 0);
  zq::AttVec a{}, out{};
  for (int i = 1; i <= 20; ++i) a[i] = 1;
  zq::Concatenate(20, out, a, a, 0);
  _exit(0);
}

struct Corruption {
  const char* name;
  void (*spoil)(const TempDir& dir);
  const char* message;  // a regular expression for the stop line
};

const Corruption kCorruptions[] = {
    {"a move no longer one to one",  // location 3, attitude 20, move 10: 11 becomes 18
     [](const TempDir& d) {
       const std::size_t b = MoveBlock(d, 3, 20);
       ASSERT_EQ(Item(d, "Data-Emulator.txt", b, 2 + 10), 11);
       SetItem(d, "Data-Emulator.txt", b, 2 + 10, 18);
     },
     "Data-Emulator.txt, block [0-9]+ of 648: move code 10 is not one to one at home location 3: attitudes [0-9]+ and "
     "[0-9]+ both become 18; line [0-9]+: \"  3 20"},
    {"the no-move column moving a cell",
     [](const TempDir& d) {
       const std::size_t a = MoveBlock(d, 5, 2), b = MoveBlock(d, 5, 3);
       SetItem(d, "Data-Emulator.txt", a, 2, 3);
       SetItem(d, "Data-Emulator.txt", b, 2, 2);
     },
     "Data-Emulator.txt, block [0-9]+ of 648: move code 0 \\(no move\\) turns attitude 2 into 3; line [0-9]+: \"  5  2"},
    {"two cells of one location sent apart",  // a swap keeps the column one to one
     [](const TempDir& d) {
       const std::size_t a = MoveBlock(d, 1, 1), b = MoveBlock(d, 1, 2);
       const int x = Item(d, "Data-Emulator.txt", a, 2 + 1), y = Item(d, "Data-Emulator.txt", b, 2 + 1);
       SetItem(d, "Data-Emulator.txt", a, 2 + 1, y);
       SetItem(d, "Data-Emulator.txt", b, 2 + 1, x);
     },
     "Data-Indexer.txt, section 3, the block of home location [0-9]+: move code 1 .*\\(against Data-Emulator.txt\\); "
     "line [0-9]+: \""},
    {"a home away from home",
     [](const TempDir& d) { SetItem(d, "Data-Indexer.txt", LocationBlock(1), 1, 3); },
     "Data-Indexer.txt, section 3, the block of home location 1: home location 1 under attitude 1 is at location 3, not "
     "at home; line 59: \"  1  3"},
    {"an edge at a corner",
     [](const TempDir& d) { SetItem(d, "Data-Indexer.txt", LocationBlock(9), 5, 1); },
     "Data-Indexer.txt, section 3, the block of home location 9: home location 9 \\(an edge\\) under attitude 5 is at "
     "location 1 \\(a corner\\); line 67: \"  9"},
    {"two attitudes of a corner swapped",
     [](const TempDir& d) {
       // Attitudes 2 and the first later one at another corner trade places.
       const std::vector<int> v = Numbers(Lines(ReadFile(d.file("Data-Indexer.txt")))[LocationBlock(2)]);
       std::size_t k = 3;
       while (k < v.size() && v[k] == v[2]) ++k;
       ASSERT_LT(k, v.size());
       SetItem(d, "Data-Indexer.txt", LocationBlock(2), 2, v[k]);
       SetItem(d, "Data-Indexer.txt", LocationBlock(2), k, v[2]);
     },
     "Data-Indexer.txt, section 3, the block of home location 2: move code [0-9]+ .*\\(against Data-Emulator.txt\\)"},
    {"a product twice in a line",
     [](const TempDir& d) { SetItem(d, "Data-AttConcat.txt", ProductRow(2), 2, Item(d, "Data-AttConcat.txt", ProductRow(2), 3)); },
     "Data-AttConcat.txt, line for attitude 2: attitude [0-9]+ appears twice in this line: one turn has no single "
     "undoing; line 5: \"  2"},
    {"two lines of products swapped",
     [](const TempDir& d) {
       for (std::size_t k = 0; k < 24; ++k) {
         const int x = Item(d, "Data-AttConcat.txt", ProductRow(2), k), y = Item(d, "Data-AttConcat.txt", ProductRow(3), k);
         SetItem(d, "Data-AttConcat.txt", ProductRow(2), k, y);
         SetItem(d, "Data-AttConcat.txt", ProductRow(3), k, x);
       }
     },
     "Data-AttConcat.txt, line for attitude [0-9]+: attitude 1 is not the identity"},
    {"attitude 1 moving a cell",
     [](const TempDir& d) { SetItem(d, "Data-nLAV.txt", LocationRow(4), 0, 5); },
     "Data-nLAV.txt, line for home location 4: attitude 1 puts home location 4 at location 5; line 8: \"  5"},
    {"a location that does not move with the turns",
     [](const TempDir& d) {
       const int x = Item(d, "Data-nLAV.txt", LocationRow(6), 2), y = Item(d, "Data-nLAV.txt", LocationRow(6), 3);
       ASSERT_NE(x, y);
       SetItem(d, "Data-nLAV.txt", LocationRow(6), 2, y);
       SetItem(d, "Data-nLAV.txt", LocationRow(6), 3, x);
     },
     "Data-nLAV.txt, line for home location [0-9]+: attitude [0-9]+ followed by [0-9]+ \\([0-9]+ in Data-AttConcat.txt\\) "
     "puts it at location [0-9]+, the two turns one after the other at [0-9]+; line [0-9]+: \""},
};

TEST(DataChecks, InRangeCorruptionsAreRefusedNamingFileBlockAndLine) {
  for (const Corruption& c : kCorruptions) {
    TempDir dir;
    CopyDataFiles(dir.path());
    c.spoil(dir);
    EXPECT_EXIT(ReadAllIn(dir), testing::ExitedWithCode(1), c.message) << c.name;
  }
}

TEST(DataChecks, TheShippedFilesPassEveryCheck) {
  TempDir dir;
  CopyDataFiles(dir.path());
  EXPECT_EXIT(ReadAllIn(dir), testing::ExitedWithCode(0), "");
}

// Any change of one attitude that a cell can reach breaks its column's
// permutation: random single edits are all refused.
TEST(DataChecks, EverySingleEditOfAReachableMoveEntryIsRefused) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> home(1, 20), att(1, 24), column(0, 19), delta(1, 23);
  for (int trial = 0; trial < 30; ++trial) {
    TempDir dir;
    CopyDataFiles(dir.path());
    const int L = home(rng), a = att(rng), m = column(rng);
    const std::size_t b = MoveBlock(dir, L, a);
    const int old = Item(dir, "Data-Emulator.txt", b, 2 + static_cast<std::size_t>(m));
    const int now = (old - 1 + delta(rng)) % 24 + 1;
    SetItem(dir, "Data-Emulator.txt", b, 2 + static_cast<std::size_t>(m), now);
    EXPECT_EXIT(ReadAllIn(dir), testing::ExitedWithCode(1), "Data-Emulator.txt, block [0-9]+ of 648: move code")
        << "home " << L << ", attitude " << a << ", move " << m << ": " << old << " -> " << now;
  }
}

}  // namespace
}  // namespace zqtest
