// Which states moves reach: every state made by moves keeps the rules, and
// states made by hand that break one (a corner twisted, an edge flipped, two
// corners or two edges swapped, two cells in one place) are named by the rule
// they break. The hand-made states are built from the cell records'
// locations, not from the geometry the judge derives from the move table.
#include <random>
#include <string>
#include <vector>

#include "emulator/indexer_data.h"
#include "emulator/reachable.h"
#include "model_fixture.h"
#include "symbols/moves.h"

namespace zqtest {
namespace {

using zq::Reach;

const char kParity[] = "the corners are in odd order and the edges in even order, where every move keeps the two alike";
const char kEdgeParity[] = "the corners are in even order and the edges in odd order, where every move keeps the two alike";
const char kTwist[] = "the corners' twists add up to";
const char kFlip[] = "an odd number of edges are flipped, where every move keeps the number even";

class ReachTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    zq::ReadMoveTable();
    zq::ReadIndexerTable();
  }

  static std::vector<int> Solved(int cells) { return std::vector<int>(static_cast<std::size_t>(cells), 1); }

  // The attitudes (by home location) after the move codes, applied as the
  // scramble job applies them.
  static std::vector<int> Apply(std::vector<int> va, const std::vector<int>& codes) {
    for (int m : codes)
      for (std::size_t k = 0; k < va.size(); ++k) va[k] = zq::AECAV(m, va[k], static_cast<int>(k) + 1);
    return va;
  }

  // The location the cell of home `home` is at under attitude a, by the cell records.
  static int Location(int home, int a) { return zq::AlV[home].nAloc[a]; }

  // The attitudes other than 1 that leave the cell of home `home` at location `to`.
  static std::vector<int> AttitudesTo(int home, int to) {
    std::vector<int> out;
    for (int a = 2; a <= 24; ++a)
      if (Location(home, a) == to) out.push_back(a);
    return out;
  }

  // The cells (home locations) that are not at home, unturned.
  static std::vector<int> Moved(const std::vector<int>& va) {
    std::vector<int> out;
    for (std::size_t k = 0; k < va.size(); ++k)
      if (va[k] != 1) out.push_back(static_cast<int>(k) + 1);
    return out;
  }

  static zq::ReachVerdict Judge(int rubSize, const std::vector<int>& va) {
    std::vector<std::int32_t> v(va.begin(), va.end());
    return zq::JudgeReach(rubSize, v);
  }
};

// R U R' U' R' F R2 U' R' U' R U R' F' with R, U, F on three sides that meet
// at a corner: two corners and two edges change places, every cell keeps its
// turn. (Whichever way the table's quarter turns go, the sequence or its
// mirror image is such a swap.)
const std::vector<int> kSwapsOnPlusSides = {3, 11, 4, 12, 4, 6, 14, 12, 4, 12, 3, 11, 4, 5};
const std::vector<int> kSwapsOnMinusSides = {2, 10, 1, 9, 1, 6, 13, 9, 1, 9, 2, 10, 1, 5};

TEST_F(ReachTest, EveryStateThatMovesMakeIsReached) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    const bool cube = trial % 2 == 0;
    std::vector<int> codes;
    const int length = static_cast<int>(rng() % 41);
    for (int k = 0; k < length; ++k) codes.push_back(cube ? static_cast<int>(rng() % 18) + 1 : zq::kPocketMoves[rng() % 9]);
    const std::vector<int> va = Apply(Solved(cube ? 20 : 8), codes);
    const zq::ReachVerdict v = Judge(cube ? 3 : 2, va);
    ASSERT_EQ(v.reach, Reach::kReached) << v.broken << " after " << length << " moves";
    EXPECT_EQ(v.broken, "");
  }
}

TEST_F(ReachTest, TwoCornersAndTwoEdgesSwappedAreReachedOneSwapAloneIsNot) {
  for (const std::vector<int>* codes : {&kSwapsOnPlusSides, &kSwapsOnMinusSides}) {
    const std::vector<int> both = Apply(Solved(20), *codes);
    const std::vector<int> moved = Moved(both);
    ASSERT_EQ(moved.size(), 4u);
    ASSERT_LE(moved[1], 8) << "two corners";
    ASSERT_GE(moved[2], 9) << "two edges";
    for (int k = 0; k < 4; k += 2) {  // each pair has changed places
      const int a = moved[static_cast<std::size_t>(k)], b = moved[static_cast<std::size_t>(k) + 1];
      ASSERT_EQ(Location(a, both[static_cast<std::size_t>(a - 1)]), b);
      ASSERT_EQ(Location(b, both[static_cast<std::size_t>(b - 1)]), a);
    }
    EXPECT_EQ(Judge(3, both).reach, Reach::kReached);

    std::vector<int> corners = both, edges = both;
    for (int h = 9; h <= 20; ++h) corners[static_cast<std::size_t>(h - 1)] = 1;
    for (int h = 1; h <= 8; ++h) edges[static_cast<std::size_t>(h - 1)] = 1;
    const zq::ReachVerdict c = Judge(3, corners), e = Judge(3, edges);
    EXPECT_EQ(c.reach, Reach::kNotReached);
    EXPECT_EQ(c.broken, kParity);
    EXPECT_EQ(e.reach, Reach::kNotReached);
    EXPECT_EQ(e.broken, kEdgeParity);
  }
  // The 2x2x2 reaches every order of its corners: the swap of two is one.
  const std::vector<int> pocket = Apply(Solved(8), kSwapsOnMinusSides);
  ASSERT_EQ(Moved(pocket).size(), 2u);
  EXPECT_EQ(Judge(2, pocket).reach, Reach::kReached);
}

