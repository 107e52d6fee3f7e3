/*
 * Turns a net and its title and legend lines into one SVG string. Text lines are folded first,
 * because the number of lines that result sets how far down the net starts and how tall the
 * picture is. The string is then appended from top to bottom: background, titles, the six faces,
 * the colour key, the legend. Caller text passes through an XML escape as it is written, and the
 * colour, fill and view tables are all indexed by side 0..5.
 */
#include "draw/svg.h"

#include <cstdio>

namespace zq::draw {

namespace {

// X-, X+, Y-, Y+, Z-, Z+.
constexpr const char* kColourName[kFaces] = {"orange", "red", "green", "blue", "yellow", "white"};
// Same order as the names above. The four tables must stay in step: index 5 is white, #ffffff,
// seen as the top, and takes black text.
constexpr const char* kColourFill[kFaces] = {"#ff6d00", "#c8102e", "#009b48", "#0046ad", "#ffd500", "#ffffff"};
constexpr const char* kView[kFaces] = {"left", "right", "front", "back", "bottom", "top"};
// The text on a facelet: white where the colour is dark.
constexpr bool kDark[kFaces] = {false, true, true, true, false, false};
constexpr const char* kNoCellFill = "#8c8c8c";

constexpr int kMargin = 24;
// Divides evenly by 2 and by 3, so cells are exactly 60 or 40 wide and fill the face without a
// rest.
constexpr int kFaceSize = 120;
constexpr int kGap = 28;  // between faces, room for a face's name above it
constexpr int kTitleLine = 28;
constexpr int kLine = 18;
constexpr int kLegendChars = 82;  // a legend or title line longer than this is folded
constexpr int kHeadChars = 50;    // the same for the first title line, in larger letters
constexpr const char* kFont = "DejaVu Sans, Verdana, Arial, sans-serif";

// Works on one character at a time, so the & of an entity just written is not escaped again. The
// cast to unsigned keeps bytes from 0x80 up, as in UTF-8 text; a line break is dropped, not turned
// into a blank.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters have no place in an XML text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        break;
    }
  }
  return out;
}

// Folds a line at blanks into lines of at most `width` characters (a longer
// word stands alone).
std::vector<std::string> Folded(const std::string& line, std::size_t width) {
  std::vector<std::string> out;
  std::string cur;
  std::size_t k = 0;
  while (k < line.size()) {
    std::size_t end = line.find(' ', k);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(k, end - k);
    // The 1 is the joining blank: at width 82, a line of 78 takes a word of 3 (82), a line of 79
    // does not. Sizes are bytes, and the two blanks of an indent count too.
    if (!cur.empty() && cur.size() + 1 + word.size() > width) {
      out.push_back(cur);
      cur = "  " + word;  // a folded line is indented
    } else {
      cur += (cur.empty() ? "" : " ") + word;
    }
    k = end + 1;
  }
  // An empty line still gives one empty entry, so it keeps its height in the picture.
  if (!cur.empty() || out.empty()) out.push_back(cur);
  return out;
}

// `y` is the baseline of the text. `extra` goes into the tag unescaped, so it must be ready-made
// attributes with a leading blank, short enough for `head`; `text` is appended outside that buffer
// and may have any length.
std::string Text(int x, int y, int size, const std::string& text, const char* extra = "") {
  char head[160];
  std::snprintf(head, sizeof head, "<text x=\"%d\" y=\"%d\" font-size=\"%d\"%s>", x, y, size, extra);
  return std::string(head) + Escaped(text) + "</text>\n";
}

}  // namespace

// The range tests here also serve a facelet with colour -1, which gets the grey fill.
const char* ColourName(int side) { return side >= 0 && side < kFaces ? kColourName[side] : "none"; }
const char* ColourFill(int side) { return side >= 0 && side < kFaces ? kColourFill[side] : kNoCellFill; }
const char* FaceView(int side) { return side >= 0 && side < kFaces ? kView[side] : ""; }

