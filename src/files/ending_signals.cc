/*
 * Gives ending signals a common handler and lets them wait while a record is written.
 * HoldEndingSignals installs HoldOrDie, which notes a signal while holding is set and otherwise
 * dies of it at once; ReleaseEndingSignals then dies of the noted one. The state shared with the
 * handler is volatile sig_atomic_t, which a handler may write.
 */
#include "files/ending_signals.h"

#include <csignal>

#include <pthread.h>
#include <unistd.h>

namespace skyl::files {

namespace {

constexpr int kFixedEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGPIPE,
                                       SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGVTALRM,
                                       SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

// Whether a signal is being held back, and the first that came meanwhile.
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t held_signal = 0;

void HoldOrDie(int signal_number) {
  if (holding == 0) DieOf(signal_number);
  if (held_signal == 0) held_signal = signal_number;
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal_number : kFixedEndingSignals) ::sigaddset(&set, signal_number);
  // In glibc these bounds are function calls, so they cannot join the constexpr array.
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    ::sigaddset(&set, signal_number);
  }
  return set;
}

void CatchEndingSignals(void (*handler)(int)) {
  static void (*caught)(int) = nullptr;
  // The signals whose handler was set here, which a later handler replaces.
  static bool set_here[NSIG] = {};
  if (caught == handler) return;
  caught = handler;
  const sigset_t ending = EndingSignals();
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = ending;
  action.sa_flags = SA_RESTART;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (::sigismember(&ending, signal_number) != 1) continue;
    struct sigaction before {};
    if (::sigaction(signal_number, nullptr, &before) != 0) continue;
    // Another's handler or SIG_IGN is left alone; one set here earlier may be replaced.
    if (before.sa_handler != SIG_DFL && !set_here[signal_number]) continue;
    set_here[signal_number] = ::sigaction(signal_number, &action, nullptr) == 0;
  }
}

// Should raise return, the exit code follows the shell's convention: 143 for SIGTERM, which is 15.
void DieOf(int signal_number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  // Inside its own handler the signal is blocked, and raise would only leave it pending.
  sigset_t this_one;
  ::sigemptyset(&this_one);
  ::sigaddset(&this_one, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &this_one, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

void HoldEndingSignals() {
  CatchEndingSignals(HoldOrDie);
  holding = 1;
}

void ReleaseEndingSignals() {
  // Cleared before the test: in the other order, a signal arriving between the two would be noted
  // and never acted on.
  holding = 0;
  if (held_signal != 0) DieOf(held_signal);
}

}  // namespace skyl::files
