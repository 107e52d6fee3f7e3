// The 2696-byte binary form of Ein: every field at its offset, little-endian,
// filler zero, and a round trip that gives back every field.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/ein.h"
#include "io/io.h"

namespace zq {
namespace {

// Fills every field with a value that shows up in the wrong place: V counts from 1 and VA from
// 101, Z runs backwards, and several numbers are negative to test the sign.
EinRecord SampleRecord() {
  EinRecord e{};
  e.Einsize = 2696;
  // Eight different bytes, so that any change in their order is visible.
  e.Zonebimsize = 0x0102030405060708LL;
  e.ZoneFound = -2;
  SetText(e.cTitle, "Title");
  SetText(e.NameRoot, "Root");
  SetText(e.cSummaryOut, "Root-Summary.txt");
  SetText(e.cRrAsciiOut, "Root-RrAscii.txt");
  SetText(e.cSrBinary, "Root-Sr.bim");
  SetText(e.cRrtoSrBinary, "Root-RrtoSr.bim");
  SetText(e.cEinBinary, "Root-Ein.bim");
  SetText(e.cRrtoDisBinary, "Root-RrToDis.bim");
  e.iType = 5;
  e.RubSize = 3;
  e.Vtot = 20;
  for (int i = 1; i <= 27; ++i) {
    e.V[i] = i;
    e.VA[i] = 100 + i;
  }
  SetText(e.cVAtest, "abcdefghijklmnopqrstuvwxyzA");
  e.Ctot = 18;
  for (int i = 1; i <= 18; ++i) e.C[i] = 1000 + i;
  e.Mmax = 0x11223344;
  e.Mtotvis = -3;
  // The values cycle through -18 to 18, the signed move codes. Entry 1 is -17 and entry 1022 is 5,
  // as 1022 leaves 23 when divided by 37.
  for (int i = 1; i <= 1022; ++i) e.MCvis[i] = static_cast<std::int8_t>(i % 37 - 18);
  e.Vtotshow = -7;
  e.Ztot = 9;
  for (int z = 1; z <= 9; ++z) {
    e.Z[z] = 10 - z;
    SetText(e.cZrFilename[z], "zone" + std::to_string(z));
  }
  e.nZ = 4;
  for (int i = 1; i <= 20; ++i) {
    e.ZMaskNeed[i] = i % 2;
    e.ZMaskfora[i] = -i;
    e.Vsizez[i] = 3 * i;
  }
  e.Mtot = 11;
  return e;
}

// Reads a little-endian number of the given width and extends its sign, so the 8-byte -2 and the
// 1-byte -7 both come back negative.
std::int64_t At(const std::uint8_t* b, int offset, int width) { return io::GetLESigned(b + offset, width); }
std::string TextAt(const std::uint8_t* b, int offset, int width) {
  return std::string(reinterpret_cast<const char*>(b) + offset, static_cast<std::size_t>(width));
}

TEST(EinBinary, FieldsSitAtTheirOffsets) {
  const EinRecord e = SampleRecord();
  // Filled with 0xAA beforehand, so the zeros expected in the filler at the end must have been
  // written by PackEin.
  std::vector<std::uint8_t> b(kEinBytes, 0xAA);
  PackEin(e, b.data());

  EXPECT_EQ(At(b.data(), 0, 4), 2696);
  EXPECT_EQ(At(b.data(), 4, 8), 0x0102030405060708LL);
  EXPECT_EQ(b[4], 0x08);  // little-endian
  EXPECT_EQ(At(b.data(), 12, 8), -2);
  EXPECT_EQ(TextAt(b.data(), 20, 5), "Title");
  // The eight texts take 60 bytes each, from offset 20 up to 500, where the numbers go on.
  EXPECT_EQ(TextAt(b.data(), 80, 4), "Root");
  EXPECT_EQ(TextAt(b.data(), 140, 16), "Root-Summary.txt");
  EXPECT_EQ(TextAt(b.data(), 200, 16), "Root-RrAscii.txt");
  EXPECT_EQ(TextAt(b.data(), 260, 11), "Root-Sr.bim");
  EXPECT_EQ(TextAt(b.data(), 320, 15), "Root-RrtoSr.bim");
  EXPECT_EQ(TextAt(b.data(), 380, 12), "Root-Ein.bim");
  EXPECT_EQ(TextAt(b.data(), 440, 16), "Root-RrToDis.bim");
  EXPECT_EQ(At(b.data(), 500, 4), 5);
  EXPECT_EQ(At(b.data(), 504, 4), 3);
  EXPECT_EQ(At(b.data(), 508, 4), 20);
  EXPECT_EQ(At(b.data(), 512, 4), 1);
  EXPECT_EQ(At(b.data(), 512 + 26 * 4, 4), 27);
  EXPECT_EQ(At(b.data(), 620, 4), 101);
  EXPECT_EQ(At(b.data(), 620 + 26 * 4, 4), 127);
  EXPECT_EQ(TextAt(b.data(), 728, 27), "abcdefghijklmnopqrstuvwxyzA");
  // The 27 characters end at 755, and the next 4-byte number starts right there: fields follow one
  // another without alignment gaps, so a plain copy of a C++ struct would not fit this layout.
  EXPECT_EQ(At(b.data(), 755, 4), 18);
  EXPECT_EQ(At(b.data(), 759, 4), 1001);
  EXPECT_EQ(At(b.data(), 759 + 17 * 4, 4), 1018);
  EXPECT_EQ(At(b.data(), 831, 4), 0x11223344);
  EXPECT_EQ(At(b.data(), 835, 2), -3);
  EXPECT_EQ(At(b.data(), 837, 1), 1 % 37 - 18);
  EXPECT_EQ(At(b.data(), 837 + 1021, 1), 1022 % 37 - 18);
  EXPECT_EQ(At(b.data(), 1859, 1), -7);
  EXPECT_EQ(At(b.data(), 1860, 4), 9);
  EXPECT_EQ(At(b.data(), 1864, 4), 9);
  EXPECT_EQ(At(b.data(), 1864 + 8 * 4, 4), 1);
  EXPECT_EQ(At(b.data(), 1900, 4), 4);
  EXPECT_EQ(TextAt(b.data(), 1904, 5), "zone1");
  EXPECT_EQ(TextAt(b.data(), 1904 + 8 * 60, 5), "zone9");
  EXPECT_EQ(At(b.data(), 2444, 4), 1);
  EXPECT_EQ(At(b.data(), 2524, 4), -1);
  EXPECT_EQ(At(b.data(), 2524 + 19 * 4, 4), -20);
  EXPECT_EQ(At(b.data(), 2604, 4), 3);
  EXPECT_EQ(At(b.data(), 2604 + 19 * 4, 4), 60);
  EXPECT_EQ(At(b.data(), 2684, 4), 11);
  // Mtot ends at 2688, and eight filler bytes bring the record to its 2696.
  for (int k = 2688; k < 2696; ++k) EXPECT_EQ(b[static_cast<std::size_t>(k)], 0) << "filler byte " << k;
}

TEST(EinBinary, RoundTripGivesEveryFieldBack) {
  const EinRecord e = SampleRecord();
  std::vector<std::uint8_t> b(kEinBytes);
  PackEin(e, b.data());
  // The target starts at zero, so a field that UnpackEin forgot would differ from the sample.
  EinRecord back{};
  UnpackEin(b.data(), back);
  EXPECT_TRUE(back == e);

  // A record never set packs to zero bytes.
  PackEin(EinRecord{}, b.data());
  // The buffer still held the sample record, so zero throughout means that every byte was written
  // again.
  for (std::uint8_t byte : b) ASSERT_EQ(byte, 0);
}

}  // namespace
}  // namespace zq
