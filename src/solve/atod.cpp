#include "solve/atod.h"

#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <system_error>

#include "concat/zones.h"
#include "config/config.h"
#include "config/ein.h"
#include "config/print_erec.h"
#include "emulator/indexer.h"
#include "emulator/print_sr.h"
#include "emulator/sr_record.h"
#include "io/io.h"
#include "services/report.h"
#include "solve/zone_check.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

// The tool's working record. The masks and table names have room for every
// zone number the zone list allows.
struct DiscordWork {
  Arr<std::int32_t, 1, 20> VA{};
  Arr<Arr<std::int32_t, 1, 20>, 1, kZones> Maskneed{};
  Arr<Arr<std::int32_t, 1, 20>, 1, kZones> Maskfor1{};
  Arr<Text<60>, 1, kZones> cVgFilename{};
};

DiscordWork Vg{};

// One distance table per zone number, indexed from 1 (entry k at [k - 1]).
// A zone has a table only when its record was read and its table file was
// read whole; every other zone gives -1.
struct ZoneTable {
  std::unique_ptr<std::int8_t[]> entries;
  std::int64_t size = 0;
  bool loaded = false;
};

// What the lookup keeps for the run besides Vg: whether the zones are
// loaded, their tables, and the SR record the indexer is given.
struct ZoneLookup {
  bool initialized = false;
  Arr<ZoneTable, 1, kZones> tables{};
  SrRecord SR{};
};
ZoneLookup gLookup;

// The zone view of the configuration. The indexer takes the cell count and
// the cells from Ein, and the puzzle size and the length of the move list
// from the working copies (Work.RubSize, Work.Ctot); a zone's table was
// written by a search that indexed only the zone's cells. So, while a view is
// open, the run's Ein is put aside and Ein is a blank record; Show(z) fills
// in the zone's number, cell count, cells and move count, and sets
// Work.RubSize and Work.Ctot to the zone's, so that the indexer numbers the
// state as the zone's own search did. Closing the view gives the run its Ein
// back. Work.RubSize and Work.Ctot are left as the last zone shown set them:
// the solver goes on with those values after a lookup.
class ZoneView {
 public:
  ZoneView() : run_(Ein) { Ein = EinRecord{}; }
  ~ZoneView() { Close(); }
  ZoneView(const ZoneView&) = delete;
  ZoneView& operator=(const ZoneView&) = delete;

  // The run's own record, as it was when the view opened.
  const EinRecord& Run() const { return run_; }
  // Ein blank again: no zone shown.
  void Blank() { Ein = EinRecord{}; }
  // Ein shows zone z, whose record is `zone`; Work takes the zone's puzzle size and move count.
  void Show(int z, const EinRecord& zone) {
    Ein.nZ = z;
    Ein.Vtot = zone.Vtot;
    Ein.Ctot = zone.Ctot;
    for (int j = 1; j <= zone.Vtot; ++j) Ein.V[j] = zone.V[j];
    Work.RubSize = zone.RubSize;
    Work.Ctot = zone.Ctot;
  }
  // The run's Ein back (also before a stop that ends the run inside the view).
  void Close() {
    if (open_) Ein = run_;
    open_ = false;
  }

 private:
  EinRecord run_;
  bool open_ = true;
};

// A zone that disagrees with the run or with itself gives no Discord for the
// whole run: one line says which file and what.
int ZonesInUse() { return Ztot < 0 ? 0 : (Ztot > kZones ? kZones : Ztot); }
int CellsOf(std::int8_t VtotL) { return VtotL < 0 ? 0 : (VtotL > 20 ? 20 : VtotL); }

// The 20 entries as "8i3,'|',i2,11i3".
void MaskLine(std::int32_t Ut_, std::string_view layout, const Arr<std::int32_t, 1, 20>& v, int z) {
  if (z > 0)
    io::Write(Ut_, layout, {io::Item(z), io::Item::Ints(v.at(1), 20)});
  else
    io::Write(Ut_, layout, {io::Item::Ints(v.at(1), 20)});
}

