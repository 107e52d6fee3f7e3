// The level loop's own tables against the emulator and the indexer: every
// child of many reachable states, in configurations with corners only, edges,
// withheld locations and a cell the indexer does not scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "testutil.h"
#include "workout/expand.h"
#include "workout/fast_expand.h"

namespace {

// One parameter of the suite; SetUp turns cells and moves into Ein.V and Ein.C, keeping their
// order.
struct Configuration {
  const char* name;
  int rubSize;
  std::vector<int> cells;
  std::vector<int> moves;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const Configuration& c, std::ostream* os) { *os << c.name; }

using zqtest::AllMoves;
const std::vector<int> kMinusMoves = zqtest::PocketMoves();

class FastExpansion : public testing::TestWithParam<Configuration> {
 protected:
  void SetUp() override {
    // Kept for TearDown, because the current folder belongs to the whole process and outlasts this
    // test.
    previous_ = std::filesystem::current_path();
    zqtest::CopyDataFiles(dir_.path());
    std::filesystem::current_path(dir_.path());
    const Configuration& c = GetParam();
    // The configuration, emulator and indexer state is global to the process, so what an earlier
    // parameter left must go before Ein is filled and imported.
    zq::ResetConfiguration();
    zq::ResetEmulator();
    zq::ResetIndexer();
    zq::Ein.iType = 5;
    zq::Ein.RubSize = c.rubSize;
    zq::Ein.Vtot = static_cast<int>(c.cells.size());
    // V and C are filled from 1 but the vectors count from 0: for "mixed", V[1] = 9, V[2] = 1 and
    // V[5] = 13.
    for (int i = 1; i <= zq::Ein.Vtot; ++i) zq::Ein.V[i] = c.cells[static_cast<std::size_t>(i - 1)];
    zq::Ein.Ctot = static_cast<int>(c.moves.size());
    for (int i = 1; i <= zq::Ein.Ctot; ++i) zq::Ein.C[i] = c.moves[static_cast<std::size_t>(i - 1)];
    zq::ImportEin();
    solved_.Vtot = static_cast<std::int8_t>(zq::Ein.Vtot);
    // Entries outside 1..Vtot stay at -1, VA[0] included; with seven cells only VA[1] to VA[7]
    // become 1.
    solved_.VA.fill(-1);
    zq::SetText(solved_.cVAsymb, "");
    for (int i = 1; i <= zq::Ein.Vtot; ++i) {
      solved_.VA[i] = 1;
      solved_.cVAsymb[i] = 'a';
    }
    zq::Indexer(0, solved_, 0);  // builds the cell records the tables read
  }
  // Runs before dir_ is destroyed, so the process has left the scratch folder by the time it is
  // removed.
  void TearDown() override { std::filesystem::current_path(previous_); }

  zqtest::TempDir dir_;
  std::filesystem::path previous_;
  zq::SrRecord solved_{};
};

TEST_P(FastExpansion, EveryChildEqualsTheEmulatorsAndTheIndexers) {
  const int Ctot = zq::Work.Ctot;
  // Sized for the largest possible number of children; only the first Ctot entries are compared or
  // walked to.
  std::vector<zq::SrRecord> reference(zq::kMaxChildren);
  zq::ExpandParent(solved_, Ctot, reference.data());  // the first call reads the move table
  zq::ExpansionTables tables;
  ASSERT_TRUE(zq::BuildExpansionTables(tables));

  // A fixed seed, drawn from with plain % instead of a library distribution, gives the same walks
  // everywhere, so the walk and step in a failure message can be reproduced.
  std::mt19937 random(2024);
  // Both are reused from parent to parent, so a field left over from an earlier child would show
  // up as a difference.
  zq::Children fast{};
  zq::SrRecord child{};
  for (int walk = 0; walk < 300; ++walk) {
    zq::SrRecord state = solved_;
    state.Mused = 0;
    // Gives 0 to 24 steps; as the loop below includes k = steps, a walk expands 1 to 25 parents,
    // the first of them the solved state.
    const int steps = static_cast<int>(random() % 25);
    for (int k = 0; k <= steps; ++k) {
      zq::ExpandParent(state, Ctot, reference.data());
      // The parent is expanded once for all its moves; ChildRecord then builds the full record of
      // a single child, where index i stands for move i + 1.
      zq::ExpandFast(tables, state, fast);
      for (int i = 0; i < Ctot; ++i) {
        zq::ChildRecord(tables, state, fast, i, child);
        ASSERT_EQ(child, reference[static_cast<std::size_t>(i)])
            << GetParam().name << ": walk " << walk << " step " << k << " move " << i + 1;
      }
      // The walk follows the reference children, so its path does not depend on the tables under
      // test. The state is a copy, which lets the next round overwrite the array.
      state = reference[random() % static_cast<unsigned>(Ctot)];
      if (state.Mused >= 29) state.Mused = 0;  // keep room for one more move
    }
  }
}

// The configuration's name becomes the last part of the test's name, so each must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Configurations, FastExpansion,
    testing::Values(Configuration{"pocket", 2, {1, 2, 3, 4, 5, 6, 7}, kMinusMoves},
                    // Corner 8 is not scanned on the 2x2x2: radix 1, digit 0.
                    Configuration{"pocket8", 2, {1, 2, 3, 4, 5, 6, 7, 8}, kMinusMoves},
                    Configuration{"corners", 3, {1, 2, 3, 4, 5, 6, 7, 8}, AllMoves()},
                    Configuration{"mixed", 3, {9, 1, 20, 2, 13}, AllMoves()},
                    Configuration{"edges", 3, {9, 10, 11, 12, 13, 14}, AllMoves()},
                    // Nine "-" side moves withhold locations 8, 16, 19 and 20.
                    Configuration{"minus", 3, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 17, 18}, kMinusMoves}),
    [](const testing::TestParamInfo<Configuration>& p) { return std::string(p.param.name); });

}  // namespace
