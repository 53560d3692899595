/*
 * Runs a program by fork and execve and turns its wait status into an Outcome. Run and Start both
 * build a Plan in the parent, fill in its descriptors and hand it to Fork, whose child side
 * applies the options and execs. Run then moves input and output through pipes in a poll loop and
 * reaps the child itself, while Start returns the pid at once and leaves the reaping to Wait. A
 * step that fails in the child before the exec shows only as exit status 126, and a failed execve
 * as 127.
 */
#include "testing/process_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace skyl::testing {
namespace {

// The environment of this process with the changes of env applied.
std::vector<std::string> Environment(const std::vector<std::string>& env) {
  std::vector<std::string> all;
  for (char** entry = environ; *entry != nullptr; ++entry) all.emplace_back(*entry);
  for (const std::string& change : env) {
    const std::string name = change.substr(0, change.find('='));
    // Each earlier entry of that name goes first, so the last change wins: "A=1" then "A=2" leaves
    // only A=2. A change without '=' is all name, so it only removes.
    std::erase_if(all, [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
    if (change.find('=') != std::string::npos) all.push_back(change);
  }
  return all;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged while they are used. The closing null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything the child needs, made before the fork so that the child only
// makes system calls.
struct Plan {
  std::vector<std::string> argv;
  std::vector<std::string> envp;
  int in = -1, out = -1, err = -1;  // become descriptors 0, 1 and 2
  int report = -1;                  // for the measure_memory helper
};

[[noreturn]] void Child(Plan& plan, const RunOptions& options) {
  ::signal(SIGPIPE, SIG_DFL);  // the runner ignores it; the program must not inherit that
  if (::dup2(plan.in, 0) < 0 || ::dup2(plan.out, 1) < 0 || ::dup2(plan.err, 2) < 0) ::_exit(126);
  // This comes before the exec, so a relative program path is resolved against cwd, not against
  // the runner's directory.
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
  for (const ResourceLimit& limit : options.limits) {
    if (limit.resource == RLIMIT_FSIZE) ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
    const rlimit value{limit.value, limit.value};
    if (::setrlimit(limit.resource, &value) != 0) ::_exit(126);
  }
  // The group changes first, because after setuid the process may no longer change it. The limits
  // are set above while still root, since raising a hard limit needs that privilege.
  if (options.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    ::_exit(126);
  }
  if (plan.report >= 0) {
    // A descriptor without close-on-exec, for the helper alone; it marks the
    // descriptor close-on-exec itself before it starts the program.
    const int report = ::dup(plan.report);
    if (report < 0) ::_exit(126);
    char number[16];
    std::snprintf(number, sizeof number, "%d", report);
    std::strcpy(plan.argv[1].data(), number);  // the placeholder has room for it
  }
  std::vector<char*> argv = Pointers(plan.argv);
  std::vector<char*> envp = Pointers(plan.envp);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

pid_t Fork(Plan& plan, const RunOptions& options) {
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) Child(plan, options);
  return child;
}

Plan MakePlan(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  Plan plan;
  if (options.measure_memory) {
    // The helper becomes argv[0] and the program moves to argv[2]. The 15 blanks hold the place of
    // a descriptor number that is known only in the child: descriptor 9 turns them into "9" and a
    // terminator.
    plan.argv = {SKYL_MEASURE_MEMORY, std::string(15, ' ')};
  }
  plan.argv.push_back(program);
  plan.argv.insert(plan.argv.end(), args.begin(), args.end());
  plan.envp = Environment(options.env);
  return plan;
}

Outcome OutcomeOf(int wait_status) {
  Outcome outcome;
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) outcome.signal = WTERMSIG(wait_status);
  return outcome;
}

// A signal handler may interrupt the wait, so EINTR retries. Any other error aborts, which
// includes waiting for a child already reaped, so each pid can be collected once.
int WaitStatus(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) std::abort();
  }
  return status;
}

// Close-on-exec keeps stray pipe ends out of the program. The copies that dup2 makes as 0, 1 and 2
// do not carry the flag and stay open.
void Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
}

}  // namespace

Outcome Run(const std::string& program, const std::vector<std::string>& args,
            const RunOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);  // a program that does not read its input is no fault here
  Plan plan = MakePlan(program, args, options);
  int in[2], out[2], err[2], report[2] = {-1, -1};
  if (options.input) {
    Pipe(in);
  } else {
    in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    in[1] = -1;
  }
  Pipe(out);
  Pipe(err);
  if (options.measure_memory) Pipe(report);
  plan.in = in[0];
  plan.out = out[1];
  plan.err = err[1];
  plan.report = report[1];
  const pid_t child = Fork(plan, options);
  // The parent must drop the child's ends: while it held a write end itself, reading the outputs
  // or the report would never reach end of file.
  for (const int fd : {in[0], out[1], err[1], report[1]}) {
    if (fd >= 0) ::close(fd);
  }

  // Feed the input and collect both outputs at once, so that no pipe fills.
  Outcome outcome;
  std::string* const sinks[] = {&outcome.out, &outcome.err};
  // poll skips entries with a negative descriptor and clears their revents, so -1 marks a stream
  // as finished or absent.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  std::size_t written = 0;
  // With nothing to write, closing at once gives the program its end of file.
  if (in[1] >= 0 && options.input->empty()) {
    ::close(in[1]);
    fds[2].fd = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool killed = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !killed) {
      ::kill(child, SIGKILL);
      killed = true;
    }
    // The cast above cut off part of a millisecond, so one is added: 5.7 ms left becomes 5 and
    // waits 6, which avoids waking just short of the deadline.
    if (::poll(fds, 3, killed ? 1000 : static_cast<int>(left.count()) + 1) < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without POLLIN counts too, as only a read that returns 0 closes the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t put = ::write(fds[2].fd, options.input->data() + written,
                                  std::min<std::size_t>(options.input->size() - written, 65536));
      if (put > 0) written += static_cast<std::size_t>(put);
      // A failed write, such as EPIPE after the program closed its input, ends the feeding but not
      // the collecting of output.
      if ((put < 0 && errno != EINTR) || written == options.input->size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  if (fds[2].fd >= 0) ::close(fds[2].fd);

  const Outcome ended = OutcomeOf(WaitStatus(child));
  outcome.status = ended.status;
  outcome.signal = ended.signal;
  if (options.measure_memory) {
    // Zero filled and read one byte short, so the text is terminated for sscanf. An empty or
    // unreadable report leaves the peak at -1.
    char text[64] = {};
    const ssize_t got = ::read(report[0], text, sizeof text - 1);
    ::close(report[0]);
    if (got <= 0 || std::sscanf(text, "%ld", &outcome.peak_rss_kib) != 1) {
      outcome.peak_rss_kib = -1;
    }
  }
  return outcome;
}

// The directory, environment, limits and unprivileged options apply as in Run, but timeout_seconds
// is not used. Input or memory measurement aborts, since no pipe is set up for either.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const RunOptions& options) {
  Plan plan = MakePlan(program, args, options);
  plan.in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  plan.out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  plan.err = plan.out;
  if (plan.in < 0 || plan.out < 0 || options.measure_memory || options.input) std::abort();
  const pid_t child = Fork(plan, options);
  ::close(plan.in);
  ::close(plan.out);
  return child;
}

Outcome Wait(pid_t child) {
  return OutcomeOf(WaitStatus(child));
}

// The check runs in a child because dropping root cannot be undone in the test process. Only exit
// status 0 counts as yes, so a failed drop (2) also answers false.
bool UnprivilegedCanRun(const std::string& program) {
  if (::geteuid() != 0) return true;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace skyl::testing
