#include "draw/pictures.h"

#include <span>

#include "config/ein.h"
#include "config/read_folder.h"
#include "config/validate.h"
#include "draw/net.h"
#include "draw/svg.h"
#include "emulator/emulator.h"
#include "emulator/reachable.h"
#include "symbols/moves.h"
#include "symbols/symbols.h"

namespace zq::draw {

namespace {

int CellsOf(std::int32_t rubSize) { return rubSize == 2 ? kGridCorners : kGridCells; }

std::string PuzzleName(std::int32_t rubSize) { return rubSize == 2 ? "2x2x2" : "3x3x3"; }

// The state in the program's own words: its attitudes and their letters.
void AddAttitudes(const std::vector<std::int32_t>& va, std::vector<std::string>& lines) {
  std::string numbers, letters;
  for (std::int32_t a : va) {
    numbers += (numbers.empty() ? "" : " ") + std::to_string(a);
    letters += ASYMBOL(a);
  }
  lines.push_back("attitudes by home location 1.." + std::to_string(va.size()) + ": " + numbers);
  lines.push_back("letters: " + letters);
}

// "... (-90, +90, 180): X- 1, 2, 13; X+ 3, 4, 14; ..." for the sides a puzzle turns.
std::string SidesLine(std::int32_t rubSize) {
  std::string line = "Faces are named by the sides the moves turn, with the moves of each (-90, +90, 180):";
  bool first = true;
  for (int side = 0; side < kFaces; ++side) {
    const MoveSide& s = kMoveSides[side];
    if (rubSize == 2 && s.plus) continue;
    line += std::string(first ? " " : "; ") + FaceName(side) + " " + std::to_string(s.codes[0]) + ", " +
            std::to_string(s.codes[1]) + ", " + std::to_string(s.codes[2]);
    first = false;
  }
  return line + ".";
}

std::string PocketLine() {
  std::string moves;
  for (int k = 0; k < kPocketTurns; ++k) moves += (k ? ", " : "") + std::to_string(kPocketMoves[k]);
  return "The 2x2x2 turns the minus sides only (moves " + moves +
         "): corner 8, on X+, Y+ and Z+, never moves and is the reference the others are placed by.";
}

const char* const kViewLine =
    "Each face is seen from outside the cube; the net folds up with Y- at the front and Z+ on top.";

// The cells of a scramble by home location: Ein%VA(i) belongs to cell i,
// whose home is Ein%V(i).
bool ScrambleState(State& s, std::string& why) {
  const int cells = CellsOf(s.rubSize);
  std::vector<std::int32_t> at(21, 1);  // Ein%VA(i) before the first move: every cell at home
  s.va.assign(static_cast<std::size_t>(cells), 0);
  for (int i = 1; i <= Ein.Vtot; ++i) {
    const int L = Ein.V[i];
    std::int32_t a = 1;
    for (int m = 1; m <= Ein.Mtotvis; ++m) a = AECAV(Ein.MCvis[m], a, L);
    if (L > kGridCells) continue;  // a centre: drawn where it always is
    if (L > cells) {
      why = "Ein%V(" + std::to_string(i) + ") = " + std::to_string(L) + " is an edge; the 2x2x2 has corners 1..8 only";
      return false;
    }
    s.va[static_cast<std::size_t>(L - 1)] = a;
  }
  return true;
}

std::string MovesOf() {
  std::string line;
  for (int m = 1; m <= Ein.Mtotvis; ++m) line += (m > 1 ? " " : "") + std::to_string(Ein.MCvis[m]);
  return line;
}

// The turn of the cube that the move `code` gives the cells it moves.
const CubeTurn& TurnOf(const CubeGeometry& g, int code) {
  const int side = SideOf(code);
  const MoveSide& s = kMoveSides[side];
  const int axis = s.axis - 'X';
  for (int L = 1; L <= kGridCorners; ++L)
    if (g.home[L][static_cast<std::size_t>(axis)] == (s.plus ? 1 : -1)) return g.turn[AECAV(code, 1, L)];
  return g.turn[1];
}

// Seen facing the side from outside: which way the move turns it.
std::string Direction(const CubeGeometry& g, int code) {
  const MoveSide& s = kMoveSides[SideOf(code)];
  const std::size_t axis = static_cast<std::size_t>(s.axis - 'X');
  const std::size_t j = (axis + 1) % 3, k = (axis + 2) % 3;
  GridPoint u{0, 0, 0};
  u[j] = 1;
  const GridPoint v = TurnOf(g, code).Of(u);
  if (v[j] == -1) return "half turn";
  // The turn's sense about the axis: u x v along the axis (u = e_j).
  const int sense = v[k] * (s.plus ? 1 : -1);
  return sense > 0 ? "counter-clockwise" : "clockwise";
}

// The cycles of places the move takes its cells round, from `first` to `last`.
std::string Cycles(const CubeGeometry& g, int code, int first, int last) {
  int dest[kGridCells + 1] = {};
  for (int L = first; L <= last; ++L) {
    const std::int32_t a = AECAV(code, 1, L);
    dest[L] = a == 1 ? L : g.LocationAt(g.turn[a].Of(g.home[L]));
  }
  std::string out;
  bool seen[kGridCells + 1] = {};
  for (int L = first; L <= last; ++L) {
    if (seen[L] || dest[L] == L) continue;
    out += "(";
    for (int k = L; !seen[k] && k >= first && k <= last; k = dest[k]) {
      seen[k] = true;
      out += (k == L ? "" : " ") + std::to_string(k);
    }
    out += ")";
  }
  return out;
}

// The faults of a folder's namelist file as the pictures word them.
const FolderConfigurationWords kFolderWords = {
    [](const std::string& namelist, bool ini) {
      return ini ? "ZQ3.ini names the namelist file \"" + namelist + "\", which is not in this folder"
                 : "neither ZQ3.ini nor " + namelist + ", the namelist file read without it, is in this folder";
    },
    [](const std::string& namelist, const std::string& message) { return namelist + " cannot be opened: " + message; },
    [](const std::string& namelist, const std::string& fault) { return namelist + ", " + fault; },
};

}  // namespace

bool LoadGeometry(CubeGeometry& g, std::string& why) {
  ReadMoveTable();
  if (!DeriveCubeGeometry(g)) {
    why = "Data-Emulator.txt: the move table does not describe the moves of one cube";
    return false;
  }
  return true;
}

bool FolderState(const CubeGeometry&, State& s, std::string& why) {
  std::string nml;
  if (!ReadFolderConfiguration(kFolderWords, nml, why)) return false;
  const int job = Ein.iType;
  if (job != 1 && job != 4) {
    why = nml + ": Ein%iType = " + std::to_string(job) +
          "; a picture is drawn of a scramble's end (Ein%iType 1) or a solver's state (Ein%iType 4)";
    return false;
  }
  if (const std::string fault = ConfigurationFault(Ein, job); !fault.empty()) {
    why = nml + ": " + fault;
    return false;
  }
  s.rubSize = Ein.RubSize;
  const std::string title(Trim(Ein.cTitle));
  s.title.clear();
  s.title.push_back(title.empty() ? nml : title);
  if (job == 1) {
    if (!ScrambleState(s, why)) {
      why = nml + ": " + why;
      return false;
    }
    s.title.push_back(nml + ": the state its scramble ends in, " + std::to_string(Ein.Mtotvis) + " move" +
                      (Ein.Mtotvis == 1 ? "" : "s") + (Ein.Mtotvis > 0 ? " (Ein%MCvis " + MovesOf() + ")" : ""));
  } else {
    const int cells = CellsOf(s.rubSize);
    s.va.assign(static_cast<std::size_t>(cells), 0);
    for (int L = 1; L <= Ein.Vtot && L <= cells; ++L) s.va[static_cast<std::size_t>(L - 1)] = Ein.VA[L];
    s.title.push_back(nml + ": the solver's state (Ein%VA)");
  }
  AddAttitudes(s.va, s.title);
  return true;
}

bool ParseAttitudes(std::int32_t rubSize, const std::string& text, State& s, std::string& why) {
  if (rubSize != 2 && rubSize != 3) {
    why = "--rub-size takes 2 or 3";
    return false;
  }
  const std::size_t cells = static_cast<std::size_t>(CellsOf(rubSize));
  std::vector<std::string> words;
  std::string cur;
  for (char c : text + " ") {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  s = State{};
  s.rubSize = rubSize;
  const bool letters = words.size() == 1 && (words[0][0] == '.' || (words[0][0] >= 'a' && words[0][0] <= 'z'));
  if (letters) {
    for (char c : words[0]) {
      if (c != '.' && (c < 'a' || c > 'x')) {
        why = "--attitudes: \"" + words[0] + "\" is neither whole numbers 0..24 nor the letters a..x (. for no cell)";
        return false;
      }
      s.va.push_back(c == '.' ? 0 : c - 'a' + 1);
    }
  } else {
    for (std::size_t k = 0; k < words.size(); ++k) {
      const std::string& w = words[k];
      bool digits = w.size() <= 2;  // 0..24: longer is out of range, however long
      for (char c : w) digits = digits && c >= '0' && c <= '9';
      const int a = digits ? std::stoi(w) : -1;
      if (!digits || a > 24) {
        why = "--attitudes: entry " + std::to_string(k + 1) + ", \"" + (w.size() > 20 ? w.substr(0, 20) + "..." : w) +
              "\", is not an attitude 0..24 (0: no cell)";
        return false;
      }
      s.va.push_back(a);
    }
  }
  if (s.va.size() != cells) {
    why = "--attitudes gives " + std::to_string(s.va.size()) + " attitude" + (s.va.size() == 1 ? "" : "s") +
          "; the " + PuzzleName(rubSize) + " takes " + std::to_string(cells) + ", one per home location 1.." +
          std::to_string(cells);
    return false;
  }
  s.title = {PuzzleName(rubSize) + " state given on the command line"};
  AddAttitudes(s.va, s.title);
  return true;
}

bool StateSvg(const CubeGeometry& g, const State& s, std::string& svg, std::string& note, std::string& why) {
  Net net;
  if (!MakeNet(g, s.rubSize, s.va, net, why)) return false;
  Picture p;
  p.title = s.title;
  p.legend.push_back(s.rubSize == 2 ? "Each face has its colour when solved: corner 8, which never moves, gives "
                                      "X+, Y+ and Z+ theirs, and each face the colour opposite its own; a facelet "
                                      "shows the colour of the face its piece belongs on."
                                    : "Each face has the colour of its centre; a facelet shows the colour of the "
                                      "face its piece belongs on when solved.");
  p.legend.push_back(kViewLine);
  p.legend.push_back(SidesLine(s.rubSize));
  if (s.rubSize == 2) p.legend.push_back(PocketLine());
  bool none = false;
  for (std::int32_t a : s.va) none = none || a == 0;
  if (none) p.legend.push_back("Grey: a place whose cell the state does not give (attitude 0).");
  note.clear();
  if (const ReachVerdict v = JudgeReach(s.rubSize, s.va); v.reach == Reach::kNotReached) {
    note = "no sequence of moves reaches this state: " + v.broken;
    p.legend.push_back("Note: " + note + ".");
  }
  svg = NetSvg(net, p);
  return true;
}

std::string MapSvg(const CubeGeometry& g, std::int32_t rubSize) {
  const std::vector<std::int32_t> solved(static_cast<std::size_t>(CellsOf(rubSize)), 1);
  Net net;
  std::string why;
  MakeNet(g, rubSize, solved, net, why);
  Picture p;
  p.numbers = true;
  const std::string puzzle = PuzzleName(rubSize);
  p.title.push_back("The locations of the " + puzzle);
  if (rubSize == 2) {
    p.title.push_back("Each number is a location, the home of one corner, written on each of its three facelets.");
    p.title.push_back("Ein%V lists cells by these numbers; Ein%VA and the 8 letters give each one's attitude.");
    p.reference = 8;
  } else {
    p.title.push_back("Each number is a location, the home of one piece, written on each of its facelets:");
    p.title.push_back("corners 1..8, edges 9..20. Ein%V lists cells by these numbers; Ein%VA and the 20 letters");
    p.title.push_back("give each one's attitude.");
  }
  p.legend.push_back(kViewLine);
  p.legend.push_back(SidesLine(rubSize));
  if (rubSize == 2) p.legend.push_back(PocketLine() + " It is marked with a dashed frame.");
  p.legend.push_back("zq-draw --moves writes the table of the moves and the locations each moves.");
  return NetSvg(net, p);
}

std::string MovesTable(const CubeGeometry& g) {
  std::string t;
  t += "# The moves\n\n";
  t += "Made by `zq-draw --moves` from the move table `Data-Emulator.txt` (`scripts/make-pictures` "
       "writes this file); do not edit it by hand.\n\n";
  t += "Each move code 1..18 turns one side of the puzzle, a face layer, by a quarter turn one way (-90), "
       "the other way (+90) or a half turn (180); the sides and locations are those of the maps "
       "(`map-cube.svg`, `map-pocket.svg`). The direction is the one seen facing the side from outside the "
       "cube. A cycle (1 5 7 3) says that the piece at location 1 goes to location 5, the one at 5 to 7, the "
       "one at 7 to 3 and the one at 3 to 1. The inverse of a quarter turn is the other quarter turn of its "
       "side; a half turn is its own inverse. The console prints codes 10..18 as the letters A..I. The "
       "2x2x2 takes the nine moves of the minus sides; on it the corners move as here.\n\n";
  t += "| code | prints as | side | turn | seen facing the side | corners | edges | 2x2x2 |\n";
  t += "|---|---|---|---|---|---|---|---|\n";
  for (int code = 1; code <= kTurns; ++code) {
    const int side = SideOf(code);
    const MoveSide& s = kMoveSides[side];
    const char* turn = code == s.codes[0] ? "-90" : code == s.codes[1] ? "+90" : "180";
    t += "| " + std::to_string(code) + " | " + std::string(1, CSYMBOL(code)) + " | " + FaceName(side) + " | " + turn +
         " | " + Direction(g, code) + " | " + Cycles(g, code, 1, kGridCorners) + " | " +
         Cycles(g, code, kGridCorners + 1, kGridCells) + " | " + (TurnsOnPocket(code) ? "yes" : "no") + " |\n";
  }
  return t;
}

}  // namespace zq::draw
