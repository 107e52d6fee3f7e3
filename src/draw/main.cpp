// zq-draw: pictures of the puzzle, from the geometry of the move table. The
// picture of a working folder's state (a solver's Ein%VA, or the state a
// scramble ends in), of a state given on the command line, the map of the
// locations, and the table of the moves. Each is written whole under a
// temporary name beside its place and then renamed, so that a run that fails
// leaves no part of a file; on success one line on standard output says
// where it went. Messages go to the error stream.
//
// Exit status: 0 written; 1 the input cannot be drawn (a folder without its
// namelist or data file, a namelist that is neither a solver nor a scramble,
// attitudes out of range or of the wrong count, two cells at one place);
// 2 a refused argument, or the file cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "draw/pictures.h"
#include "io/io.h"

namespace {

namespace fs = std::filesystem;

constexpr char kVersion[] = "zq-draw v1.0";

constexpr char kUsage[] =
    "usage: zq-draw [--output FILE] [FOLDER]\n"
    "       zq-draw --rub-size 2|3 --attitudes \"A1 A2 ...\" [--output FILE]\n"
    "       zq-draw --map 2|3 [--output FILE]\n"
    "       zq-draw --moves [--output FILE]\n"
    "       zq-draw --help | --version\n"
    "\n"
    "Draws the puzzle as an SVG net of its six faces in the usual colours, each\n"
    "face named by the side its moves turn (X-, X+, Y-, Y+, Z-, Z+).\n"
    "\n"
    "  FOLDER            a working folder (default: this one): the state of its\n"
    "                    namelist, named by ZQ3.ini: a solver's Ein%VA (Ein%iType 4)\n"
    "                    or the state a scramble ends in (Ein%iType 1). Reads the\n"
    "                    folder's Data-Emulator.txt. Default output FOLDER/state.svg.\n"
    "  --attitudes \"...\" a state: the attitude 0..24 of the cell of each home\n"
    "                    location (0: no cell), 8 for the 2x2x2 and 20 for the\n"
    "                    3x3x3, as Ein%VA holds them; or the word of their letters\n"
    "                    (\"a\"..\"x\", \".\" for no cell). Default output state.svg.\n"
    "  --rub-size 2|3    the puzzle of --attitudes (default 3)\n"
    "  --map 2|3         the map of the locations 1..20 (1..8 on the 2x2x2), each\n"
    "                    number on its piece's facelets. Default output\n"
    "                    map-cube.svg or map-pocket.svg.\n"
    "  --moves           the table of the move codes 1..18 in Markdown: side, turn\n"
    "                    and the locations each moves. Default output moves.md.\n"
    "  --output FILE     where the file goes\n"
    "\n"
    "--attitudes, --map and --moves read Data-Emulator.txt of this folder, or,\n"
    "without one, of the project's data/ folder.\n"
    "On success one line on standard output: where the file went.\n"
    "Exit status: 0 written; 1 the input cannot be drawn; 2 a refused argument\n"
    "or a file that cannot be written.\n";

// The project's data files, for a picture made outside a working folder.
#ifndef ZQ_DATA_DIR
#define ZQ_DATA_DIR ""
#endif

int gOut = -1;  // the original standard output: only the answer goes there

void Say(const std::string& text) { std::fprintf(stderr, "zq-draw: %s\n", text.c_str()); }

[[noreturn]] void Refuse(const std::string& text, int status) {
  Say(text);
  std::fflush(stderr);
  std::exit(status);
}

[[noreturn]] void Usage(const std::string& text) {
  Say(text);
  std::fputs(kUsage, stderr);
  std::fflush(stderr);
  std::exit(2);
}

void Answer(const std::string& text) {
  const std::string line = text + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(gOut, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Refuse(std::string("cannot write on standard output: ") + std::strerror(errno), 2);
    done += static_cast<std::size_t>(n);
  }
}

// Writes the text whole under a temporary name in the file's folder, then
// renames it to the file. False, with the reason, when it cannot.
bool WriteWhole(const fs::path& to, const std::string& text, std::string& why) {
  const fs::path dir = to.has_parent_path() ? to.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("." + to.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "nothing written";
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The file gets the mode of any file the user makes (mkstemp's is 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (ok && ::fchmod(fd, 0666 & ~mask) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    why = std::strerror(errno);
    ok = false;
  }
  if (ok && std::rename(name.data(), to.c_str()) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok) ::unlink(name.data());
  return ok;
}

// A value of an option: "--map 3" or "--map=3".
struct Args {
  int argc;
  char** argv;
  int k = 1;
  bool Take(std::string_view arg, std::string_view name, std::string& value, bool& given) {
    if (arg == name) {
      if (k + 1 >= argc) Usage(std::string(name) + " needs a value");
      value = argv[++k];
    } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
      value = std::string(arg.substr(name.size() + 1));
    } else {
      return false;
    }
    if (given) Usage(std::string(name) + " is given twice");
    given = true;
    return true;
  }
};

int PuzzleSize(const std::string& option, const std::string& value) {
  if (value == "2") return 2;
  if (value == "3") return 3;
  Usage(option + " takes 2 or 3, not \"" + value.substr(0, 20) + "\"");
}

// Makes "Data-Emulator.txt" readable from the current folder: this one's, or
// the project's. False when neither has it.
bool ToDataFolder(std::string& why) {
  if (zq::io::Exists("Data-Emulator.txt")) return true;
  const std::string data = ZQ_DATA_DIR;
  std::error_code ec;
  if (!data.empty() && fs::is_regular_file(fs::path(data) / "Data-Emulator.txt", ec) && ::chdir(data.c_str()) == 0)
    return true;
  why = "Data-Emulator.txt is in neither this folder nor " + (data.empty() ? std::string("the project's data/") : data);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  zq::io::SetProgramName("zq-draw");
  zq::io::InstallLastResort();

  Args a{argc, argv};
  std::string output, attitudes, rubSize, map, folder;
  bool hasOutput = false, hasAttitudes = false, hasRubSize = false, hasMap = false, moves = false;
  for (; a.k < argc; ++a.k) {
    const std::string_view arg = argv[a.k];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s\n", kVersion);
      return 0;
    }
    if (a.Take(arg, "--output", output, hasOutput) || a.Take(arg, "--attitudes", attitudes, hasAttitudes) ||
        a.Take(arg, "--rub-size", rubSize, hasRubSize) || a.Take(arg, "--map", map, hasMap))
      continue;
    if (arg == "--moves") {
      moves = true;
    } else if (!arg.empty() && arg[0] == '-') {
      Usage("unknown option \"" + std::string(arg) + "\"");
    } else if (!folder.empty()) {
      Usage("one FOLDER only: \"" + folder + "\" and \"" + std::string(arg) + "\"");
    } else {
      folder = arg;
    }
  }
  if (hasOutput && output.empty()) Usage("--output needs a file name");
  if (hasRubSize && !hasAttitudes) Usage("--rub-size goes with --attitudes");
  if ((hasAttitudes ? 1 : 0) + (hasMap ? 1 : 0) + (moves ? 1 : 0) + (folder.empty() ? 0 : 1) > 1)
    Usage("a FOLDER, --attitudes, --map and --moves are one picture each: give one of them");

