// Result files that appear only when they are complete, one run per name root
// at a time, and what a stopped run leaves behind.
//
// A job that writes a set of result files writes each under a temporary name
// in the file's own folder ("<name>.part") and puts the set into place with
// one CommitStaged once every file is whole: each file is flushed to the disk
// and renamed onto its final name, in the order the job gives, so that a
// reader never sees a file cut short, and the file given last (the record
// that describes the others) never sits beside another run's files. A run
// that ends in any other way (a failure, a stop, SIGINT or SIGTERM) removes
// its temporary files, leaves the files of an earlier run as they were, and
// says so on the error stream. A run killed outright leaves "*.part" files
// and the earlier complete set; the next run of the name root replaces them.
//
//     writing:   Pocket-RrToDis.bim.part  Pocket-Ein.bim.part   (earlier set untouched)
//     commit:    flush each, check that every name can be taken, remove
//                Pocket-Ein.bim, rename each in order, Ein last
//     failure:   remove every .part, report what is left
//
// The name-root lock: a run that writes files of a name root holds an
// advisory lock (flock) on "<root>.lock" from the moment the root is known to
// the end of the process, so that a second run of the same root in the same
// folder stops at once instead of writing over the first one's files.
#pragma once

#include <csignal>
#include <initializer_list>
#include <string>
#include <string_view>

#include "io/io.h"

namespace zq::io {

// The ending of a temporary name.
inline constexpr std::string_view kPartSuffix = ".part";

// Names the files a job is about to write, in the order they will be put in
// place; a failure then reports which of them an earlier run left. Optional:
// StageFile declares a file it has not seen.
void DeclareResults(std::initializer_list<std::string_view> finals);

// The name to create the file `final_name` under: its temporary name, removed
// first if an earlier run left it. The file is now this run's to commit.
std::string StageFile(std::string_view final_name);

// The name to read the file `final_name` back under: its temporary name while
// it is staged, the name itself otherwise.
std::string StagedOrFinal(std::string_view final_name);

// Puts the staged files among `order` into place, in that order: each is
// flushed to the disk and renamed; the final name of the last one is removed
// before the first rename. Before anything is removed or renamed, every final
// name is checked: one that cannot take its file (a folder has it, say) fails
// the commit with the earlier files all as they were. The flushes asked of
// the flushing thread (background_sync.h) are waited for first; one of them
// that failed fails the commit the same way, naming its file. Files of `order` that
// were not staged are left alone. On a failure: as the failure rule of io.h (with st: false, and the
// staged files not yet renamed stay staged; without: the run ends).
bool CommitStaged(std::initializer_list<std::string_view> order, IoStatus* st = nullptr);

// Removes every staged file that was not committed and, when there was one,
// writes on the error stream what was removed and what is left. Runs at
// every end of the process other than a normal one; safe in a signal handler.
void DiscardStaged();

// Removes the staged files as DiscardStaged does, releases the name root's
// lock and ends the process at once with `code` (no exit routines, no
// destructors): an ending that is safe on any thread while others run, and
// in a signal handler.
[[noreturn]] void DiscardAndEndNow(int code);

// Takes the lock of the name root `root` ("<root>.lock"). True when this run
// holds it (or the lock file cannot be made at all, said on the error
// stream: such a folder takes no result files either); false with `holder`
// set when another run holds it.
bool LockNameRoot(std::string_view root, std::string& why);

// SIGINT and SIGTERM end the run through DiscardStaged with "interrupted" and
// the exit status 128 + the signal; SIGXFSZ is ignored, so that a write past a
// file-size limit fails with its message instead of killing the process.
void InstallStopSignals();

// Holds SIGINT and SIGTERM off the calling thread while it lives. A thread
// started meanwhile begins its life with them held off too: a stop signal
// then never lands on a helper thread before it could hold it off itself,
// where the files it removes could be made again by the thread that goes on.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Forgets every staged file and the lock without touching the disk (for tests).
void ResetStaging();

}  // namespace zq::io
