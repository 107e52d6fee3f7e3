// Reading "Data-Indexer.txt" into the per-home-location cell records AlV.
#include <string>

#include "config/ein.h"
#include "emulator/indexer_data.h"
#include "emulator/model_check.h"
#include "emulator/prepared_indexer.h"
#include "io/io.h"
#include "services/clock.h"
#include "services/report.h"

namespace zq {

// Each read fills a record in three passes: section 1 sets nV, the letters and what follows from
// them, section 2 sets nAaux and section 3 sets nAloc. The fields that describe a state, such as
// nA, nlused and nAcount, stay 0 here; the indexer sets them in its own copies.
Arr<CellRecord, 1, 20> AlV{};

namespace {

constexpr const char* kFile = "Data-Indexer.txt";

// Whether AlV holds the file, and where the section-3 block of each home
// location was read (for a fault that the checks after the read find).
struct IndexerTableState {
  bool read = false;
  // Indexed by home location; entry 0 is never filled and serves as the answer for a home outside
  // 1..20.
  io::LinePlace locationLines[21];
};
IndexerTableState gIndexerTable;

// The state of one pass through the file. Its failure paths close the unit before they stop the
// run, so a new check should go through Bad, Skip or Failed.
struct Reader {
  int unit;
  io::IoStatus st;

  [[noreturn]] void Bad(const char* section, int block, const std::string& what) {
    // Fetched while the unit is still open, so that the message can point at the line just read.
    const io::LinePlace at = io::LastLineRead(unit);
    io::Close(unit);
    io::DataFault(kFile, std::string(section) + ", block " + std::to_string(block), what, &at);
  }
  void Skip(std::string_view layout, const char* where) {
    if (!io::SkipLines(unit, layout, &st)) {
      io::Close(unit);
      io::Abort(std::string(kFile) + " ends within the free-text lines " + where);
    }
  }
  void Failed(const char* section, int block) {
    Bad(section, block, st.eof ? std::string("the file ends before this block is complete")
                               : "unreadable: " + st.message);
  }
  // Called before nV is used as a subscript of AlV. `seen` belongs to one section, so a home may
  // come up once in each; with 20 blocks per section, refusing repeats makes the homes cover 1..20
  // in whatever order they stand.
  std::int32_t Home(const char* section, int block, std::int32_t nV, bool (&seen)[21]) {
    if (nV < 1 || nV > 20) Bad(section, block, "home location " + std::to_string(nV) + " outside 1..20");
    if (seen[nV]) Bad(section, block, "home location " + std::to_string(nV) + " given a second time");
    seen[nV] = true;
    return nV;
  }

  // Section 1: nV and the 24 letters of cAl.
  void Letters(const char* section, int first, int count, bool (&seen)[21]) {
    for (int block = first; block < first + count; ++block) {
      std::int32_t nV = 0;
      char letters[24];
      // Renewed for each block, because the targets refer to this iteration's nV and letters.
      ListTargetsFor(nV, letters);
      if (!io::ReadList(unit, targets, &st)) Failed(section, block);
      Home(section, block, nV, seen);
      CellRecord& r = AlV[nV];
      r.nV = nV;
      for (int j = 1; j <= 24; ++j) {
        const char c = letters[j - 1];
        if (c < 'a' || c > 'x')
          Bad(section, block, "letter '" + std::string(1, c) + "' for attitude " + std::to_string(j) +
                                  " outside \"a\"..\"x\"");
        r.cAl[j] = c;
        // "a" is character 97, so it gives 1, and "x" (120) gives 24.
        r.nAl[j] = c - 96;
      }
      for (int L = 1; L <= 20; ++L) r.lavail[L] = L;
      // Slot k receives k for each letter present, whatever its column: a "c" anywhere in the
      // block sets nAu[3] to 3.
      for (int j = 1; j <= 24; ++j) r.nAu[r.nAl[j]] = r.nAl[j];
    }
  }

  // Sections 2 and 3: nV and 24 whole numbers.
  template <typename Store>
  void Numbers(const char* section, int first, int count, bool (&seen)[21], Store store) {
    for (int block = first; block < first + count; ++block) {
      // Zeros for the items a '/' or a null value leaves as they were: a short
      // block is refused (no home location 0, no location 0), never filled
      // from the previous block.
      std::int32_t v[25] = {};
      // Item 0 is the home location and items 1..24 belong to attitudes 1..24, hence 25 numbers.
      if (!io::ReadInts(unit, v, 25, &st)) Failed(section, block);
      const std::int32_t nV = Home(section, block, v[0], seen);
      // The store gets the reader and the block number as well, so that it can refuse a value
      // through Bad and name the block.
      for (int j = 1; j <= 24; ++j) store(*this, block, AlV[nV], j, v[j]);
      // Section 3 runs last and overwrites what section 2 left here, so after the read the entries
      // point at the location blocks.
      lines[nV] = io::LastLineRead(unit);
    }
  }

