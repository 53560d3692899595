// The signals that end a run from outside (a kill, the terminal, a closed
// pipe, a timer, a CPU limit): their handlers may clean up after the run
// before it dies of the same signal, and a record being written may hold
// them back until it is whole. Not the faults of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS), which are left to their
// default action and to the sanitizers, nor SIGXFSZ, which the commands that
// write files ignore so that a file-size limit is a write error.
#ifndef SKYL_FILES_ENDING_SIGNALS_H_
#define SKYL_FILES_ENDING_SIGNALS_H_

#include <signal.h>

namespace skyl::files {

// Every signal whose default action ends the process and that comes from
// outside it: SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGPIPE, SIGALRM, SIGTERM,
// SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and
// the real-time signals.
sigset_t EndingSignals();

// Sets handler on each ending signal whose action is the default one, once
// per handler: a signal that the caller ignores (nohup, a background job)
// stays ignored, and one that a runtime handles stays handled. The handler
// runs with every ending signal blocked.
void CatchEndingSignals(void (*handler)(int));

// Ends the process as signal_number's default action does, after resetting
// its handler, so that whoever started the run sees how it ended.
// Async-signal-safe.
[[noreturn]] void DieOf(int signal_number);

// Between these two calls (a record being written), an ending signal waits;
// at the second the process dies of the first that came, if any. Not
// nested; for a single-threaded command.
void HoldEndingSignals();
void ReleaseEndingSignals();

}  // namespace skyl::files

#endif  // SKYL_FILES_ENDING_SIGNALS_H_
