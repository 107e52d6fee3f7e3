#include "solve/zone_check.h"

#include <cstdint>
#include <string>

#include "io/checksum.h"

namespace zq {

namespace {

std::string Str(long long v) { return std::to_string(v); }

bool Refuse(std::string& why, std::string text) {
  why = std::move(text);
  return false;
}

bool IsCorner(std::int32_t L) { return L >= 1 && L <= 8; }

// Locations the indexer withholds from every cell for a puzzle size and a
// move count: the 2x2x2 keeps corners 1..7; a 3x3x3 list of 6 or 9 moves
// (the "-" sides) never reaches 8, 16, 19 and 20.
bool Withheld(std::int32_t L, std::int32_t RubSize, std::int32_t Ctot) {
  if (RubSize == 2) return L >= 8;
  if (RubSize == 3 && (Ctot == 6 || Ctot == 9)) return L == 8 || L == 16 || L == 19 || L == 20;
  return false;
}

}  // namespace

bool CheckZoneRecord(const EinRecord& zone, std::int32_t RubSize, std::string& why) {
  if (zone.RubSize != 2 && zone.RubSize != 3)
    return Refuse(why, "its puzzle size is " + Str(zone.RubSize) + ", neither 2 nor 3");
  if (zone.RubSize != RubSize)
    return Refuse(why, "its puzzle size is " + Str(zone.RubSize) + ", the run's is " + Str(RubSize));
  if (zone.Vtot < 1 || zone.Vtot > 20) return Refuse(why, "its cell count Vtot = " + Str(zone.Vtot) + " is outside 1..20");
  if (zone.Ctot < 0 || zone.Ctot > 18) return Refuse(why, "its move count Ctot = " + Str(zone.Ctot) + " is outside 0..18");

  // The index space of the cells as the indexer sees them from solved: each
  // cell may take any location of its kind that no earlier cell holds and
  // that is not withheld, 3 attitudes per corner location and 2 per edge.
  bool taken[21] = {};
  int freeCorners = 0, freeEdges = 0;
  for (std::int32_t L = 1; L <= 20; ++L) {
    if (Withheld(L, RubSize, zone.Ctot)) continue;
    (IsCorner(L) ? freeCorners : freeEdges) += 1;
  }
  // The 2x2x2's corner 8 is the reference: the indexer counts it with radix 1.
  auto scanned = [&](std::int32_t L) { return !(RubSize == 2 && L == 8); };
  std::int64_t space = 1;
  for (int n = 1; n <= zone.Vtot; ++n) {
    const std::int32_t L = zone.V[n];
    const std::string cell = "V(" + Str(n) + ") = " + Str(L);
    if (L < 1 || L > 20) return Refuse(why, "its cell " + cell + " is not a corner or edge home (1..20)");
    if (taken[L]) return Refuse(why, "its cell " + cell + " repeats an earlier cell's home");
    taken[L] = true;
    if (!scanned(L)) continue;
    if (Withheld(L, RubSize, zone.Ctot))
      return Refuse(why, "its cell " + cell + " is a home the indexer withholds with " + Str(zone.Ctot) + " moves");
    int& free = IsCorner(L) ? freeCorners : freeEdges;
    const std::int64_t radix = (IsCorner(L) ? 3 : 2) * free;
    free -= 1;
    if (radix < 1)
      return Refuse(why, "its cell " + cell + " finds no free location of its kind");
    if (__builtin_mul_overflow(space, radix, &space))
      return Refuse(why, "its " + Str(zone.Vtot) + " cells have more states than a 64-bit index can number");
  }
  // The table's own length is checked against Zonebimsize when it is read;
  // an index the table does not reach gives no Discord.
  if (zone.Zonebimsize < 1) return Refuse(why, "its Zonebimsize = " + Str(zone.Zonebimsize) + " names no table");
  if (zone.ZoneFound < 1 || zone.ZoneFound > zone.Zonebimsize)
    return Refuse(why, "its ZoneFound = " + Str(zone.ZoneFound) + " is outside 1.." + Str(zone.Zonebimsize));
  if (zone.Mtot < 0 || zone.Mtot > 127)
    return Refuse(why, "its deepest level Mtot = " + Str(zone.Mtot) + " is outside 0..127");
  return true;
}

namespace {

// The number of distances among n entries and whether any entry is neither
// -1 nor 0..Mtot: without a branch per entry, so that the compiler turns the
// loop into vector compares (a table of 186 MB is checked at every load).
// An entry v is good when v + 1, as a byte, is at most Mtot + 1, and a
// distance when that byte is not 0.
struct BlockCount {
  std::int64_t found = 0;
  bool bad = false;
};

BlockCount CountBlock(const std::int8_t* table, std::int64_t n, std::int32_t Mtot) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(table);
  const std::uint8_t top = static_cast<std::uint8_t>(Mtot + 1);
  BlockCount c;
  std::uint8_t bad = 0;
  // Byte counters hold at most 255: count in runs of 240 entries (a multiple
  // of any vector width).
  for (std::int64_t at = 0; at < n; at += 240) {
    const std::int64_t run = n - at < 240 ? n - at : 240;
    std::uint8_t found = 0;
    for (std::int64_t k = 0; k < run; ++k) {
      const std::uint8_t u = static_cast<std::uint8_t>(bytes[at + k] + 1u);
      found = static_cast<std::uint8_t>(found + (u != 0));
      bad |= static_cast<std::uint8_t>(u > top);
    }
    c.found += found;
  }
  c.bad = bad != 0;
  return c;
}

}  // namespace