// The error-stream line of zone z whose record file cannot be used: the file,
// what is wrong with it, and the search that makes it.
std::string ZoneHint(int z, std::string_view file, std::string_view what) {
  const std::string zone = std::to_string(z);
  constexpr std::string_view kSuffix = "-Ein.bim";
  std::string line = "zone " + zone + ": ";
  if (file.empty()) {
    line += "no record file is named (Ein%cZrFilename(" + zone + ") is empty); a search (Ein%iType = 5) "
            "with Ein%nZ = " + zone + " writes <Ein%NameRoot>-Ein.bim, the file to name there";
    return line;
  }
  line += std::string(file) + " " + std::string(what) + "; ";
  if (file.size() > kSuffix.size() && file.ends_with(kSuffix)) {
    const std::string_view root = file.substr(0, file.size() - kSuffix.size());
    line += "a search (Ein%iType = 5) with Ein%NameRoot = '" + std::string(root) + "' and Ein%nZ = " + zone +
            " makes it and " + std::string(root) + "-RrToDis.bim, which both belong in this folder";
  } else {
    line += "a search (Ein%iType = 5) with Ein%nZ = " + zone +
            " writes <Ein%NameRoot>-Ein.bim, the file to name in Ein%cZrFilename(" + zone + ")";
  }
  return line;
}

// A zone the run goes on without: named on the error stream, and the run's
// exit status says so.
void ZoneLeftOut(const EinRecord& run, int z, std::string_view what) {
  io::ErrorLine(ZoneHint(z, Trim(run.cZrFilename[z]), what));
  NoteIncompleteInput();
}

// Reads record 1 of the zone's record file into EinW(z), keeping its bytes
// for the checksum. False, with the reason in `why`, on any failure.
bool ReadZoneRecord(int z, std::string_view name, std::uint8_t (&bytes)[kEinBytes], std::string& why) {
  const int unit = io::JobUnit(units::kDataUnit);
  io::IoStatus st;
  bool ok = io::Open(unit, name, {io::Status::Old, io::Access::Direct, io::Action::Read, kEinBytes}, &st) &&
            io::ReadRecord(unit, 1, bytes, &st);
  io::Close(unit);
  if (ok) UnpackEin(bytes, EinW[z]);
  if (!ok) why = st.message;
  return ok;
}

// The table file must be a regular file of exactly Zonebimsize one-byte
// entries: a file of another size belongs to another search, and reading it
// would index wrongly; a FIFO or a device would keep the read waiting.
bool TableFileFits(std::string_view name, std::int64_t size, std::string& why) {
  why = "which is missing or does not hold its " + std::to_string(size) + " entries";
  if (size < 1 || name.empty()) return false;
  std::error_code ec;
  const std::filesystem::path path{std::string(name)};
  const auto kind = std::filesystem::status(path, ec).type();
  if (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found) {
    why = "which is not a regular file";
    return false;
  }
  const auto bytes = std::filesystem::file_size(path, ec);
  return !ec && bytes == static_cast<std::uintmax_t>(size);
}

void LoadTable(const EinRecord& run, int z, const ZoneSums& sums) {
  ZoneTable& t = gLookup.tables[z];
  t = ZoneTable{};
  const std::int64_t size = EinW[z].Zonebimsize;
  const std::string_view name = Trim(Vg.cVgFilename[z]);
  std::string unfit;
  if (!TableFileFits(name, size, unfit)) {
    ZoneLeftOut(run, z, "names the distance table \"" + std::string(name) + "\", " + unfit);
    io::Pause("Error reading the binary Discord file. Press enter to continue.");
    return;
  }
  t.entries.reset(new (std::nothrow) std::int8_t[static_cast<std::size_t>(size)]);
  if (!t.entries) {
    io::Write(Us, "('  ...Allocation failed. iAlloc =',i6)", {io::Item(1)});
    FlushUt();
    io::NoMemory("the solver", static_cast<std::uint64_t>(size),
                 "for zone " + std::to_string(z) + "'s distance table " + std::string(name),
                 "Halt: ZQ6-RS-Solve @L538");
  }
  t.size = size;
  for (std::int64_t k = 0; k < size; ++k) t.entries[k] = -2;

  const int unit = io::JobUnit(units::kDataUnit);
  io::IoStatus st;
  const bool ok = io::Open(unit, name, {io::Status::Old, io::Access::Direct, io::Action::Read, size}, &st) &&
                  io::ReadRecord(unit, 1,
                                 std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(t.entries.get()),
                                                         static_cast<std::size_t>(size)),
                                 &st);
  io::Close(unit);
  if (!ok) {
    ZoneLeftOut(run, z, "names the distance table \"" + std::string(name) + "\", which cannot be read: " + st.message);
    io::Pause("Error reading the binary Discord file. Press enter to continue.");
    return;
  }
  std::string why;
  // The bytes read, against what the search that wrote them says of them.
  const std::span<const std::uint8_t> loaded(reinterpret_cast<const std::uint8_t*>(t.entries.get()),
                                             static_cast<std::size_t>(size));
  if (!CheckZoneBytes(sums, name, loaded, why)) {
    ZoneLeftOut(run, z, "is not used: " + why);
    t = ZoneTable{};
    return;
  }
  if (!CheckZoneTable(EinW[z], t.entries.get(), size, why)) {
    ZoneLeftOut(run, z, "is not used: its table " + std::string(name) + " is refused (" + why + ")");
    t = ZoneTable{};
    return;
  }
  if (!sums.present) io::ErrorLine(UnverifiedZoneNote(z, Trim(run.cZrFilename[z]), name));
  t.loaded = true;
  Vg.Maskneed[z] = EinW[z].ZMaskNeed;
  Vg.Maskfor1[z] = EinW[z].ZMaskfora;
}