  io::ListTarget targets[25];
  io::LinePlace lines[21];  // where the last section's block of each home was read
  void ListTargetsFor(std::int32_t& nV, char (&letters)[24]) {
    targets[0] = io::ListTarget::I32(nV);
    for (int j = 0; j < 24; ++j) {
      // A letter that the read leaves untouched stays blank and then fails the "a".."x" test in
      // Letters.
      letters[j] = ' ';
      targets[j + 1] = io::ListTarget::Txt(&letters[j], 1);
    }
  }
};

void CheckAllPresent(const char* section, const bool (&seen)[21]) {
  for (int nV = 1; nV <= 20; ++nV)
    if (!seen[nV])
      io::Abort(std::string(kFile) + ", " + section + ": no block for home location " + std::to_string(nV));
}

}  // namespace

// Refills AlV from scratch. The table counts as read only after every block has been accepted and
// the optional geometry check has passed.
void ReadIndexerTable() {
  for (CellRecord& r : AlV) r = CellRecord{};
  gIndexerTable.read = false;
  Reader rd{io::JobUnit(units::kDataUnit), {}, {}, {}};
  if (!io::Open(rd.unit, kFile, {io::Status::Old, io::Access::Sequential, io::Action::Read}, &rd.st))
    io::Abort(std::string(kFile) + " cannot be opened for reading: " + rd.st.message + io::kDataFileHint);

  bool seen1[21] = {}, seen2[21] = {}, seen3[21] = {};
  rd.Skip("(////)", "before section 1");
  rd.Letters("section 1", 1, 8, seen1);
  rd.Skip("(/)", "between the corners and edges of section 1");
  rd.Letters("section 1", 9, 12, seen1);
  rd.Skip("(///)", "before section 2");
  // These numbers are stored without a range check, unlike the locations of section 3.
  auto aux = [](Reader&, int, CellRecord& r, int j, std::int32_t v) { r.nAaux[j] = v; };
  rd.Numbers("section 2", 1, 8, seen2, aux);
  rd.Skip("(/)", "between the corners and edges of section 2");
  rd.Numbers("section 2", 9, 12, seen2, aux);
  rd.Skip("(////)", "before section 3");
  // The range check matters beyond this file: the traced scan uses nAloc as a subscript of lavail,
  // which runs from 1 to 20. Section 3 also has no gap between corners and edges, so its 20 blocks
  // are read in one go.
  rd.Numbers("section 3", 1, 20, seen3, [](Reader& r, int block, CellRecord& cell, int j, std::int32_t v) {
    if (v < 1 || v > 20)
      r.Bad("section 3", block, "location " + std::to_string(v) + " for attitude " + std::to_string(j) +
                                    " outside 1..20");
    cell.nAloc[j] = v;
  });
  io::Close(rd.unit);
  CheckAllPresent("section 1", seen1);
  CheckAllPresent("section 2", seen2);
  CheckAllPresent("section 3", seen3);
  // Copied out because the reader ends with this call, while CheckModelAgreement may need the
  // lines later.
  for (int nV = 1; nV <= 20; ++nV) gIndexerTable.locationLines[nV] = rd.lines[nV];
  if (CellRecordChecks()) {
    int home = 0;
    const std::string fault = CellRecordFault(AlV, home);
    if (!fault.empty())
      io::DataFault(kFile, "section 3, the block of home location " + std::to_string(home), fault,
                    &gIndexerTable.locationLines[home]);
  }
  // Must come before the next call, which returns without comparing anything while
  // IndexerTableRead() is false.
  gIndexerTable.read = true;
  CheckModelAgreement();
}

bool IndexerTableRead() { return gIndexerTable.read; }
void ForgetIndexerTable() { gIndexerTable.read = false; }
const io::LinePlace& LocationBlockLine(int home) { return gIndexerTable.locationLines[home < 1 || home > 20 ? 0 : home]; }

// Only the first Vtot entries of Ein.V are looked at; later ones may hold anything. Vtot is tested
// first because it bounds the loop.
void CheckIndexerConfiguration() {
  if (Ein.Vtot < 1 || Ein.Vtot > 20)
    io::Stop("Indexer: Ein%Vtot = " + std::to_string(Ein.Vtot) + " outside 1..20");
  for (int n = 1; n <= Ein.Vtot; ++n)
    if (Ein.V[n] < 1 || Ein.V[n] > 20)
      io::Stop("Indexer: Ein%V(" + std::to_string(n) + ") = " + std::to_string(Ein.V[n]) + " outside 1..20");
}

std::uint32_t WithheldLocations() { return WithheldLocations(Work.RubSize, Work.Ctot); }

// Reads Work at each call, so the answer follows a change of puzzle size without any notice.
bool CellIsScanned(std::int32_t nV) { return CellIsScanned(Work.RubSize, nV); }

// The silent path passes unit 0 and so gets the pause alone; the traced path also gets the stamped
// line when its unit is above 6. Neither caller gives up afterwards: both go on to return the
// index.
void WarnOverflow(std::int32_t nUnit) {
  if (nUnit > 6) {
    Text<22> stamp{};
    SampleClock(stamp);
    io::Write(nUnit, "(/'***** Integer(8) overflowed: @L361 *****',17x,a23,/)",
              {io::Item::Text(stamp.begin(), 22)});
    FlushUt();
  }
  io::Pause("***** Integer(8) overflowed. @L364. Press enter to continue.");
}

}  // namespace zq