TEST_F(ReachTest, HandMadeStatesNameTheRuleTheyBreak) {
  // A quarter turn of the corners alone, every edge at home: the corners in
  // odd order.
  std::vector<int> cornersTurned = Apply(Solved(20), {1});
  for (int h = 9; h <= 20; ++h) cornersTurned[static_cast<std::size_t>(h - 1)] = 1;
  struct Case {
    const char* name;
    int rubSize;
    std::vector<int> va;
    std::vector<std::string> broken;  // parts of the verdict, in order; empty: reached
  };
  std::vector<Case> cases = {{"a quarter turn of the corners alone", 3, cornersTurned, {kParity}}};
  for (int a : AttitudesTo(1, 1)) {  // both ways of turning corner 1 in its place
    std::vector<int> twisted = Solved(20);
    twisted[0] = a;
    cases.push_back({"one corner twisted", 3, twisted, {kTwist}});
    std::vector<int> pocket = Solved(8);
    pocket[0] = a;
    cases.push_back({"one corner of the 2x2x2 twisted", 2, pocket, {kTwist}});
  }
  ASSERT_EQ(cases.size(), 5u);
  const std::vector<int> flip = AttitudesTo(9, 9);
  ASSERT_EQ(flip.size(), 1u);
  std::vector<int> flipped = Solved(20);
  flipped[8] = flip[0];
  cases.push_back({"one edge flipped", 3, flipped, {kFlip}});
  std::vector<int> twistedAndFlipped = flipped;
  twistedAndFlipped[4] = AttitudesTo(5, 5)[0];
  cases.push_back({"one corner twisted and one edge flipped", 3, twistedAndFlipped, {kTwist, "; ", kFlip}});
  std::vector<int> shared = Solved(20);
  shared[1] = AttitudesTo(2, 1)[0];  // corner 2 where corner 1 is
  cases.push_back({"two cells in one place", 3, shared, {"the cells of home locations 1 and 2 are both at location 1"}});
  std::vector<int> twoFlipped = flipped;
  twoFlipped[9] = AttitudesTo(10, 10)[0];
  cases.push_back({"two edges flipped", 3, twoFlipped, {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const zq::ReachVerdict v = Judge(c.rubSize, c.va);
    if (c.broken.empty()) {
      EXPECT_EQ(v.reach, Reach::kReached) << v.broken;
      continue;
    }
    EXPECT_EQ(v.reach, Reach::kNotReached);
    std::size_t at = 0;
    for (const std::string& part : c.broken) {
      at = v.broken.find(part, at);
      ASSERT_NE(at, std::string::npos) << v.broken;
    }
  }
}

TEST_F(ReachTest, MissingCellsAndOtherPuzzlesAreNotJudged) {
  std::vector<int> missing = Apply(Solved(20), {1});
  missing[0] = 0;  // no cell at home 1
  for (const auto& [rubSize, va] : std::vector<std::pair<int, std::vector<int>>>{
           {3, missing}, {3, Solved(19)}, {2, Solved(7)}, {4, Solved(20)}, {3, {25, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}}) {
    const zq::ReachVerdict v = Judge(rubSize, va);
    EXPECT_EQ(v.reach, Reach::kNotJudged) << rubSize << " " << va.size();
    EXPECT_EQ(v.broken, "");
  }
  // The 2x2x2 reads its eight corners only, whatever follows them.
  std::vector<int> pocket = Apply(Solved(20), {1, 5, 9});
  for (int h = 9; h <= 20; ++h) pocket[static_cast<std::size_t>(h - 1)] = 0;
  EXPECT_EQ(Judge(2, pocket).reach, Reach::kReached);
  // Without the move table there is no geometry to judge by.
  zq::ResetEmulator();
  EXPECT_EQ(Judge(3, Solved(20)).reach, Reach::kNotJudged);
}

}  // namespace
}  // namespace zqtest
