// measure_memory REPORT-FD PROGRAM [ARGS...]: runs PROGRAM as its child and
// writes the child's peak resident memory in KiB to descriptor REPORT-FD, then
// ends as the child did (its exit status, or its signal).
//
// The tests cannot measure a child of their own: a forked child's peak also
// counts what it held as a copy of its parent before it started the program,
// and a test program can be large (under AddressSanitizer above all). This
// helper is small, so what it measures is the program's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: measure_memory REPORT-FD PROGRAM [ARGS...]\n", stderr);
    return 125;
  }
  const int report = std::atoi(argv[1]);
  if (::fcntl(report, F_SETFD, FD_CLOEXEC) != 0) return 125;
  const pid_t child = ::fork();
  if (child < 0) return 125;
  if (child == 0) {
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 125;
  }
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", usage.ru_maxrss);
  if (::write(report, text, static_cast<std::size_t>(length)) != length) return 125;
  if (WIFSIGNALED(status)) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
