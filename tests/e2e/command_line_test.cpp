// Arguments on the command line, read as getopt_long reads them: --help and
// --version (or an abbreviation) answered as GNU programs answer them, "--"
// alone starting the menu, anything else refused on standard error before
// the terminal is touched.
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

// getopt_long's refusal of an argument, and the pointer to --help.
std::string Refusal(std::string_view message) {
  return "quorbinette: " + std::string(message) + "\nTry 'quorbinette --help' for more information.\n";
}

const std::string VersionText =
    "quorbinette 1.02\n"
    "Copyright (C) 2026 Quorbinette developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

enum class Shows { Exactly, Help, Menu };

struct Answer {
  const char* Name;
  Arguments CommandLine;
  std::string Output;  // Shows::Exactly: all of standard output
  std::string Errors;
  int Status;
  Shows Kind = Shows::Exactly;
};

void PrintTo(const Answer& c, std::ostream* out) { *out << c.Name; }

const Answer Answers[] = {
    {"Version", {"--version"}, VersionText, "", 0},
    {"Help", {"--help"}, "", "", 0, Shows::Help},
    // Any unambiguous abbreviation, down to one letter.
    {"VersionAbbreviated", {"--vers"}, VersionText, "", 0},
    {"VersionFirstLetter", {"--v"}, VersionText, "", 0},
    {"HelpAbbreviated", {"--he"}, "", "", 0, Shows::Help},
    // Each option acts when it is read: what follows it is never looked at,
    // and operands may stand before it, as getopt_long permutes them.
    {"HelpBeforeAnUnknownOption", {"--help", "--bogus"}, "", "", 0, Shows::Help},
    {"VersionBeforeHelp", {"--version", "--help"}, VersionText, "", 0},
    {"OperandBeforeHelp", {"1", "--help"}, "", "", 0, Shows::Help},
    {"UnknownOptionBeforeHelp", {"--verbose", "--help"}, "", Refusal("unrecognized option '--verbose'"), 2},
    {"AbbreviationOfNoOption", {"--helpme"}, "", Refusal("unrecognized option '--helpme'"), 2},
    {"ValueForAnOption", {"--vers=2"}, "", Refusal("option '--version' doesn't allow an argument"), 2},
    {"UnknownOptionWithAValue", {"--x=1"}, "", Refusal("unrecognized option '--x=1'"), 2},
    {"ShortOption", {"-h"}, "", Refusal("invalid option -- 'h'"), 2},
    // "--" ends the options: alone it starts the menu (here over an empty
    // input, which ends at its first line), before an option it makes that an
    // operand.
    {"EndOfOptionsAlone", {"--"}, "", "", 0, Shows::Menu},
    {"OptionAfterTheEndOfOptions", {"--", "--help"}, "", Refusal("extra operand '--help'"), 2},
    {"Operand", {"1"}, "", Refusal("extra operand '1'"), 2},
    {"Dash", {"-"}, "", Refusal("extra operand '-'"), 2},
    {"EmptyArgument", {""}, "", Refusal("extra operand ''"), 2},
    // Control codes in an argument are shown, never sent to the terminal.
    {"ControlCodesInAnOperand", {"\x1b[2J\a\x7f"}, "", Refusal("extra operand '\\x1B[2J\\x07\\x7F'"), 2},
    {"ControlCodesInAnOption", {"--\x1b[2J"}, "", Refusal("unrecognized option '--\\x1B[2J'"), 2},
    {"ControlCodeAsAShortOption", {"-\x1b"}, "", Refusal("invalid option -- '\\x1B'"), 2},
    // So are the C1 controls, in UTF-8 and as bytes that are no UTF-8; the
    // other characters stay as they are.
    {"C1Controls",
     {"\xc2\x9b"
      "2J \x9b"
      "2J \xc2\x85"},
     "",
     Refusal("extra operand '\\xC2\\x9B2J \\x9B2J \\xC2\\x85'"),
     2},
    {"OtherCharacters",
     {"\xc3\x9b\xc2\xa0\xe2\x96\x91\xf0\x9f\x99\x82"},
     "",
     Refusal("extra operand '\xc3\x9b\xc2\xa0\xe2\x96\x91\xf0\x9f\x99\x82'"),
     2},
    {"BrokenCharacters",
     {"\xc3(\xe2\x96 \xed\xa0\x80"},
     "",
     Refusal("extra operand '\\xC3(\\xE2\\x96 \\xED\\xA0\\x80'"),
     2},
};

class CommandLine : public testing::TestWithParam<Answer> {};

TEST_P(CommandLine, AnswersOnTheRightStreamWithItsStatus) {
  const Answer& c = GetParam();
  const ArgumentRun run = RunWithArguments(c.CommandLine);
  ASSERT_TRUE(run.End.Exited) << "ended by signal " << run.End.Signal;
  EXPECT_EQ(run.End.ExitStatus, c.Status);
  EXPECT_EQ(run.Errors, c.Errors);
  switch (c.Kind) {
    case Shows::Exactly: EXPECT_EQ(run.Output, c.Output); break;
    case Shows::Help:
      // The usage first, the options, and where to report problems last.
      EXPECT_TRUE(run.Output.starts_with("Usage: quorbinette [OPTION]\n")) << run.Output;
      EXPECT_NE(run.Output.find("\n      --help     display this help and exit\n"
                                "      --version  output version information and exit\n"),
                std::string::npos)
          << run.Output;
      EXPECT_TRUE(run.Output.ends_with("\nReport bugs to: developers@quorbinette.invalid\n")) << run.Output;
      break;
    case Shows::Menu:
      EXPECT_NE(run.Output.find("<0> Quit\r\n? "), std::string::npos) << run.Output;
      EXPECT_NE(run.Output.find("Input past end of file in module QUORB"), std::string::npos) << run.Output;
      break;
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
  // The terminal's own output processing turns each line feed into CR LF.
  const auto asShown = [](std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, 1, '\r');
    return text;
  };
  const std::pair<Arguments, std::string> runs[] = {
      {{"--vers"}, asShown(VersionText)},
      {{"--bogus"}, asShown(Refusal("unrecognized option '--bogus'"))},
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
