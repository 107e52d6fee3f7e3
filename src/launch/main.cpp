#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "io/io.h"
#include "io/staging.h"
#include "launch/launch.h"
#include "services/memory_budget.h"
#include "services/threads.h"

namespace {

constexpr char kUsage[] =
    "Usage: zq-rc [-h | --help | --version]\n"
    "\n"
    "zq-rc does one job per run in the current folder, the one Ein%iType names in\n"
    "its configuration: 5 the minimum-step search, 1 the scramble, 4 the\n"
    "interactive solver; any other value runs no job. Without an argument it runs.\n"
    "\n"
    "The folder holds:\n"
    "  ZQ3.ini             its first value is the name of the namelist file\n"
    "                      (without ZQ3.ini, ZQ-RC-R3-Scrambler.nml is read)\n"
    "  the namelist file   group &NnNml: UtIn (10 or more: the report goes to the\n"
    "                      file <Ein%NameRoot>-Summary.txt) and the fields of Ein\n"
    "  Data-Emulator.txt, Data-Indexer.txt, Data-nLAV.txt, Data-AttConcat.txt\n"
    "                      the puzzle's geometry (the project's data/ folder)\n"
    "  for the solver      each zone's -Ein.bim and -RrToDis.bim, from its search\n"
    "\n"
    "A run starts with a pause (press Enter); it also runs with a closed input.\n"
    "\n"
    "Environment:\n"
    "  ZQ_THREADS          threads of the search: unset or 0, every core the\n"
    "                      process may run on; N, that many (1 to 1024)\n"
    "  ZQ_MEMORY           memory of the search: unset, half the memory available\n"
    "                      at the start; a size such as 8G, 500M or a number of\n"
    "                      bytes (less keeps less in memory and reads more back\n"
    "                      from the files; the files are the same)\n"
    "\n"
    "Exit status: 0 done; 1 stopped on a fault in the configuration, a data file\n"
    "or a zone's files; 2 a file could not be read or written, or a refused\n"
    "argument, ZQ_THREADS or ZQ_MEMORY; 3 part of its input was missing: its\n"
    "configuration could not be read whole (then no job runs and no file is\n"
    "written), or a zone was missing. Faults are named on standard error, on\n"
    "lines starting \"zq-rc: \".\n"
    "\n"
    "The user guide is README.md in the project folder; scripts/run-example\n"
    "runs the shipped examples.\n";

}  // namespace

int main(int argc, char** argv) {
  // Arguments are looked at before anything is read or written: a run never
  // starts on a word it does not know.
  if (argc > 1) {
    const std::string_view arg = argv[1];
    const bool help = arg == "--help" || arg == "-h";
    if (argc == 2 && help) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::printf("zq-rc %s (%s)\n", zq::kVersion, zq::kExeName);
      return 0;
    }
    const std::string_view refused = (help || arg == "--version") ? std::string_view(argv[2]) : arg;
    std::string shown;  // the word as typed, bytes that do not print as '?'
    for (const char c : refused.substr(0, 60)) shown += (c >= 32 && c < 127) ? c : '?';
    if (refused.size() > 60) shown += "...";
    std::fprintf(stderr,
                 "zq-rc: the argument \"%s\" is refused: zq-rc takes -h, --help or --version alone, "
                 "or no argument to run (see zq-rc --help)\n",
                 shown.c_str());
    return 2;
  }
  // A thread count that is not a number is refused before the run starts, so
  // that no file is touched by a run that cannot go the way it was asked to.
  std::string message;
  if (!zq::CheckThreadSetting(message) || !zq::CheckMemorySetting(message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  // A stopped run removes what it had not finished; a file-size limit is a
  // write failure like a full disk.
  zq::io::InstallStopSignals();
  // Memory that cannot be had ends the run with a line that says so, on any
  // thread: where no routine expects the failure, here (or, where it cannot
  // reach here, by the last resort), never by a signal.
  zq::io::InstallLastResort();
  try {
    zq::Launch();
  } catch (const std::bad_alloc&) {
    zq::io::OutOfMemory("std::bad_alloc");
  } catch (const std::system_error& e) {
    zq::io::OutOfMemory(e.what());
  }
  return 0;
}
