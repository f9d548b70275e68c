// A test whose code ends the process through exit() would otherwise pass
// unseen: the runner sees status 0 and the test's remaining checks never
// run.  The program's own end without a console is such an exit.  Here any
// exit while a test runs fails that test's run instead.  A child that a test
// forks ends as it likes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const testing::TestInfo* Running = nullptr;
pid_t TestProcess = 0;

void FailAnExitInsideATest() {
  if (Running == nullptr || getpid() != TestProcess) return;
  std::fprintf(stderr, "\n%s.%s ended the process before it finished\n", Running->test_suite_name(), Running->name());
  std::fflush(stderr);
  _exit(1);
}

class ExitGuard final : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override { Running = &test; }
  void OnTestEnd(const testing::TestInfo&) override { Running = nullptr; }
};

[[maybe_unused]] const bool Installed = [] {
  TestProcess = getpid();
  testing::UnitTest::GetInstance()->listeners().Append(new ExitGuard);
  std::atexit(FailAnExitInsideATest);
  return true;
}();

}  // namespace
