// The discord lookup against zone files that real searches wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "concat/zones.h"
#include "config/ein.h"
#include "emulator/indexer.h"
#include "solve/atod.h"
#include "solve/zone_files.h"
#include "workout/capture.h"

namespace zqtest {
namespace {

using zq::AttVec;
using Discords = zq::Arr<std::int32_t, 0, 9>;

// Checks the lookup that turns a puzzle state into one Discord per zone. Load puts the zone list
// into the shared zq::Ein and makes the first call, which only reads the tables, so a test runs it
// before asking Eval for real lookups. States come from search records through StateOf, or from
// the solved puzzle with cells changed by hand. A record's Mused is the value expected for its own
// state, and -1 is expected where a zone rejects or does not know the state.
class AtoDTest : public WithFreshAtoD {
 protected:
  // Configures the zones (zone number, record file) and makes the first call.
  // Returns what that call printed on the console.
  std::string Load(const std::vector<std::pair<int, std::string>>& zones) {
    // Z is filled from index 1 in list order, while the file names are indexed by zone number: for
    // zones {9, 6}, Z[1] = 9 and Z[2] = 6, with the names in slots 9 and 6.
    zq::Ein.Ztot = static_cast<int>(zones.size());
    int k = 0;
    for (const auto& [z, file] : zones) {
      zq::Ein.Z[++k] = z;
      zq::SetText(zq::Ein.cZrFilename[z], file);
    }
    Discords d{};
    // A nonzero start value, so the zeros checked below must have been written by the call.
    d.fill(5);
    const AttVec none{};
    const std::string shown = ConsoleOf([&] { zq::AtoD(20, none, d, 0); });
    for (int z = 0; z <= 9; ++z) EXPECT_EQ(d[z], 0) << "the first call only loads";
    return shown;
  }

  static Discords Eval(int cells, const AttVec& v) {
    Discords d{};
    // A copy of the whole record, because the lookup works through the shared Ein and must leave
    // no trace in it for the next call.
    const zq::EinRecord before = zq::Ein;
    zq::AtoD(static_cast<std::int8_t>(cells), v, d, 0);
    EXPECT_EQ(zq::Ein, before) << "Ein is put back";
    return d;
  }

