#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/terminal_signals.h"

namespace {

// What standard output holds: the bytes from HeldStart to the stream's
// HeldEnd.  Only the program changes them; a handler reads them, so each
// count is stored after the bytes it covers are in place, and a piece being
// written is announced in InWrite first.
constexpr std::size_t AreaSize = std::size_t{64} * 1024;
std::uint8_t Held[AreaSize];
std::atomic<std::size_t> HeldStart{0};
std::atomic<std::size_t> InWrite{0};
// The rest of a write that waits for room while the held bytes go out:
// written, as far as the program knows, so an emergency sends it after them.
// The count is stored before the bytes and cleared after them.
std::atomic<const std::uint8_t*> WaitingBytes{nullptr};
std::atomic<std::size_t> WaitingCount{0};
bool OutputMayBlock = true;  // standard output is no regular file
// The one standard output, for the emergency send.
std::atomic<StandardOutputStream*> TheOutput{nullptr};

constexpr std::size_t PieceOf(std::size_t count, bool mayBlock) {
  return mayBlock ? std::min<std::size_t>(count, PIPE_BUF) : count;
}

// Waits until the descriptor takes bytes, or until a write will fail at
// once (the reader has gone, the terminal has hung up), whose error then
// tells which; false when poll itself fails.
bool WaitUntilWritable() {
  for (;;) {
    pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
    const int got = poll(&ready, 1, -1);
    if (got < 0 && errno == EINTR) continue;
    return got > 0;
  }
}

// As many of the bytes as go by `deadline`, in the pieces Flush writes.
void SendBounded(const std::uint8_t* bytes, std::size_t count, long long deadline) {
  while (count > 0 && Milliseconds() < deadline) {
    const std::size_t piece = PieceOf(count, OutputMayBlock);
    WriteBounded(STDOUT_FILENO, OutputMayBlock, reinterpret_cast<const char*>(bytes), piece, deadline);
    bytes += piece;
    count -= piece;
  }
}

}  // namespace

void OpenClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

int StandardInputStream::ReadAfterBlock() {
  if (InterruptArrived()) return StreamInterrupted;
  if (!Refill()) return EndOfStream;
  return *Unread++;
}

bool StandardInputStream::WaitingAfterBlock() {
  pollfd ready = {STDIN_FILENO, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

// Waits in poll() until standard input or the signal wake-up has something;
// true when that was an interrupt.  The wake-up is looked at again once poll
// has returned: an interrupt that came with the input (Ctrl-C ends the
// writer of the pipe too) has been noted by then, and it comes first.
bool StandardInputStream::InterruptArrived() {
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {Events.WakeDescriptor(), POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;  // the read below finds out what is wrong
    pollfd wake = {Events.WakeDescriptor(), POLLIN, 0};
    if (poll(&wake, 1, 0) > 0 && Events.Service().Breaks > 0) return true;
    if (fds[0].revents != 0) return false;
  }
}

bool StandardInputStream::Refill() {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, Buffer, sizeof Buffer);
    if (got > 0) {
      Unread = Buffer;
      UnreadEnd = Buffer + got;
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

StandardOutputStream::StandardOutputStream(ReaderGoneEnd readerGone)
    : ByteOutput(Held, AreaSize), ReaderGone(readerGone) {
  struct stat status {};
  OutputMayBlock = fstat(STDOUT_FILENO, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode));
  TheOutput.store(this);
}

void StandardOutputStream::WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) {
  if (const std::size_t end = HeldEnd.load(std::memory_order_relaxed); count <= HeldCapacity - end) {
    std::memcpy(Held + end, bytes, count);
    HeldEnd.store(end + count, std::memory_order_release);
    return;
  }
  while (count > 0) {
    if (HeldEnd.load(std::memory_order_relaxed) == HeldCapacity) {
      WaitingCount.store(count);
      WaitingBytes.store(bytes);
      Flush();
      WaitingBytes.store(nullptr);
    }
    const std::size_t end = HeldEnd.load(std::memory_order_relaxed);
    const std::size_t piece = std::min(count, HeldCapacity - end);
    std::memcpy(Held + end, bytes, piece);
    HeldEnd.store(end + piece, std::memory_order_release);
    bytes += piece;
    count -= piece;
  }
}

// A write that fails for good (a full disk, a terminal hung up) loses what
// is held, as the stream reports no failure; a reader that has gone (a
// broken pipe) ends the program.
void StandardOutputStream::Flush() {
  for (std::size_t start = HeldStart.load(); start < HeldEnd.load(); start = HeldStart.load()) {
    if (OutputMayBlock && !WaitUntilWritable()) break;
    const std::size_t piece = PieceOf(HeldEnd.load() - start, OutputMayBlock);
    InWrite.store(piece);
    const ssize_t written = write(STDOUT_FILENO, Held + start, piece);
    InWrite.store(0);
    if (written > 0) {
      HeldStart.store(start + static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EPIPE && ReaderGone != nullptr) {
      ReaderGone();
    } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;
    }
  }
  // Emptied end first: a handler between the two stores finds nothing to send.
  HeldEnd.store(0);
  HeldStart.store(0);
}

void SendHeldOutput(long long deadline) {
  const StandardOutputStream* output = TheOutput.load();
  if (output == nullptr) return;
  const std::size_t start = HeldStart.load() + InWrite.load();
  const std::size_t end = output->HeldEnd.load();
  if (start < end) SendBounded(Held + start, end - start, deadline);
  const std::uint8_t* waiting = WaitingBytes.load();
  if (waiting != nullptr) SendBounded(waiting, WaitingCount.load(), deadline);
}
