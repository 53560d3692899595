// Runs a program as a child process for the end-to-end tests: its arguments,
// working directory, standard input, environment and resource limits go in;
// its exit status or signal, standard output and standard error come out,
// each on its own. Not for use from several threads at once.
#ifndef SKYL_TESTING_PROCESS_RUNNER_H_
#define SKYL_TESTING_PROCESS_RUNNER_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace skyl::testing {

struct ResourceLimit {
  int resource;  // RLIMIT_FSIZE, RLIMIT_AS, ...
  rlim_t value;  // both the soft and the hard limit
};

struct RunOptions {
  std::string cwd{};                   // where it runs; empty: here
  std::optional<std::string> input{};  // its standard input; without one, /dev/null
  std::vector<std::string> env{};      // "NAME=value" added or replacing; "NAME" removes
  // Set in the child. With RLIMIT_FSIZE, SIGXFSZ is ignored, so that writes
  // past the limit fail with EFBIG instead of ending the program.
  std::vector<ResourceLimit> limits{};
  bool unprivileged = false;    // as root, run as nobody, so that file permissions apply
  bool measure_memory = false;  // through the measure_memory helper, for peak_rss_kib
  int timeout_seconds = 120;    // then it is killed (and signal says SIGKILL)
};

struct Outcome {
  int status = -1;         // the exit status, or -1 when a signal ended it
  std::string out;         // what it wrote to standard output
  std::string err;         // what it wrote to standard error
  int signal = 0;          // the signal that ended it, or 0
  long peak_rss_kib = -1;  // its peak resident memory, when measured
};

// Runs program (a path) with args and waits for its end.
Outcome Run(const std::string& program, const std::vector<std::string>& args,
            const RunOptions& options = {});

// Starts program for a test that kills it or runs several side by side: its
// input is /dev/null and its output is thrown away. Collect it with Wait.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const RunOptions& options = {});

// Waits for a child of Start: the status and signal of its outcome.
Outcome Wait(pid_t child);

// Whether a run with unprivileged set can start program at all: as root,
// whether nobody may reach and execute it (a build in a directory that only
// root may enter cannot be run so); otherwise true.
bool UnprivilegedCanRun(const std::string& program);

}  // namespace skyl::testing

#endif  // SKYL_TESTING_PROCESS_RUNNER_H_
