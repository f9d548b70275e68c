// A long scripted session from a file to a file, as a script runs the
// program, against `cat` copying the same file in the same run:
//   - write calls per KB of the program's output (the kernel's count of the
//     process's write calls, read from /proc before the ended process is
//     reaped); target at most one write per 4 KB (0.25 per KB);
//   - how fast the program reads its input, in MB/s, against `cat`.
// Both run in a session of their own without a terminal, so every write
// goes to the output file.
#include <fcntl.h>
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

namespace {

using Clock = std::chrono::steady_clock;

// Through every screen and back to the menu; repeated, then 0 to quit.
constexpr std::string_view EveryScreenKeys =
    "1\r212\rn\r2\r100\rn\r3\r12\rkkkkkn\r4\r6\r1\r7\rkq\r5\r2\r10\rn\r6\r10\rn\r7\r3\r4\rn\r8\r5\r3\rn\r";
constexpr std::size_t InputBytes = 1 << 20;
constexpr int Runs = 3;

struct Run {
  double Seconds = 0;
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
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(std::string(program) + " failed");
  return run;
}

// The fastest of `Runs` runs.
Run Best(const char* program, const char* input, const char* output) {
  Run best = RunFileToFile(program, input, output);
  for (int i = 1; i < Runs; ++i) {
    const Run run = RunFileToFile(program, input, output);
    if (run.Seconds < best.Seconds) best = run;
  }
  return best;
}

}  // namespace

int main() {
  char folder[] = "/tmp/quorb-stream-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string input = std::string(folder) + "/input", output = std::string(folder) + "/output";
  {
    std::ofstream file(input, std::ios::binary);
    std::size_t written = 0;
    for (; written < InputBytes; written += EveryScreenKeys.size()) file << EveryScreenKeys;
    file << "0\r";
  }
  const double megabytes = static_cast<double>(InputBytes) / 1e6;
  const Run program = Best(QUORB_PROGRAM, input.c_str(), output.c_str());
  const Run cat = Best("/bin/cat", input.c_str(), output.c_str());
  const double perKilobyte = static_cast<double>(program.WriteCalls) * 1024 / static_cast<double>(program.BytesWritten);
  std::printf(
      "file to file, %.1f MB in, %.1f MB out: %ld writes, %.3f writes per KB of output (target <= 0.25), "
      "%.2f writes per input byte\n",
      megabytes, static_cast<double>(program.BytesWritten) / 1e6, program.WriteCalls, perKilobyte,
      static_cast<double>(program.WriteCalls) / static_cast<double>(InputBytes));
  std::printf("input read at %.2f MB/s  (cat %.1f MB/s, program/cat ratio %.4f)\n", megabytes / program.Seconds,
              megabytes / cat.Seconds, cat.Seconds / program.Seconds);
  std::remove(input.c_str());
  std::remove(output.c_str());
  rmdir(folder);
  return 0;
}
