// The program in real terminal emulators (xterm, st, and the multiplexers
// tmux and GNU screen inside xterm) under a virtual X server, driven by real
// key presses (xdotool), so that every key arrives as that emulator really
// sends it.  The program runs under pty_relay inside the
// emulator, which logs what the program writes; the log is read back through
// a terminal emulator library to see the screen.  The relay also reports the
// exit status, whether the terminal settings came back as found, and the
// emulator's own cursor style before and after the run.
//
// Skipped, with the reason, where the X server or the tools are missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string Found(const char* name) {
  for (const char* place : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (Executable(std::string(place) + name)) return std::string(place) + name;
  }
  return {};
}

// Runs a command to its end and returns what it wrote to standard output.
std::string Output(const std::vector<std::string>& command, const std::string& display) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close_range(3, ~0U, 0);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string text;
  char bytes[256];
  for (ssize_t got; (got = read(pipeEnds[0], bytes, sizeof bytes)) > 0;)
    text.append(bytes, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

// A virtual X server on a display number of its own choosing.
class XServer {
 public:
  bool Start(std::string& why) {
    const std::string xvfb = Found("Xvfb");
    if (xvfb.empty()) {
      why = "Xvfb is not installed (Debian package xvfb)";
      return false;
    }
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return false;
    Server = fork();
    if (Server == 0) {
      dup2(numberPipe[1], 3);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      close_range(4, ~0U, 0);
      execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(numberPipe[1]);
    std::string number;
    pollfd ready = {numberPipe[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (poll(&ready, 1, 200) <= 0) continue;
      char bytes[16];
      const ssize_t got = read(numberPipe[0], bytes, sizeof bytes);
      if (got <= 0) break;
      number.append(bytes, static_cast<std::size_t>(got));
    }
    close(numberPipe[0]);
    if (number.find('\n') == std::string::npos) {
      why = "Xvfb did not start";
      Stop();
      return false;
    }
    Display = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  void Stop() {
    if (Server > 0) {
      kill(Server, SIGTERM);
      waitpid(Server, nullptr, 0);
    }
    Server = -1;
  }
  ~XServer() { Stop(); }

  std::string Display;

 private:
  pid_t Server = -1;
};

// The program's screen as its log shows it, read as it grows.
class LoggedScreen {
 public:
  explicit LoggedScreen(std::string path) : Path(std::move(path)), Term(vterm_new(25, 80)) {
    vterm_set_utf8(Term, 1);
    Screen = vterm_obtain_screen(Term);
    vterm_screen_reset(Screen, 1);
  }
  ~LoggedScreen() { vterm_free(Term); }
  LoggedScreen(const LoggedScreen&) = delete;
  LoggedScreen& operator=(const LoggedScreen&) = delete;

  void Read() {
    std::ifstream log(Path, std::ios::binary);
    if (!log) return;
    log.seekg(static_cast<std::streamoff>(Bytes.size()));
    std::string more((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    vterm_input_write(Term, more.data(), more.size());
    Bytes += more;
  }
  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(Screen, {row - 1, column}, &cell);
      text += cell.chars[0] == 0 ? ' ' : cell.chars[0] < 128 ? static_cast<char>(cell.chars[0]) : '?';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  int CursorColumn() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(Term), &position);
    return position.col + 1;
  }
  std::string Text() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += Row(row) + "\n";
    return text;
  }
  bool WaitFor(const std::function<bool()>& shown, int milliseconds = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      Read();
      if (shown()) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  const std::string& Raw() const { return Bytes; }

 private:
  std::string Path;
  std::string Bytes;
  VTerm* Term;
  VTermScreen* Screen;
};

struct Emulator {
  const char* Name;  // the emulator's program, which must be installed
  // The command line that runs `command` in the emulator with window title
  // `title`, 80 x 25.
  std::function<std::vector<std::string>(const std::string& binary, const std::string& title,
                                         const std::vector<std::string>& command)>
      CommandLine;
  // What the program must send for keypad transmit mode, "" to leave unchecked.
  const char* KeypadTransmit = "";
  // The emulator reports its default cursor style as 1 and a style set to 1
  // as 0 (kitty 0.26): the 1 it reported, restored, comes back as 0.
  bool SwapsStylesZeroAndOne = false;
};

void PrintTo(const Emulator& emulator, std::ostream* out) { *out << emulator.Name; }

// A terminal multiplexer inside xterm; one row more for its status line.
std::vector<std::string> InXterm(const std::string& title, std::vector<std::string> inner) {
  std::vector<std::string> line = {Found("xterm"), "-T", title, "-geometry", "80x26", "-e"};
  line.insert(line.end(), inner.begin(), inner.end());
  return line;
}

const Emulator Emulators[] = {
    {"xterm",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {binary, "-T", title, "-geometry", "80x25", "-e"};
       line.insert(line.end(), command.begin(), command.end());
       return line;
     },
     "\x1b[?1h\x1b="},
    {"st",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {binary, "-t", title, "-g", "80x25", "-e"};
       line.insert(line.end(), command.begin(), command.end());
       return line;
     },
     "\x1b[?1h\x1b="},
    // The terminal multiplexers, inside xterm: they hold a quick Esc and
    // pass it with the next key in one read.
    {"screen",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> inner = {binary, "-q", "-c", "/dev/null"};
       inner.insert(inner.end(), command.begin(), command.end());
       auto line = InXterm(title, inner);
       line[4] = "80x25";  // no status line
       return line;
     }},
    {"tmux",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> inner = {binary, "-L", title, "-f", "/dev/null", "new-session"};
       inner.insert(inner.end(), command.begin(), command.end());
       return InXterm(title, inner);
     }},
};