bool CheckZoneTable(const EinRecord& zone, const std::int8_t* table, std::int64_t length, std::string& why) {
  if (length != zone.Zonebimsize)
    return Refuse(why, "the table has " + Str(length) + " entries, the record " + Str(zone.Zonebimsize));
  if (table == nullptr && length > 0) return Refuse(why, "the table is missing");
  // Every entry is a distance 0..Mtot or -1 (never reached), and exactly
  // ZoneFound of them are distances. Blocks are counted fast; only a block
  // that holds a bad entry is walked entry by entry, to name the first.
  const std::int32_t Mtot = zone.Mtot;
  constexpr std::int64_t kBlock = 1 << 16;
  std::int64_t found = 0;
  for (std::int64_t start = 0; start < length; start += kBlock) {
    const std::int64_t n = length - start < kBlock ? length - start : kBlock;
    const BlockCount c = CountBlock(table + start, n, Mtot);
    if (c.bad) {
      for (std::int64_t k = start; k < start + n; ++k) {
        const std::int32_t v = table[k];
        if (v != -1 && (v < 0 || v > Mtot))
          return Refuse(why, "entry " + Str(k + 1) + " holds " + Str(v) + ", outside -1.." + Str(Mtot));
      }
    }
    found += c.found;
  }
  if (found != zone.ZoneFound)
    return Refuse(why, "the table holds " + Str(found) + " distances, the record's ZoneFound says " + Str(zone.ZoneFound));
  return true;
}

bool CheckZoneSlot(const EinRecord& zone, int k, int z, const EinRecord& run, std::string& why) {
  const std::string slot = "zone " + Str(z) + " (Ein%Z(" + Str(k) + ") = " + Str(z) + ")";
  if (zone.nZ != z)
    return Refuse(why, "it is the record of zone " + Str(zone.nZ) + " (its Ein%nZ = " + Str(zone.nZ) + "), not of " + slot);
  // The run numbers its cells by home location: cell i is at home i.
  if (run.Vtot < 1) return true;
  for (int j = 1; j <= zone.Vtot && j <= 27; ++j) {
    if (zone.V[j] < 1 || zone.V[j] > run.Vtot)
      return Refuse(why, "its cell V(" + Str(j) + ") = " + Str(zone.V[j]) + " is no cell of the run's " + Str(run.Vtot) +
                             " (homes 1.." + Str(run.Vtot) + ")");
  }
  return true;
}

bool ReadZoneSums(std::string_view record_file, ZoneSums& sums, std::string& why) {
  sums = ZoneSums{};
  sums.file = io::SumsFileOf(record_file);
  if (sums.file.empty()) return true;
  bool absent = false;
  std::string fault;
  if (io::ReadSumsFile(sums.file, sums.list, absent, fault)) {
    sums.present = true;
    return true;
  }
  if (absent) return true;
  return Refuse(why, "its sums file " + sums.file + " cannot be used: " + fault);
}

bool CheckZoneBytes(const ZoneSums& sums, std::string_view file, std::span<const std::uint8_t> bytes,
                    std::string& why) {
  if (!sums.present) return true;
  const std::string_view name = io::BaseName(file);
  const io::FileSum* listed = sums.list.Find(name);
  if (listed == nullptr || !listed->hashed || listed->size < 0)
    return Refuse(why, sums.file + " lists no size and XXH3 checksum for " + std::string(name));
  const auto size = static_cast<std::int64_t>(bytes.size());
  const std::string since = " (the file was changed, comes from another search, or a search replaced it while it was read)";
  if (size != listed->size)
    return Refuse(why, std::string(name) + " holds " + Str(size) + " bytes, " + sums.file + " says " + Str(listed->size) + since);
  const std::uint64_t sum = io::Xxh3(bytes);
  if (sum != listed->xxh3)
    return Refuse(why, "the XXH3 checksum of " + std::string(name) + " is " + io::Xxh3Text(sum) + ", " + sums.file +
                           " says " + io::Xxh3Text(listed->xxh3) + since);
  return true;
}

std::string UnverifiedZoneNote(int z, std::string_view record_file, std::string_view table_file) {
  const std::string sums = io::SumsFileOf(record_file);
  std::string line = "zone " + Str(z) + ": " + std::string(record_file) + " comes without ";
  line += sums.empty() ? std::string("a sums file (<root>") + std::string(io::kSumsEnding) + " beside <root>-Ein.bim)"
                       : sums;
  return line + ", so its table " + std::string(table_file) + " is used unverified";
}

}  // namespace zq
