// Arguments on the command line: --help and --version as GNU programs answer
// them, anything else refused on standard error before the terminal is
// touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/e2e/program_runs.h"

namespace {

struct ArgumentRun {
  std::string Output, Errors;
  ProcessEnd End;
};

// The program with `arguments`, standard input from /dev/null, standard
// output and error into pipes (or standard output to /dev/full).
ArgumentRun RunWithArguments(const Arguments& arguments, bool outputToFullDisk = false) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    setsid();
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(outputToFullDisk ? open("/dev/full", O_WRONLY) : out[1], 1);
    dup2(err[1], 2);
    ExecProgram({}, false, arguments);
  }
  close(out[1]);
  close(err[1]);
  ArgumentRun run;
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&run.Output, &run.Errors};
  int streamsOpen = 2;
  while (streamsOpen > 0 && poll(streams, 2, 10000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(streams[i].fd);
        streams[i].fd = -1;
        --streamsOpen;
      }
    }
  }
  if (streamsOpen > 0) kill(child, SIGKILL);  // it never ended: the menu must have started
  int status = 0;
  waitpid(child, &status, 0);
  run.End = EndFromStatus(status);
  for (const pollfd& stream : streams)
    if (stream.fd >= 0) close(stream.fd);
  return run;
}

std::string Refusal(std::string_view shown) {
  return "quorbinette: unrecognized argument '" + std::string(shown) + "'; try 'quorbinette --help'\n";
}

struct Answer {
  const char* Name;
  Arguments CommandLine;
  std::string Output;
  std::string Errors;
  int Status;
  bool OutputIsHelp = false;  // Output is the help's first line
};

void PrintTo(const Answer& c, std::ostream* out) { *out << c.Name; }

const std::string HelpFirstLine = "Usage: quorbinette [OPTION]\n";

const Answer Answers[] = {
    {"Version", {"--version"}, "quorbinette 1.02\n", "", 0},
    {"Help", {"--help"}, HelpFirstLine, "", 0, true},
    // The first argument decides, as when a GNU program acts on an option as
    // it reads it.
    {"HelpBeforeAnotherArgument", {"--help", "--bogus"}, HelpFirstLine, "", 0, true},
    {"ShortOption", {"-h"}, "", Refusal("-h"), 2},
    {"UnknownLongOption", {"--verbose", "--help"}, "", Refusal("--verbose"), 2},
    {"Abbreviation", {"--vers"}, "", Refusal("--vers"), 2},
    {"EndOfOptions", {"--"}, "", Refusal("--"), 2},
    {"Operand", {"1"}, "", Refusal("1"), 2},
    {"EmptyArgument", {""}, "", Refusal(""), 2},
    // Control codes in the argument are shown, never sent to the terminal.
    {"ControlCodes", {"\x1b[2J\a\x7f"}, "", Refusal("\\x1B[2J\\x07\\x7F"), 2},
    // So are the C1 controls, in UTF-8 and as bytes that are no UTF-8; the
    // other characters stay as they are.
    {"C1Controls",
     {"\xc2\x9b"
      "2J \x9b"
      "2J \xc2\x85"},
     "",
     Refusal("\\xC2\\x9B2J \\x9B2J \\xC2\\x85"),
     2},
    {"OtherCharacters",
     {"\xc3\x9b\xc2\xa0\xe2\x96\x91\xf0\x9f\x99\x82"},
     "",
     Refusal("\xc3\x9b\xc2\xa0\xe2\x96\x91\xf0\x9f\x99\x82"),
     2},
    {"BrokenCharacters", {"\xc3(\xe2\x96 \xed\xa0\x80"}, "", Refusal("\\xC3(\\xE2\\x96 \\xED\\xA0\\x80"), 2},
};

class CommandLine : public testing::TestWithParam<Answer> {};

TEST_P(CommandLine, AnswersOnTheRightStreamWithItsStatus) {
  const Answer& c = GetParam();
  const ArgumentRun run = RunWithArguments(c.CommandLine);
  ASSERT_TRUE(run.End.Exited) << "ended by signal " << run.End.Signal;
  EXPECT_EQ(run.End.ExitStatus, c.Status);
  EXPECT_EQ(run.Errors, c.Errors);
  if (c.OutputIsHelp) {
    EXPECT_TRUE(run.Output.starts_with(HelpFirstLine)) << run.Output;
    EXPECT_NE(run.Output.find("--version  output version information and exit\n"), std::string::npos) << run.Output;
    EXPECT_TRUE(run.Output.ends_with("\n")) << run.Output;
  } else {
    EXPECT_EQ(run.Output, c.Output);
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(Answers),
                         [](const auto& p) { return std::string(p.param.Name); });

// A text that cannot be written is a failure, said on standard error.
TEST(CommandLineOutput, FullDiskIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    const ArgumentRun run = RunWithArguments({option}, true);
    ASSERT_TRUE(run.End.Exited) << option;
    EXPECT_EQ(run.End.ExitStatus, 1) << option;
    EXPECT_EQ(run.Errors, "quorbinette: write error: No space left on device\n") << option;
  }
}

// On a terminal, an argument is answered without a single escape sequence or
// a change of the terminal's settings: only the text reaches the terminal.
TEST(CommandLineOnATerminal, LeavesTheTerminalUntouched) {
  const std::pair<Arguments, std::string> runs[] = {
      {{"--version"}, "quorbinette 1.02\r\n"},
      {{"--bogus"}, "quorbinette: unrecognized argument '--bogus'; try 'quorbinette --help'\r\n"},
  };
  for (const auto& [arguments, shown] : runs) {
    TerminalSession::Options options;
    options.CommandLine = arguments;
    TerminalSession session(options);
    const ProcessEnd end = session.WaitForExit();
    ASSERT_TRUE(end.Exited) << arguments[0];
    EXPECT_EQ(session.RawOutput(), shown);
    EXPECT_EQ(session.Settings(), session.SettingsBefore()) << arguments[0];
    EXPECT_EQ(session.FileStatusFlags(), session.FileStatusFlagsBefore()) << arguments[0];
  }
}

}  // namespace