void Initialize(Arr<std::int32_t, 0, 9>& iDiscord, std::int32_t Ut_) {
  // The run's puzzle size, which every zone must share.
  const std::int32_t runRubSize = Work.RubSize;
  ZoneView view;
  const EinRecord& run = view.Run();
  Vg = DiscordWork{};
  for (ZoneTable& t : gLookup.tables) t = ZoneTable{};

  io::Write(Us, "(/'AtoD():  initialization & data import:')");
  if (io::Traces(Ut_)) io::Write(Ut_, "(/'AtoD():  initialization & data import:  @L484')");
  const SrRecord empty{};
  PrintSRrec(empty, Ut_, "Input to AtoD", 13);

  for (EinRecord& e : EinW) e = EinRecord{};
  Ztot = run.Ztot;
  Z.fill(0);
  for (int k = 1; k <= ZonesInUse(); ++k) Z[k] = run.Z[k];
  if (io::Traces(Ut_)) io::Write(Ut_, "('Ztot=',i2,2x,9i2)", {io::Item(Ztot), io::Item::Ints(Z.at(1), 9)});

  for (int k = 1; k <= ZonesInUse(); ++k) {
    const int z = Z[k];
    if (z < 1 || z > kZones) {
      if (io::Traces(Ut_)) io::Write(Ut_, "('nZ=',i2,2x,a60)", {io::Item(z), io::Item("")});
      continue;  // names no zone: it gives -1 at every evaluation
    }
    const Text<60>& file = run.cZrFilename[z];
    const io::Item fileItem = io::Item::Text(file.begin(), 60);
    if (io::Traces(Ut_)) io::Write(Ut_, "('nZ=',i2,2x,a60)", {io::Item(z), fileItem});
    if (Trim(file).empty() || !io::Exists(Trim(file))) {
      io::Write(Us, "('Did not find: ',a60))", {fileItem});
      ZoneLeftOut(run, z, "is not in this folder");
      continue;
    }
    std::uint8_t recordBytes[kEinBytes];
    std::string why;
    bool recordRead = ReadZoneRecord(z, Trim(file), recordBytes, why);
    if (!recordRead) {
      ZoneLeftOut(run, z, "cannot be read as a zone record (one record of " + std::to_string(kEinBytes) +
                              " bytes): " + why);
      io::Pause("Error reading the file. Press enter to continue.");
    } else
      PrintErec(EinW[z], Ut_, "AtoD: EinW import @L504", 23);
    // A record that is not the one its search wrote beside the table, a
    // record of another zone, of another puzzle or of cells the indexer
    // cannot number is dropped whole: the zone has no cells, no table and no
    // masks. The sums file is read after the record, so that a record and
    // table read while a search of their root puts its files in place
    // disagree with it.
    ZoneSums sums;
    // A caller that has set no puzzle size (the solver job always has: 2 or
    // 3) takes each zone's own.
    const std::int32_t size = runRubSize == 2 || runRubSize == 3 ? runRubSize : EinW[z].RubSize;
    if (recordRead && (!ReadZoneSums(Trim(file), sums, why) || !CheckZoneBytes(sums, Trim(file), recordBytes, why) ||
                       !CheckZoneSlot(EinW[z], k, z, run, why) || !CheckZoneRecord(EinW[z], size, why))) {
      ZoneLeftOut(run, z, "is not used: " + why);
      EinW[z] = EinRecord{};
      recordRead = false;
    }
    if (io::Traces(Ut_))
      io::Write(Ut_, "('Allocating ',i12,' bytes for Discord data:')", {io::Item(EinW[z].Zonebimsize)});
    // The whole name, not a leading part: a long name root still names its table.
    SetText(Vg.cVgFilename[z], Trim(EinW[z].cRrtoDisBinary));
    // A record that could not be read names no table worth opening.
    if (recordRead) LoadTable(run, z, sums);
  }

  const char bell = '\a';
  io::Write(Us, "(a1)", {io::Item::Text(&bell, 1)});
  FlushUt();
  io::Write(Us, "(a1)", {io::Item::Text(&bell, 1)});
  io::Write(Us, "('Subroutine AtoD(): initialized.',/)");

  iDiscord.fill(0);
  if (io::Traces(Ut_)) io::Write(Ut_, "(/'AtoD():  initialization completed  @L559',/)");
  view.Close();
  gLookup.initialized = true;
}

