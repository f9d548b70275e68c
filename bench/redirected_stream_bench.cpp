// A long scripted session from a file to a file, as a script runs the
// program, against `cat` writing the session's own output from a file to a
// file in the same run:
//   - the wall time of the session against that of `cat`, the two run in
//     turn several times, the median and the fastest of each;
//   - the processor time (user and system) of each, which moves far less
//     than the wall time where the machine is busy writing files back;
//   - write calls per KB of the program's output (the kernel's count of the
//     process's write calls, read from /proc before the ended process is
//     reaped); target at most one write per 4 KB (0.25 per KB).
// Both run in a session of their own without a terminal, so every write
// goes to the output file.
//   redirected_stream_bench [PROGRAM]   (default: the program of this build)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Through every screen and back to the menu; repeated, then 0 to quit.
constexpr std::string_view EveryScreenKeys =
    "1\r212\rn\r2\r100\rn\r3\r12\rkkkkkn\r4\r6\r1\r7\rkq\r5\r2\r10\rn\r6\r10\rn\r7\r3\r4\rn\r8\r5\r3\rn\r";
constexpr std::size_t InputBytes = 1 << 20;
constexpr int Runs = 7;

struct Run {
  double Seconds = 0;
  double UserSeconds = 0, SystemSeconds = 0;
  long WriteCalls = 0;
  long BytesWritten = 0;
};

// A field of /proc/PID/io ("syscw: 12").
long IoField(const std::string& io, std::string_view name) {
  const std::size_t at = io.find(std::string(name) + ": ");
  if (at == std::string::npos) throw std::runtime_error("no " + std::string(name) + " in /proc/PID/io");
  return std::strtol(io.c_str() + at + name.size() + 2, nullptr, 10);
}

// Runs `program` with `input` as standard input and `output` as standard
// output; the counts are those of the ended process, read before it is reaped.
Run RunFileToFile(const char* program, const char* input, const char* output) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    setsid();
    const int in = open(input, O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || null < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(null, 2);
    close_range(3, ~0U, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    char term[] = "TERM=xterm-256color";
    char* envp[] = {term, nullptr};
    execve(program, argv, envp);
    _exit(127);
  }
  siginfo_t ended{};
  if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0) throw std::runtime_error("waitid");
  Run run;
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::ifstream file("/proc/" + std::to_string(child) + "/io");
  std::stringstream io;
  io << file.rdbuf();
  run.WriteCalls = IoField(io.str(), "syscw");
  run.BytesWritten = IoField(io.str(), "wchar");
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  run.UserSeconds = seconds(usage.ru_utime);
  run.SystemSeconds = seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(std::string(program) + " failed");
  return run;
}

double Median(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  return n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Another build of the program may be named, to compare builds.
  const char* programPath = argc > 1 ? argv[1] : QUORB_PROGRAM;
  char folder[] = "/tmp/quorb-stream-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string input = std::string(folder) + "/input", output = std::string(folder) + "/output",
                    copy = std::string(folder) + "/copy";
  {
    std::ofstream file(input, std::ios::binary);
    std::size_t written = 0;
    for (; written < InputBytes; written += EveryScreenKeys.size()) file << EveryScreenKeys;
    file << "0\r";
  }
  // The session once first, so that `cat` has its output to write; then the
  // two in turn.
  Run program = RunFileToFile(programPath, input.c_str(), output.c_str());
  std::vector<double> programSeconds, catSeconds, programUser, programSystem, catUser, catSystem;
  for (int i = 0; i < Runs; ++i) {
    program = RunFileToFile(programPath, input.c_str(), output.c_str());
    programSeconds.push_back(program.Seconds);
    programUser.push_back(program.UserSeconds);
    programSystem.push_back(program.SystemSeconds);
    const Run cat = RunFileToFile("/bin/cat", output.c_str(), copy.c_str());
    catSeconds.push_back(cat.Seconds);
    catUser.push_back(cat.UserSeconds);
    catSystem.push_back(cat.SystemSeconds);
  }
  const double megabytes = static_cast<double>(InputBytes) / 1e6;
  const double perKilobyte = static_cast<double>(program.WriteCalls) * 1024 / static_cast<double>(program.BytesWritten);
  std::printf(
      "file to file, %.1f MB in, %.1f MB out: %ld writes, %.3f writes per KB of output (target <= 0.25), "
      "%.2f writes per input byte\n",
      megabytes, static_cast<double>(program.BytesWritten) / 1e6, program.WriteCalls, perKilobyte,
      static_cast<double>(program.WriteCalls) / static_cast<double>(InputBytes));
  const double programMedian = Median(programSeconds), catMedian = Median(catSeconds);
  const double programFastest = *std::min_element(programSeconds.begin(), programSeconds.end());
  const double catFastest = *std::min_element(catSeconds.begin(), catSeconds.end());
  std::printf("session %.1f ms, cat writing its output %.1f ms (medians of %d; fastest %.1f and %.1f ms)\n",
              programMedian * 1e3, catMedian * 1e3, Runs, programFastest * 1e3, catFastest * 1e3);
  std::printf("session/cat wall-time ratio: median %.2f, fastest %.2f (target <= 2)\n", programMedian / catMedian,
              programFastest / catFastest);
  std::printf("processor time, medians: session %.1f ms user + %.1f ms system, cat %.1f ms user + %.1f ms system\n",
              Median(programUser) * 1e3, Median(programSystem) * 1e3, Median(catUser) * 1e3, Median(catSystem) * 1e3);
  std::remove(input.c_str());
  std::remove(output.c_str());
  std::remove(copy.c_str());
  rmdir(folder);
  return 0;
}