  // The routines below say their faults on the console; here the console is
  // the error stream, so that standard output holds the answer only, and no
  // pause can wait for input.
  std::fflush(stdout);
  gOut = ::dup(1);
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (gOut < 0 || ::dup2(2, 1) < 0 || devNull < 0 || ::dup2(devNull, 0) < 0)
    Refuse(std::string("cannot set up its streams: ") + std::strerror(errno), 2);
  ::close(devNull);

  // The output's name, as said at the end, and its place, fixed before the
  // run changes folder.
  std::string shown;
  if (hasOutput) {
    shown = output;
  } else if (hasMap) {
    shown = PuzzleSize("--map", map) == 2 ? "map-pocket.svg" : "map-cube.svg";
  } else if (moves) {
    shown = "moves.md";
  } else if (hasAttitudes) {
    shown = "state.svg";
  } else {
    shown = folder.empty() ? "state.svg" : (fs::path(folder) / "state.svg").string();
  }
  std::error_code ec;
  const fs::path target = fs::absolute(shown, ec);
  if (ec) Refuse("cannot name the file " + shown + ": " + ec.message(), 2);

  std::string why, text, what;
  zq::CubeGeometry g;
  if (!hasAttitudes && !hasMap && !moves) {
    const std::string dir = folder.empty() ? "." : folder;
    if (!fs::is_directory(dir, ec)) Refuse(dir + " is not a folder", 1);
    if (::chdir(dir.c_str()) != 0) Refuse("cannot enter " + dir + ": " + std::strerror(errno), 1);
    zq::draw::State s;
    std::string note;
    if (!zq::io::Exists("Data-Emulator.txt"))
      Refuse("Data-Emulator.txt is not in " + dir + " (the data files are in the project's data/)", 1);
    if (!zq::draw::LoadGeometry(g, why) || !zq::draw::FolderState(g, s, why) ||
        !zq::draw::StateSvg(g, s, text, note, why))
      Refuse(why, 1);
    if (!note.empty()) Say(note);
    what = "picture of the state";
  } else {
    zq::draw::State s;
    if (hasAttitudes &&
        !zq::draw::ParseAttitudes(hasRubSize ? PuzzleSize("--rub-size", rubSize) : 3, attitudes, s, why))
      Refuse(why, 1);
    if (!ToDataFolder(why) || !zq::draw::LoadGeometry(g, why)) Refuse(why, 1);
    if (hasAttitudes) {
      std::string note;
      if (!zq::draw::StateSvg(g, s, text, note, why)) Refuse(why, 1);
      if (!note.empty()) Say(note);
      what = "picture of the state";
    } else if (hasMap) {
      text = zq::draw::MapSvg(g, PuzzleSize("--map", map));
      what = "map of the locations";
    } else {
      text = zq::draw::MovesTable(g);
      what = "table of the moves";
    }
  }
  if (!WriteWhole(target, text, why)) Refuse("cannot write " + shown + ": " + why, 2);
  Answer(what + ": " + shown);
  return 0;
}