class RealEmulator : public testing::TestWithParam<Emulator> {
 protected:
  static void SetUpTestSuite() {
    Server = new XServer;
    if (!Server->Start(WhyNot)) {
      delete Server;
      Server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void TearDown() override {
    if (Terminal > 0) {
      kill(Terminal, SIGKILL);
      waitpid(Terminal, nullptr, 0);
    }
    if (!Folder.empty()) std::system(("rm -rf " + Folder).c_str());
  }

  // Presses keys in the emulator's window, as xdotool names them.
  void Keys(std::initializer_list<const char*> names) {
    std::vector<std::string> command = {Tool, "key", "--delay", "20"};
    for (const char* name : names) command.emplace_back(name);
    Output(command, Server->Display);
  }
  void Type(const std::string& text) { Output({Tool, "type", "--delay", "20", text}, Server->Display); }
  // Starts the program under the relay (with `relayOptions` before the
  // program, and `prefix` before the program itself) in the emulator, waits
  // for the menu and gives the window the focus.
  void Launch(const Emulator& emulator, const std::vector<std::string>& relayOptions = {},
              const std::vector<std::string>& prefix = {});
  // The relay's report once the run has ended, empty if it never ends.
  std::map<std::string, std::string> WaitForReport();
  void RunEditingKeys(const Emulator& emulator);

  static XServer* Server;
  static std::string WhyNot;
  pid_t Terminal = -1;
  std::string Folder;
  std::string Tool;
  std::string ReportPath;
  std::unique_ptr<LoggedScreen> Screen;
};

XServer* RealEmulator::Server = nullptr;
std::string RealEmulator::WhyNot;

std::map<std::string, std::string> ReadReport(const std::string& path) {
  std::map<std::string, std::string> report;
  std::ifstream file(path);
  for (std::string name, value; file >> name >> value;) report[name] = value;
  return report;
}

// Every editing key, typed as a user would, does what it should; the end
// leaves the terminal's settings and its cursor style as they were found.
TEST_P(RealEmulator, EditingKeysAndTheTerminalAsFound) { RunEditingKeys(GetParam()); }

void RealEmulator::Launch(const Emulator& emulator, const std::vector<std::string>& relayOptions,
                          const std::vector<std::string>& prefix) {
  if (Server == nullptr) GTEST_SKIP() << "no X server: " << WhyNot;
  const std::string binary = Found(emulator.Name);
  Tool = Found("xdotool");
  if (binary.empty()) GTEST_SKIP() << emulator.Name << " is not installed";
  if (Tool.empty()) GTEST_SKIP() << "xdotool is not installed";

  char pattern[] = "/tmp/quorb-emulator-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  Folder = pattern;
  const std::string log = Folder + "/log";
  ReportPath = Folder + "/report";
  const std::string title = "quorbinette-test-" + std::to_string(getpid()) + "-" + emulator.Name;
  std::vector<std::string> command = {QUORB_RELAY, log, ReportPath};
  command.insert(command.end(), relayOptions.begin(), relayOptions.end());
  command.insert(command.end(), prefix.begin(), prefix.end());
  command.push_back(QUORB_PROGRAM);
  const std::vector<std::string> line = emulator.CommandLine(binary, title, command);
  Terminal = fork();
  if (Terminal == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    close_range(3, ~0U, 0);
    setenv("DISPLAY", Server->Display.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("TERM");
    std::vector<char*> argv;
    for (const std::string& part : line) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }

  Screen = std::make_unique<LoggedScreen>(log);
  LoggedScreen& screen = *Screen;
  ASSERT_TRUE(screen.WaitFor([&] { return screen.Row(12) == "?" && screen.CursorColumn() == 3; }))
      << emulator.Name << " never showed the menu:\n"
      << screen.Text();
  // The keys go to the window that has the focus: this one.
  std::string window;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (window.empty() && Clock::now() < deadline) {
    std::istringstream(Output({Tool, "search", "--name", title}, Server->Display)) >> window;
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(window.empty()) << "no window titled " << title;
  Output({Tool, "windowfocus", "--sync", window}, Server->Display);
}

std::map<std::string, std::string> RealEmulator::WaitForReport() {
  std::map<std::string, std::string> ended;
  Screen->WaitFor([&] { return !(ended = ReadReport(ReportPath)).empty(); });
  return ended;
}

void RealEmulator::RunEditingKeys(const Emulator& emulator) {
  Launch(emulator);
  if (IsSkipped() || HasFatalFailure()) return;
  LoggedScreen& screen = *Screen;

  struct Step {
    std::function<void()> Press;
    std::string Row;
    int Column;
  };
  const Step steps[] = {
      {[&] { Type("abc"); }, "? abc", 6},
      {[&] { Keys({"Home"}); }, "? abc", 3},
      {[&] { Keys({"Delete"}); }, "? bc", 3},
      {[&] {
         Keys({"Insert"});
         Type("X");
       },
       "? Xbc", 4},
      {[&] {
         Keys({"End", "Left", "Left"});
       },
       "? Xbc", 4},
      {[&] { Keys({"BackSpace"}); }, "? bc", 3},
      {[&] {
         Keys({"Right", "Right", "Right"});
       },
       "? bc", 6},
      {[&] { Keys({"Escape"}); }, "?", 3},
      {[&] { Type("one two"); }, "? one two", 10},
      {[&] { Keys({"ctrl+Left"}); }, "? one two", 7},
      {[&] { Keys({"ctrl+Left"}); }, "? one two", 3},
      {[&] { Keys({"ctrl+Right"}); }, "? one two", 7},
      {[&] { Keys({"Tab"}); }, "? one", 11},
  };
  for (const Step& step : steps) {
    step.Press();
    ASSERT_TRUE(screen.WaitFor([&] { return screen.Row(12) == step.Row && screen.CursorColumn() == step.Column; }))
        << "wanted \"" << step.Row << "\" with the cursor in column " << step.Column << ", got column "
        << screen.CursorColumn() << ":\n"
        << screen.Text();
  }
  Keys({"ctrl+t"});
  ASSERT_TRUE(screen.WaitFor([&] { return screen.Row(25).starts_with("1       2       3"); })) << screen.Text();
  Keys({"ctrl+t"});
  ASSERT_TRUE(screen.WaitFor([&] { return screen.Row(25).empty(); })) << screen.Text();
  Keys({"ctrl+u"});
  Type("0");
  Keys({"Return"});

  const std::map<std::string, std::string> ended = WaitForReport();
  ASSERT_FALSE(ended.empty()) << "the run never ended";
  EXPECT_EQ(screen.Row(13), "Thanks for using Quorbinette, hope it helped you.") << screen.Text();
  EXPECT_EQ(ended.at("status"), "0");
  EXPECT_EQ(ended.at("settings"), "same");
  // The emulator itself says its cursor style is as it was.
  if (ended.at("style-before") != "-1") {
    const bool swapped = emulator.SwapsStylesZeroAndOne && ended.at("style-before") == "1";
    EXPECT_EQ(ended.at("style-after"), swapped ? "0" : ended.at("style-before")) << "the cursor style as found";
  }
  // Whatever keypad mode the program set, it undid it last.
  const std::string& raw = screen.Raw();
  if (*emulator.KeypadTransmit != '\0') {
    EXPECT_NE(raw.find(emulator.KeypadTransmit), std::string::npos) << "keypad transmit mode";
  }
  for (const auto& [set, reset] : {std::pair{"\x1b[?1h", "\x1b[?1l"}, std::pair{"\x1b=", "\x1b>"}}) {
    if (raw.find(set) == std::string::npos) continue;
    EXPECT_NE(raw.rfind(reset), std::string::npos) << testing::PrintToString(std::string(set)) << " never undone";
    EXPECT_GT(raw.rfind(reset), raw.rfind(set)) << testing::PrintToString(std::string(set)) << " left set";
  }
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealEmulator, testing::ValuesIn(Emulators),
                         [](const auto& p) { return std::string(p.param.Name); });

// Esc and the key after it within the Esc timeout, typed quickly or held
// back and passed in one read by a multiplexer: on the line, the Esc key and
// that key.  999, Esc, 42 gives 42, without a bell.
TEST_P(RealEmulator, EscThenADigitErasesTheLineAndTypesTheDigit) {
  Launch(GetParam());
  if (IsSkipped() || HasFatalFailure()) return;
  LoggedScreen& screen = *Screen;
  Keys({"9", "9", "9", "Escape", "4", "2"});
  ASSERT_TRUE(screen.WaitFor([&] { return screen.Row(12) == "? 42" && screen.CursorColumn() == 5; })) << screen.Text();
  EXPECT_EQ(screen.Raw().find('\a'), std::string::npos) << "a bell";
  Keys({"ctrl+u", "0", "Return"});
  const std::map<std::string, std::string> ended = WaitForReport();
  ASSERT_FALSE(ended.empty()) << "the run never ended";
  EXPECT_EQ(ended.at("status"), "0");
}

// The bytes of a hexadecimal report, with the line feed that Enter becomes
// under the terminal's own settings taken as Enter.
std::string TypedText(const std::string& hexadecimal) {
  std::string text;
  for (std::size_t i = 0; i + 1 < hexadecimal.size(); i += 2) {
    const char byte = static_cast<char>(std::stoi(hexadecimal.substr(i, 2), nullptr, 16));
    text += byte == '\n' ? '\r' : byte;
  }
  return text;
}

// Quitting is prompt: what is typed right after Enter (the next command for
// the shell) is left to the shell; the program reads none of it while it
// waits for answers it has had long since (xterm's device attributes are
// longer than any key sequence).
TEST_P(RealEmulator, QuittingLeavesWhatIsTypedNextToTheShell) {
  Launch(GetParam(), {"--after", "1500"});
  if (IsSkipped() || HasFatalFailure()) return;
  Keys({"0", "Return"});
  Type("echo hi");
  Keys({"Return"});
  const std::map<std::string, std::string> ended = WaitForReport();
  ASSERT_FALSE(ended.empty()) << "the run never ended";
  EXPECT_EQ(ended.at("status"), "0");
  EXPECT_EQ(TypedText(ended.at("typed-after")), "echo hi\r");
}

// A description without cursor styles (mlterm's, here in xterm), in a
// terminal that answers the cursor style query: the answer proves that it
// takes them.  Overwrite and insert mode get their shapes, and the end puts
// back the style it reported.
class StyleAnsweringEmulator : public RealEmulator {};

TEST_P(StyleAnsweringEmulator, ShapesTheCursorThoughTheDescriptionLacksStyles) {
  Launch(GetParam(), {}, {"/usr/bin/env", "TERM=mlterm"});
  if (IsSkipped() || HasFatalFailure()) return;
  LoggedScreen& screen = *Screen;
  ASSERT_TRUE(screen.WaitFor([&] { return screen.Raw().find("\x1b[4 q") != std::string::npos; }))
      << "no underline for overwrite mode";
  Keys({"Insert"});
  ASSERT_TRUE(screen.WaitFor([&] { return screen.Raw().find("\x1b[2 q") != std::string::npos; }))
      << "no block for insert mode";
  Keys({"0", "Return"});
  const std::map<std::string, std::string> ended = WaitForReport();
  ASSERT_FALSE(ended.empty()) << "the run never ended";
  EXPECT_EQ(ended.at("status"), "0");
  EXPECT_NE(ended.at("style-before"), "-1");
  EXPECT_EQ(ended.at("style-after"), ended.at("style-before")) << "the cursor style as found";
}

INSTANTIATE_TEST_SUITE_P(Emulators, StyleAnsweringEmulator, testing::Values(Emulators[0]),
                         [](const auto& p) { return std::string(p.param.Name); });

// A desktop terminal in a D-Bus session of its own, as it needs one.
std::vector<std::string> InDbusSession(std::vector<std::string> line) {
  line.insert(line.begin(), {Found("dbus-run-session"), "--"});
  return line;
}

// More emulators, run only when QUORB_ALL_EMULATORS is set (by hand: their
// packages are not among the test packages, and some are slow to start).
const Emulator MoreEmulators[] = {
    {"xfce4-terminal",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {binary, "--disable-server", "--title", title, "--geometry", "80x25", "-x"};
       line.insert(line.end(), command.begin(), command.end());
       return InDbusSession(line);
     }},
    {"gnome-terminal",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {binary, "--wait", "--title", title, "--geometry", "80x25", "--"};
       line.insert(line.end(), command.begin(), command.end());
       return InDbusSession(line);
     }},
    {"konsole",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       // Its window takes no size in cells: the relay gives the program
       // 80 x 25 inside it.
       std::vector<std::string> line = {binary, "--separate", "-p", "tabtitle=" + title, "-e"};
       line.insert(line.end(), command.begin(), command.begin() + 3);
       line.insert(line.end(), {"--size", "80x25"});
       line.insert(line.end(), command.begin() + 3, command.end());
       return InDbusSession(line);
     }},
    {"urxvt",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {binary, "-title", title, "-geometry", "80x25", "-e"};
       line.insert(line.end(), command.begin(), command.end());
       return line;
     }},
    {"mlterm",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {binary, "--title", title, "--geometry", "80x25", "-e"};
       line.insert(line.end(), command.begin(), command.end());
       return line;
     }},
    {"kitty",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {binary,
                                        "--title",
                                        title,
                                        "-o",
                                        "initial_window_width=80c",
                                        "-o",
                                        "initial_window_height=25c",
                                        "-o",
                                        "remember_window_size=no"};
       line.insert(line.end(), command.begin(), command.end());
       return line;
     },
     "", true},
    {"alacritty",
     [](const std::string& binary, const std::string& title, const std::vector<std::string>& command) {
       std::vector<std::string> line = {
           binary, "--title", title, "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-e"};
       line.insert(line.end(), command.begin(), command.end());
       return line;
     }},
};

class MoreRealEmulators : public RealEmulator {};

TEST_P(MoreRealEmulators, EditingKeysAndTheTerminalAsFound) {
  if (std::getenv("QUORB_ALL_EMULATORS") == nullptr) GTEST_SKIP() << "set QUORB_ALL_EMULATORS to run";
  RunEditingKeys(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ByHand, MoreRealEmulators, testing::ValuesIn(MoreEmulators), [](const auto& p) {
  std::string name = p.param.Name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