  // The puzzle state in which the zone cells hold a search record's attitudes.
  static AttVec StateOf(const zq::EinRecord& zone, const zq::SrRecord& rec, int cells) {
    // Cells outside the zone stay solved. Position j in the record belongs to cell V[j], not to
    // cell j.
    AttVec v = Solved(cells);
    for (int j = 1; j <= zone.Vtot; ++j) v[zone.V[j]] = rec.VA[j];
    return v;
  }
};

TEST_F(AtoDTest, TheFirstCallLoadsEveryZoneAndSaysSo) {
  const std::string shown = Load({{1, "Pocket3-Ein.bim"}, {2, "Edges-Ein.bim"}, {3, "Corners-Ein.bim"}});
  EXPECT_TRUE(Contains(shown, "AtoD():  initialization & data import:")) << shown;
  EXPECT_TRUE(Contains(shown, "Subroutine AtoD(): initialized."));
  EXPECT_TRUE(Contains(shown, "\a"));
  EXPECT_EQ(zq::Ztot, 3);
  EXPECT_EQ(zq::EinW[2].Vtot, 2);
  EXPECT_EQ(zq::ZoneTableSize(1), ReadZoneRecord(Dir(), "Pocket3").Zonebimsize);
  EXPECT_GT(zq::ZoneTableSize(3), 0);
}

TEST_F(AtoDTest, TheSolvedPuzzleHasDiscordZeroInEveryZone) {
  Load({{1, "Pocket3-Ein.bim"}, {2, "Edges-Ein.bim"}, {3, "Corners-Ein.bim"}});
  const Discords d = Eval(20, Solved(20));
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[3], 0);
  EXPECT_EQ(d[0], 0);
}

TEST_F(AtoDTest, EveryStateTheSearchFoundHasItsDistanceAsDiscord) {
  Load({{1, "Pocket3-Ein.bim"}, {2, "Edges-Ein.bim"}});
  struct Zone { int z; const char* root; int cells; };
  for (const Zone zone : {Zone{1, "Pocket3", 8}, Zone{2, "Edges", 20}}) {
    const zq::EinRecord rec = ReadZoneRecord(Dir(), zone.root);
    const auto states = ZoneStates(Dir(), zone.root);
    // Without this an empty or tiny record list would let the loop below pass while testing almost
    // nothing.
    ASSERT_GT(states.size(), 100u);
    int deepest = 0;
    for (const zq::SrRecord& s : states) {
      const Discords d = Eval(zone.cells, StateOf(rec, s, zone.cells));
      ASSERT_EQ(d[zone.z], s.Mused) << zone.root << " record " << s.nS8;
      deepest = std::max<int>(deepest, s.Mused);
    }
    EXPECT_GE(deepest, 3) << "states at several distances were tried";
  }
}

TEST_F(AtoDTest, ZoneNumbersUpToNineWork) {
  // Records of searches made for zones 9 and 6.
  for (const auto& [root, z] : {std::pair<const char*, int>{"Pocket3", 9}, {"Masked", 6}}) {
    zq::EinRecord e = ReadZoneRecord(Dir(), root);
    // The record's own zone number is rewritten to match the slot it is loaded into.
    e.nZ = z;
    WriteZoneRecord(Dir().file("Zone" + std::to_string(z) + "-Ein.bim"), e);
  }
  Load({{9, "Zone9-Ein.bim"}, {6, "Zone6-Ein.bim"}});
  const auto states = ZoneStates(Dir(), "Pocket3");
  const zq::EinRecord rec = ReadZoneRecord(Dir(), "Pocket3");
  const zq::SrRecord& s = states.back();
  const Discords d = Eval(8, StateOf(rec, s, 8));
  EXPECT_EQ(d[9], s.Mused);
  EXPECT_EQ(d[6], s.Mused);
  EXPECT_EQ(d[0], d[1]) << "the 2x2x2 \"now\" is zone 1";
}

TEST_F(AtoDTest, TheMasksRejectAsTheZoneRecordSays) {
  Load({{1, "Pocket3-Ein.bim"}, {4, "Masked-Ein.bim"}});
  const zq::EinRecord rec = ReadZoneRecord(Dir(), "Pocket3");
  const zq::SrRecord s = ZoneStates(Dir(), "Pocket3")[5];

  AttVec v = StateOf(rec, s, 8);
  Discords d = Eval(8, v);
  EXPECT_EQ(d[4], s.Mused) << "corner 5 home: the solved mask lets it through";

  AttVec turned = Solved(8);
  // Corner 5 lies outside the cells of zone 1, so that zone still reads 0, while the mask of zone
  // 4 looks at the corner and rejects the state.
  turned[5] = 2;  // the zone's own cells solved, but corner 5 is not
  d = Eval(8, turned);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[4], -1);

  for (int missing : {0, -1}) {
    AttVec gap = v;
    gap[2] = missing;  // a cell the need mask names has no attitude
    d = Eval(8, gap);
    EXPECT_EQ(d[4], -1) << missing;
    EXPECT_EQ(d[1], -1) << "zone 1 has no mask, but cannot index a cell without attitude";
  }
}