// Whether zone z can be looked up at all: its table is in memory and its
// record's cells fit the indexer (1..20 cells at corner and edge homes).
bool ZoneUsable(int z) {
  const EinRecord& zone = EinW[z];
  return gLookup.tables[z].loaded && zone.Vtot >= 1 && ZoneCellsUsable(zone);
}

// The Discord of zone z for VAin, -1 when the zone yields none.
std::int32_t ZoneDiscord(ZoneView& view, int z, int cells, const AttVec& VAin, std::int32_t Ut_) {
  view.Blank();
  if (io::Traces(Ut_)) {
    io::Write(Ut_, "(     '      These cells are being evaluated...')");
    MaskLine(Ut_, "('nZ#',i1,'  Vg%Maskneed =', 8i3,'|',i2,11i3)", Vg.Maskneed[z], z);
  }
  for (int i = 1; i <= cells; ++i) {
    const std::int32_t need = Vg.Maskneed[z][i];
    if (need != 0 && (need < 1 || Vg.VA[i] < 1)) return -1;
  }
  if (io::Traces(Ut_)) {
    io::Write(Ut_, "(     '      These cells must already be solved...')");
    MaskLine(Ut_, "(     '      Vg%Maskfor1 =', 8i3,'|',i2,11i3)", Vg.Maskfor1[z], 0);
  }
  for (int i = 1; i <= cells; ++i) {
    const std::int32_t solved = Vg.Maskfor1[z][i];
    if (solved != 0 && (solved < 1 || Vg.VA[i] != 1)) return -1;
  }
  if (!ZoneUsable(z)) return -1;

  const EinRecord& zone = EinW[z];
  const std::int32_t Utot = zone.Vtot;
  gLookup.SR = SrRecord{};
  view.Show(z, zone);
  gLookup.SR.Vtot = static_cast<std::int8_t>(Utot);
  bool attitudesValid = true;
  for (int j = 1; j <= Utot; ++j) {
    const std::int32_t a = VAin[zone.V[j]];
    // A cell this state does not hold (0) or a value that is no attitude has
    // no index: the zone yields no Discord rather than stopping the dialogue.
    if (a < 1 || a > 24) attitudesValid = false;
    gLookup.SR.VA[j] = static_cast<std::int8_t>(a < -128 || a > 127 ? 0 : a);
    gLookup.SR.cVAsymb[j] = ASYMBOL(a);
  }
  if (!attitudesValid) return -1;

  if (io::Traces(Ut_)) io::WriteList(Ut_);
  PrintSRrec(gLookup.SR, Ut_, "Indexer input  @L642", 20);
  const std::int64_t H8a = Indexer(0, gLookup.SR, 0);
  if (io::Traces(Ut_)) io::Write(Ut_, "('H8a = ',i12,5x,40('|'))", {io::Item(static_cast<long long>(H8a))});
  std::int32_t dis = -1;
  if (H8a >= 1 && H8a <= gLookup.tables[z].size) {
    dis = gLookup.tables[z].entries[H8a - 1];
    if (io::Traces(Ut_)) io::Write(Ut_, "('Dis = ',i12,5x,40('|'))", {io::Item(dis)});
  }
  if (io::Traces(Ut_)) {
    PrintSRrec(gLookup.SR, Ut_, "Indexer result @L671", 20);
    io::Write(Ut_, "('nZ     =',i3,' Utot= ',i2,' U( 1:Utot) =',:,9i3)",
              {io::Item(z), io::Item(Utot), io::Item::Ints(zone.V.at(1), static_cast<std::size_t>(Utot))});
    io::Write(Ut_, "('***iDiscord(nZ) =',i3,' UA(1:Utot) =',:,9i3)",
              {io::Item(dis), io::Item::Ints(gLookup.SR.VA.at(1), static_cast<std::size_t>(Utot))});
    io::Write(Ut_, "('  H8a  =',i22)", {io::Item(static_cast<long long>(H8a))});
  }
  return dis;
}

