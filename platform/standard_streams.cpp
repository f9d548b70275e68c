/*
 * Carries redirected standard input and output as plain bytes. ReadByte serves from a block and,
 * once that is used up, waits for input or a signal wake-up before Refill reads the next one. Next
 * and Count bound the unread bytes, and ByteWaiting looks at them before it asks the descriptor.
 */
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_signals.h"

void OpenClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // open() gives the lowest free number, so going upwards it usually is the missing descriptor
    // itself; dup2 covers the other case.
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

int StandardInputStream::ReadByte() {
  if (Next == Count) {
    if (InterruptArrived()) return StreamInterrupted;
    if (!Refill()) return EndOfStream;
  }
  return Buffer[Next++];
}

bool StandardInputStream::ByteWaiting() {
  if (Next < Count) return true;
  pollfd ready = {STDIN_FILENO, POLLIN, 0};
  // A hang-up counts as well, so true can also mean that ReadByte would return EndOfStream at
  // once.
  return poll(&ready, 1, 0) > 0;
}

// Waits in poll() until standard input or the signal wake-up has something;
// true when that was an interrupt.
bool StandardInputStream::InterruptArrived() {
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {Events.WakeDescriptor(), POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;  // the read below finds out what is wrong
    if ((fds[1].revents & POLLIN) != 0 && Events.Service() > 0) return true;
    // Tests every event, not just POLLIN: a pipe whose writer has gone may report only POLLHUP,
    // and read() then tells the end.
    if (fds[0].revents != 0) return false;
  }
}

bool StandardInputStream::Refill() {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, Buffer, sizeof Buffer);
    if (got > 0) {
      Next = 0;
      Count = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      // Someone left the descriptor non-blocking: wait for it instead.
      pollfd ready = {STDIN_FILENO, POLLIN, 0};
      poll(&ready, 1, -1);
      continue;
    }
    return false;
  }
}

void StandardOutputStream::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
  WriteAll(STDOUT_FILENO, reinterpret_cast<const char*>(bytes), count);
}
