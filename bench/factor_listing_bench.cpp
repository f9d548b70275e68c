// The factor listing as a whole process with redirected streams, for a prime
// near the top of the Long range and for 16,777,216, against a plain loop
// that tests every number below N for divisibility, timed in the same run.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs the program with `input` as its standard input and its output thrown away.
double ProgramSeconds(const std::string& input) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: the display is the null display
    dup2(pipeFds[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(QUORB_PROGRAM, QUORB_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[0]);
  if (write(pipeFds[1], input.data(), input.size()) < 0) perror("write");
  close(pipeFds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  return Seconds(Clock::now() - start);
}

// Every number below n tried, as a listing that tries them all would.
double TrialLoopSeconds(long n) {
  auto start = Clock::now();
  volatile long found = 0;
  for (long d = 1; d < n; ++d)
    if (n % d == 0) found = found + d;
  return Seconds(Clock::now() - start);
}

void Compare(long n, int factors) {
  // Menu choice 3, the number, one key per factor, "n" to the closing question, 0 to quit.
  std::string input = "3\n" + std::to_string(n) + "\n" + std::string(static_cast<std::size_t>(factors), ' ') + "n\n0\n";
  double best = 1e9;
  for (int i = 0; i < 5; ++i) best = std::min(best, ProgramSeconds(input));
  double loop = TrialLoopSeconds(n);
  std::printf("factor listing of %ld: program %.4f s (whole process), trial loop %.4f s, loop/program ratio %.1f\n", n,
              best, loop, loop / best);
}

}  // namespace

int main() {
  Compare(2147483647, 1);
  Compare(16777216, 24);
  return 0;
}