void Evaluate(std::int8_t VtotL, const AttVec& VAin, Arr<std::int32_t, 0, 9>& iDiscord, std::int32_t Ut_) {
  ZoneView view;
  const int cells = CellsOf(VtotL);
  Vg.VA.fill(0);
  for (int i = 1; i <= cells; ++i) Vg.VA[i] = VAin[i];
  for (int k = 0; k <= ZonesInUse(); ++k) iDiscord[k] = -1;

  if (io::Traces(Ut_)) {
    io::Write(Ut_, "(/,80('|'),/,80('|'),/,'Subroutine AtoD():  ZQ6-RC-Solve @L577',/)");
    if (VtotL != 8 && VtotL != 20) {
      view.Close();
      FlushUt();
      io::Stop("VtotL not 8 or 20    @L585");
    }
    char sym[20];
    for (int i = 1; i <= 20; ++i) sym[i - 1] = ASYMBOL(VAin[i]);
    io::Write(Ut_, "(        20a1       ,' :incoming Attitudes (i.e.Votes)')",
              {io::Item::Chars(std::string_view(sym, 20))});
    io::Write(Ut_, "('_______a_______a__aa :criteria of forward-right-down quad solved'/)");
    MaskLine(Ut_, "( ' Vg%VA =', 8i3,'|',i2,11i3)", Vg.VA, 0);
  }

  for (int k = 1; k <= ZonesInUse(); ++k) {
    const int z = Z[k];
    if (z < 1 || z > kZones) continue;  // no zone, no result slot
    if (io::Traces(Ut_)) io::Write(Ut_, "(/,'>>>> Processing Discord mask#',i2,' >>>> @L594',/)", {io::Item(z)});
    iDiscord[z] = ZoneDiscord(view, z, cells, VAin, Ut_);
  }

  if (VtotL == 20) {
    // The 3x3x3 "now": zone 2 and zone 3 summed over those that give a value.
    std::int32_t now = -1;
    if (iDiscord[2] >= 0) now = iDiscord[2];
    if (iDiscord[3] >= 0) now = now < 0 ? iDiscord[3] : now + iDiscord[3];
    iDiscord[0] = now;
  } else {
    iDiscord[0] = iDiscord[1];
  }

  if (io::Traces(Ut_)) {
    io::Write(Ut_, "(/'AtoD argument iDiscord(0:3) = ',10i3,'   @L694'))", {io::Item::Ints(iDiscord.at(0), 10)});
    io::Write(Ut_, "('>>>> Discord mask computations done >>>>  @L696',/)");
  }
}

}  // namespace

void AtoD(std::int8_t VtotL, const AttVec& VAin, Arr<std::int32_t, 0, 9>& iDiscord, std::int32_t Ut_) {
  if (!gLookup.initialized) {
    Initialize(iDiscord, Ut_);
    return;
  }
  Evaluate(VtotL, VAin, iDiscord, Ut_);
}

std::int64_t ZoneTableSize(int z) {
  if (z < 1 || z > kZones || !gLookup.tables[z].loaded) return 0;
  return gLookup.tables[z].size;
}

void ResetAtoD() {
  gLookup.initialized = false;
  Vg = DiscordWork{};
  for (ZoneTable& t : gLookup.tables) t = ZoneTable{};
  ResetZones();
}

}  // namespace zq
