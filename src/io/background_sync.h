// Result files flushed to the disk while the run goes on, on a thread of its
// own, so that putting the set in place (CommitStaged, which flushes every
// file again) finds little left to do. A disk that keeps written blocks in a
// cache of its own takes as long to empty it as to take them: asked early
// and often, the flush runs beside the writes instead of after them.
//
// A flush that fails is never lost: the system reports a failed write-back
// once, to the first flush that asks, so the failure is kept here, and the
// commit refuses to put a set in place after one (see staging.h). The level
// loop asks FirstSyncFailure after each level, so that a failing disk ends
// the run soon.
#pragma once

#include <string>
#include <string_view>

namespace zq::io {

// Flushes the data written so far to the file `name` (its temporary name
// while it is staged) to the disk, on the flushing thread, as fdatasync
// does; a request that finds one for the same file still waiting adds
// nothing. `fd`, when given (>= 0), is a descriptor of the file, duplicated
// here; else the file is opened by name when its turn comes.
void SyncInBackground(std::string_view name, int fd = -1);

// Waits until every flush asked for so far is done. False, with the file and
// the system's words, when one of them failed (the first failure, kept for
// the rest of the run).
bool WaitForBackgroundSyncs(std::string& file, std::string& err);

// Without waiting: false, with the file and the reason, once a flush failed.
bool FirstSyncFailure(std::string& file, std::string& err);

// The call that flushes a descriptor (fdatasync unless a test replaces it,
// for example to fail as a disk can); nullptr restores fdatasync.
using SyncCall = int (*)(int fd);
void SetSyncCallForTests(SyncCall call);

}  // namespace zq::io