TEST_F(AtoDTest, TheCombined3x3x3ValueSumsZonesTwoAndThree) {
  Load({{1, "Pocket3-Ein.bim"}, {2, "Edges-Ein.bim"}, {3, "Corners-Ein.bim"}});
  const zq::EinRecord edges = ReadZoneRecord(Dir(), "Edges"), corners = ReadZoneRecord(Dir(), "Corners");
  const zq::SrRecord e = ZoneStates(Dir(), "Edges").back(), c = ZoneStates(Dir(), "Corners").back();
  // Both distances must be above zero; otherwise the sum could equal one zone's value alone and
  // the rejection checks below would prove nothing.
  ASSERT_GT(e.Mused, 0);
  ASSERT_GT(c.Mused, 0);
  AttVec both = StateOf(edges, e, 20);
  // Only corner cells are overwritten, so the edge zone's attitudes from the line above survive
  // and both zones are disturbed at once.
  for (int j = 1; j <= corners.Vtot; ++j) both[corners.V[j]] = c.VA[j];

  Discords d = Eval(20, both);
  EXPECT_EQ(d[2], e.Mused);
  EXPECT_EQ(d[3], c.Mused);
  EXPECT_EQ(d[0], e.Mused + c.Mused);

  AttVec noEdge = both;
  // A rejected zone must drop out of the sum. Adding its -1 would give c.Mused - 1 instead of
  // c.Mused.
  noEdge[9] = 0;
  d = Eval(20, noEdge);
  EXPECT_EQ(d[2], -1);
  EXPECT_EQ(d[0], c.Mused) << "zone 2 rejected: zone 3 alone";

  AttVec noCorner = both;
  noCorner[1] = 0;
  d = Eval(20, noCorner);
  EXPECT_EQ(d[0], e.Mused) << "zone 3 rejected: zone 2 alone";

  // Cell 9 is already empty here, so clearing corner 1 as well makes both zones reject.
  noEdge[1] = 0;
  d = Eval(20, noEdge);
  EXPECT_EQ(d[0], -1) << "both rejected";

  d = Eval(8, both);
  EXPECT_EQ(d[0], d[1]) << "any other cell count: zone 1";
}

TEST_F(AtoDTest, ALookupLeavesTheLastZonesPuzzleSizeAndMoveCountInTheWorkingCopies) {
  Load({{2, "Edges-Ein.bim"}, {1, "Pocket3-Ein.bim"}});
  const zq::EinRecord pocket = ReadZoneRecord(Dir(), "Pocket3"), edges = ReadZoneRecord(Dir(), "Edges");
  // The two zones must differ in both values, or the checks at the end could not tell which zone
  // was looked up last.
  ASSERT_NE(pocket.RubSize, edges.RubSize);
  ASSERT_NE(pocket.Ctot, edges.Ctot);
  // Cleared after loading, so the values found later come from the lookup and not from the first
  // call.
  zq::Work.RubSize = 0;
  zq::Work.Ctot = 0;
  const Discords d = Eval(20, Solved(20));
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(zq::Work.RubSize, pocket.RubSize) << "zone 1 is the last one the list names";
  EXPECT_EQ(zq::Work.Ctot, pocket.Ctot);
}

TEST_F(AtoDTest, AStateTheSearchNeverReachedReadsMinusOne) {
  Load({{1, "Shallow-Ein.bim"}});
  const zq::EinRecord rec = ReadZoneRecord(Dir(), "Pocket3");
  for (const zq::SrRecord& s : ZoneStates(Dir(), "Pocket3")) {
    // A state four moves deep in the Pocket3 search is absent from the Shallow table, and absence
    // must read -1 rather than a distance. The first such state is enough.
    if (s.Mused != 4) continue;
    const Discords d = Eval(8, StateOf(rec, s, 8));
    EXPECT_EQ(d[1], -1);
    break;
  }
}

TEST_F(AtoDTest, ALongNameRootStillNamesItsTable) {
  ASSERT_GT(std::string(kLongRoot).size() + 12, 40u);
  Load({{5, std::string(kLongRoot) + "-Ein.bim"}});
  ASSERT_GT(zq::ZoneTableSize(5), 0) << "the table was read by its whole name";
  EXPECT_EQ(Eval(20, Solved(20))[5], 0);
  AttVec turned = Solved(20);
  // Attitude 2 on corner 4 is what move 3 gives, so one move solves it and the Discord is 1.
  turned[4] = 2;  // one X+ quarter turn
  EXPECT_EQ(Eval(20, turned)[5], 1);
}

}  // namespace
}  // namespace zqtest
