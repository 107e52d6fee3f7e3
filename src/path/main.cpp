// zq-path: run in a solver's working folder, prints on standard output one
// line of signed move numbers that take the configured state to the solved
// one (every cell at home), in the form the dialogue takes them (one per
// prompt, in that order). The line is printed only once it is proved: played
// on the state with the emulator's moves, it solves every cell, as the zones'
// tables said it would. Statistics and messages go to the error stream.
//
// Exit status: 0 solved, and proved; 1 a limit stopped the search (the line
// then holds the moves of the finished stages); 2 bad input: among it a state
// no moves reach, and a table whose line the proof refuses.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "io/io.h"
#include "path/path_finder.h"
#include "services/threads.h"

namespace {

// The version of the program zq-path comes with (zq-rc --version).
constexpr char kVersion[] = "v1.0";

constexpr char kUsage[] =
    "usage: zq-path [--effort N | --first] [--max-length N] [--time-limit SECONDS]\n"
    "       zq-path --help | --version\n"
    "\n"
    "Run in a solver's working folder (ZQ3.ini, its namelist with Ein%iType 4,\n"
    "the data files and the zone files). Prints one line: the signed move numbers,\n"
    "separated by one blank, that take Ein%VA to the solved state (every cell at\n"
    "home); typed one per prompt into the dialogue in that order, they solve it.\n"
    "The line is played on the state first and printed only when it solves it.\n"
    "An already solved state prints an empty line. A state no moves reach is\n"
    "refused at once, naming the rule it breaks.\n"
    "\n"
    "With two stages (the 3x3x3's chain) it looks past the first stage-optimal\n"
    "line for the shortest whole line over many first stages: those up to N\n"
    "moves longer than the shortest, in the cube as it is and, where the zones\n"
    "hold every cell, turned so that they solve another corner's block first.\n"
    "The line is the same at every thread count and on every run.\n"
    "\n"
    "  --effort N            first stages up to N moves longer than the shortest\n"
    "                        (0 to 6, default 2); more finds shorter lines, slower\n"
    "  --first               the first stage-optimal line, stage by stage\n"
    "                        (the same as --effort 0)\n"
    "  --max-length N        the longest path a stage may take (default 30)\n"
    "  --time-limit SECONDS  stop after this long and print the moves found so far\n"
    "  --help                this text\n"
    "  --version             the program's version\n"
    "A valued option may also be given as --name=VALUE.\n"
    "\n"
    "ZQ_THREADS sets the number of threads (unset or 0: every core).\n"
    "Exit status: 0 solved; 1 a limit stopped it; 2 bad input, a state no moves\n"
    "reach, or a line that does not solve (the zone whose table misled it named).\n";

// Until the run has its answer, an ending of the program's own routines (a
// data file that stops the run on the way in) is bad input, whatever status
// it asked for: the same line, exit status 2. Once it has its answer, the
// routine is taken away.
void EndAsBadInput(int exit_code, std::string_view line) {
  if (exit_code == 2) return;
  zq::io::SetStopRoutine(nullptr);
  zq::io::Abort(line, 2);
}

void Say(const std::string& text) { std::fprintf(stderr, "zq-path: %s\n", text.c_str()); }

[[noreturn]] void Refuse(const std::string& text) {
  Say(text);
  std::exit(2);
}

// Memory that cannot be had ends the run with one line that names it.
[[noreturn]] void ShortOf(const std::string& line) {
  Say(line);
  std::fflush(stderr);
  ::_exit(2);  // the table copies' threads may still run
}

bool WholeNumber(std::string_view text, long lo, long hi, long& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= lo && value <= hi;
}

bool Seconds(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0 && value > 0 && value <= 1e7;
}

// Writes the line on `out`, the original standard output: only the answer
// goes there.
void PrintLine(int out, const std::vector<int>& path) {
  std::string line;
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (k > 0) line += ' ';
    line += std::to_string(path[k]);
  }
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(out, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Say(std::string("cannot write the answer: ") + std::strerror(errno));
      std::exit(2);
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  zq::io::SetProgramName("zq-path");
  zq::io::SetStopRoutine(EndAsBadInput);
  // A failure no routine catches, on any thread, ends with one line, exit 2.
  zq::io::InstallLastResort();
  zq::path::Limits limits;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    // A valued option takes its value as the next word or after "=".
    std::string_view given;
    bool joined = false;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      given = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      joined = true;
    }
    // The value of a valued option; nullptr when there is none.
    auto value = [&]() -> std::optional<std::string> {
      if (joined) return std::string(given);
      if (k + 1 >= argc) return std::nullopt;
      return std::string(argv[++k]);
    };
    auto flag = [&] {
      if (joined) Refuse("the option " + std::string(arg) + " takes no value (see zq-path --help)");
    };
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      flag();
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      flag();
      std::printf("zq-path %s\n", kVersion);
      return 0;
    } else if (arg == "--max-length") {
      const std::optional<std::string> v = value();
      if (!v || !WholeNumber(*v, 0, 200, n)) Refuse("--max-length takes a whole number of moves from 0 to 200");
      limits.maxLength = static_cast<int>(n);
    } else if (arg == "--time-limit") {
      const std::optional<std::string> v = value();
      if (!v || !Seconds(v->c_str(), limits.seconds)) Refuse("--time-limit takes a number of seconds above 0");
    } else if (arg == "--effort") {
      const std::optional<std::string> v = value();
      if (!v || !WholeNumber(*v, 0, zq::path::Limits::kEffortMost, n))
        Refuse("--effort takes a whole number from 0 to " + std::to_string(zq::path::Limits::kEffortMost));
      limits.effort = static_cast<int>(n);
    } else if (arg == "--first") {
      flag();
      limits.effort = 0;
    } else {
      Refuse("unknown option \"" + std::string(argv[k]) + "\" (see zq-path --help)");
    }
  }
  std::string message;
  if (!zq::CheckThreadSetting(message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  limits.threads = zq::RunThreads();

  // The program's own routines write their messages on the console; here the
  // console is the error stream, so that standard output holds the answer
  // only, and no pause can wait for input.
  std::fflush(stdout);
  const int out = ::dup(1);
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || ::dup2(2, 1) < 0 || devNull < 0 || ::dup2(devNull, 0) < 0) {
    Say(std::string("cannot set up its streams: ") + std::strerror(errno));
    return 2;
  }
  ::close(devNull);

  const auto began = std::chrono::steady_clock::now();
  zq::path::Problem problem;
  double loaded = 0;
  zq::path::Result r;
  try {
    if (!zq::path::LoadProblem(problem, ".", message)) Refuse(message);
    loaded = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    r = zq::path::FindPath(problem, limits);
  } catch (const zq::path::ShortOfMemory& e) {
    ShortOf(e.line);
  } catch (const std::bad_alloc&) {
    ShortOf("the path finder cannot obtain the memory it needs (std::bad_alloc)");
  } catch (const std::system_error& e) {
    ShortOf(std::string("the path finder cannot go on: ") + e.what());
  }
  zq::io::SetStopRoutine(nullptr);
  for (std::size_t k = 0; k < r.stages.size(); ++k) {
    const zq::path::StageReport& s = r.stages[k];
    std::string zones;
    for (const zq::path::Zone* z : problem.stages[k].own) zones += (zones.empty() ? "" : ",") + std::to_string(z->number);
    char line[256];
    std::snprintf(line, sizeof line,
                  "stage %zu (zone %s, %zu moves): bound %d, %s%d moves, %llu nodes, %llu children, %.3f s",
                  k + 1, zones.c_str(), problem.stages[k].moves.size(), s.startBound,
                  s.length < 0 ? "unfinished, " : "", s.length < 0 ? 0 : s.length,
                  static_cast<unsigned long long>(s.nodes), static_cast<unsigned long long>(s.children), s.seconds);
    Say(line);
  }
  const double searched =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() - loaded;
  std::string summary = std::to_string(r.path.size()) + " moves";
  if (r.outcome == zq::path::Outcome::kSolved && r.stages.size() > 1) {
    summary += " (stages of";
    for (std::size_t k = 0; k < r.stages.size(); ++k)
      summary += (k == 0 ? " " : k + 1 == r.stages.size() ? " and " : ", ") + std::to_string(r.stages[k].length);
    summary += ")";
  }
  if (r.firstStages > 1) {
    summary += "; " + std::to_string(r.firstStages) + " first stages tried";
    if (r.frame != 0)
      summary += ", this one found with the cube turned by attitude " +
                 std::to_string(problem.frames[r.frame].rotation);
  }
  char times[120];
  std::snprintf(times, sizeof times, "; searched in %.3f s; zones loaded in %.3f s; %u thread%s", searched, loaded,
                limits.threads, limits.threads == 1 ? "" : "s");
  summary += times;
  switch (r.outcome) {
    case zq::path::Outcome::kSolved:
      Say(summary);
      PrintLine(out, r.path);
      return 0;
    case zq::path::Outcome::kLimited:
      PrintLine(out, r.path);
      Say(r.message + "; the line holds the moves of the finished stages only");
      return 1;
    case zq::path::Outcome::kRefused:
      Say(r.message);
      return 2;
  }
  return 2;
}
