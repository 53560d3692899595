// For the in-process fault tests of the data commands: runs count or export
// in the test's own process, as main runs them, with its standard output
// going to a file, so that a fault made in this process (a failing read or
// allocation) reaches the command. Not for use from several threads at once.
#ifndef SKYL_DRIVER_IN_PROCESS_TEST_UTIL_H_
#define SKYL_DRIVER_IN_PROCESS_TEST_UTIL_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "driver/run_policy.h"
#include "testing/test_util.h"
#include "work/run_policy.h"

namespace skyl::driver {

// The entry of a data command: CountCommand or ExportCommand.
using DataCommand = int (*)(std::span<const char* const> args, std::FILE* err,
                            const work::RunPolicy& policy);

struct InProcessRun {
  int status = -1;
  std::string out;  // what went to standard output
  std::string err;  // warnings and errors
};

// The policy of a run on threads threads, the caller's own included, with
// room reserved ahead as on a machine without limits. The one place that
// says how.
inline work::RunPolicy UseThreads(int threads) {
  return MakeRunPolicy(std::to_string(threads).c_str(), 1, /*address_space_unlimited=*/true);
}

// Runs command on args (the words after the command word) on threads
// threads, its standard output replacing the file at stdout_path. before
// and after, if given, run just around the command itself, after every
// preparation of the run and before any of its results are read.
inline InProcessRun RunInProcess(DataCommand command, const std::vector<std::string>& args,
                                 const std::string& stdout_path, int threads,
                                 const std::function<void()>& before = {},
                                 const std::function<void()>& after = {}) {
  const work::RunPolicy policy = UseThreads(threads);
  std::vector<const char*> words;
  for (const std::string& arg : args) words.push_back(arg.c_str());
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  InProcessRun run;
  {
    testing::CapturedConsole err;
    if (before) before();
    run.status = command(words, err.get(), policy);
    if (after) after();
    run.err = err.Text();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  run.out = testing::ReadFile(stdout_path);
  return run;
}

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_IN_PROCESS_TEST_UTIL_H_
