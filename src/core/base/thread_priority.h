// The background class of threads: work nobody waits for (the GIF built ahead while the user marks) runs only on
// processor time that the view, the interface and the rest of the desktop leave over. On Linux this is SCHED_IDLE,
// which the threads a thread starts inherit (the engine's pool, FFmpeg's decoder threads, OpenMP's), so lowering
// the one thread a build starts on lowers the whole build. Elsewhere the calls do nothing.
#pragma once

namespace thread_priority {

// Moves the calling thread into the background class; false when the system refused or has no such class.
bool to_background();

// Whether the calling thread runs in the background class.
bool in_background();

// Brings every background thread of this process back to the normal class, for a build the user now waits for.
// Leaving SCHED_IDLE needs CAP_SYS_NICE or an RLIMIT_NICE of 20, which a desktop session rarely grants: false
// when some thread stayed in the background.
bool raise_all();

}  // namespace thread_priority