std::string NetSvg(const Net& net, const Picture& picture) {
  std::vector<std::string> legend, title;
  for (const std::string& line : picture.legend)
    for (const std::string& part : Folded(line, kLegendChars)) legend.push_back(part);
  // Counts the lines the first title entry folds into; they take the larger type and line height,
  // the rest of `title` the smaller.
  std::size_t headLines = 0;
  for (std::size_t k = 0; k < picture.title.size(); ++k) {
    for (const std::string& part : Folded(picture.title[k], k == 0 ? kHeadChars : kLegendChars)) {
      title.push_back(part);
      if (k == 0) ++headLines;
    }
  }

  const int n = net.rubSize == 2 ? 2 : 3;
  const int cell = kFaceSize / n;
  // Four faces across and three gaps: 48 + 480 + 84 = 612.
  const int width = 2 * kMargin + 4 * kFaceSize + 3 * kGap;
  const int heads = static_cast<int>(headLines), lines = static_cast<int>(title.size() - headLines);
  const int titleHeight = title.empty() ? 0 : kTitleLine * heads + kLine * lines;
  const int netTop = kMargin + titleHeight + kGap;
  const int netHeight = 3 * kFaceSize + 2 * kGap;
  const int keyTop = netTop + netHeight + kGap;
  const int legendTop = keyTop + 2 * kLine + 6;
  const int height = legendTop + kLine * static_cast<int>(legend.size()) + kMargin;

  std::string s;
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "font-family=\"%s\">\n",
                width, height, width, height, kFont);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += buf;
  std::snprintf(buf, sizeof buf, "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n", width, height);
  s += buf;
  if (!title.empty()) {
    s += "<title>" + Escaped(picture.title.front()) + "</title>\n";
    for (int k = 0; k < heads; ++k)
      s += Text(kMargin, kMargin + 20 + kTitleLine * k, 20, title[static_cast<std::size_t>(k)], " font-weight=\"bold\"");
    for (int k = 0; k < lines; ++k)
      s += Text(kMargin, kMargin + kTitleLine * heads + kLine * k + 8, 13, title[static_cast<std::size_t>(heads + k)]);
  }

  for (int side = 0; side < kFaces; ++side) {
    int fc = 0, fr = 0;
    NetCell(side, fc, fr);
    // Faces repeat every 148, so column 3 starts at 24 + 444 = 468 and ends at 588, one margin
    // short of the width.
    const int left = kMargin + fc * (kFaceSize + kGap);
    const int top = netTop + fr * (kFaceSize + kGap);
    s += Text(left, top - 8, 14, FaceName(side) + " (" + FaceView(side) + ")", " font-weight=\"bold\"");
    for (int row = 0; row < n; ++row) {
      for (int col = 0; col < n; ++col) {
        const Facelet& f = net.at[side][row][col];
        const int x = left + col * cell, y = top + row * cell;
        std::snprintf(buf, sizeof buf,
                      "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"#000000\" "
                      "stroke-width=\"2\" data-face=\"%s\" data-row=\"%d\" data-col=\"%d\" data-location=\"%d\" "
                      "data-colour=\"%s\" data-piece=\"%d\"/>\n",
                      x, y, cell, cell, ColourFill(f.colour), FaceName(side).c_str(), row, col, f.location,
                      f.colour < 0 ? "none" : FaceName(f.colour).c_str(), f.piece);
        s += buf;
        // The test for a negative colour comes first, as it keeps -1 from indexing kDark; the grey
        // of a missing cell takes white ink.
        const bool dark = f.colour < 0 || kDark[f.colour];
        const char* ink = dark ? "#ffffff" : "#000000";
        if (picture.numbers && f.location > 0) {
          const int size = n == 2 ? 30 : 22;
          // `buf` now holds attributes for Text, which formats into a buffer of its own, so the
          // two do not overlap.
          std::snprintf(buf, sizeof buf, " font-weight=\"bold\" text-anchor=\"middle\" fill=\"%s\"", ink);
          s += Text(x + cell / 2, y + cell / 2 + size * 7 / 20, size, std::to_string(f.location), buf);
        }
        // Centres have location 0, so without the first test a picture with no reference would
        // frame each centre of the 3x3x3.
        if (picture.reference != 0 && f.location == picture.reference) {
          std::snprintf(buf, sizeof buf,
                        "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"%s\" "
                        "stroke-width=\"3\" stroke-dasharray=\"6 4\"/>\n",
                        x + 6, y + 6, cell - 12, cell - 12, ink);
          s += buf;
        }
      }
    }
  }

  // The colour key: one swatch per side.
  const int keyStep = (width - 2 * kMargin) / kFaces;
  // The step is (612 - 48) / 6 = 94, of which the swatch and its space take 24.
  for (int side = 0; side < kFaces; ++side) {
    const int x = kMargin + side * keyStep;
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%d\" y=\"%d\" width=\"18\" height=\"18\" fill=\"%s\" stroke=\"#000000\"/>\n", x, keyTop,
                  ColourFill(side));
    s += buf;
    s += Text(x + 24, keyTop + 14, 13, FaceName(side) + " " + ColourName(side));
  }
  for (std::size_t k = 0; k < legend.size(); ++k)
    s += Text(kMargin, legendTop + kLine * static_cast<int>(k), 13, legend[k]);
  s += "</svg>\n";
  return s;
}

}  // namespace zq::draw
