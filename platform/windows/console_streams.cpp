#include "platform/windows/console_streams.h"

#include <cstring>
#include <vector>

#include "platform/windows/console_events.h"

namespace {

// The reader thread only waits and copies.
constexpr SIZE_T ReaderStackBytes = SIZE_T{64} * 1024;

// Ctrl-C or Ctrl-Break since the last look: the break of redirected input.
bool InterruptArrived() {
  const ConsoleEventCounts events = TakeConsoleEvents();
  return events.CtrlC + events.Breaks > 0;
}

bool ReaderHasGone(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA; }

}  // namespace

// A file never makes a read wait; anything else may (a pipe whose writer
// is slow, a device), and is read by the reader thread.
HandleInput::HandleInput(HANDLE input) : Input(input), Type(GetFileType(input)) {
  if (Type != FILE_TYPE_PIPE && Type != FILE_TYPE_CHAR) return;
  Wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  Ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (Wanted != nullptr && Ready != nullptr)
    Reader = CreateThread(nullptr, ReaderStackBytes, ReaderMain, this, 0, nullptr);
}

DWORD WINAPI HandleInput::ReaderMain(LPVOID self) {
  HandleInput& input = *static_cast<HandleInput*>(self);
  while (WaitForSingleObject(input.Wanted, INFINITE) == WAIT_OBJECT_0) {
    DWORD got = 0;
    if (!ReadFile(input.Input, input.Shared, sizeof input.Shared, &got, nullptr)) got = 0;
    input.SharedCount = got;
    SetEvent(input.Ready);
  }
  return 0;
}

HandleInput::Refilled HandleInput::RefillThroughReader() {
  if (!Outstanding) {
    ResetEvent(Ready);
    SetEvent(Wanted);
    Outstanding = true;
  }
  HANDLE handles[2] = {Ready, ConsoleEventWake()};
  const DWORD count = handles[1] != nullptr ? 2 : 1;
  for (;;) {
    const DWORD which = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0) break;
    if (which != WAIT_OBJECT_0 + 1) return Refilled::End;
    if (InterruptArrived()) return Refilled::Interrupted;
  }
  Outstanding = false;
  if (SharedCount == 0) return Refilled::End;
  std::memcpy(Buffer, Shared, SharedCount);
  Unread = Buffer;
  UnreadEnd = Buffer + SharedCount;
  return Refilled::Bytes;
}

HandleInput::Refilled HandleInput::Refill() {
  if (Reader != nullptr) return RefillThroughReader();
  DWORD got = 0;
  if (!ReadFile(Input, Buffer, sizeof Buffer, &got, nullptr) || got == 0) return Refilled::End;
  Unread = Buffer;
  UnreadEnd = Buffer + got;
  return Refilled::Bytes;
}

int HandleInput::ReadAfterBlock() {
  if (InterruptArrived()) return StreamInterrupted;
  switch (Refill()) {
    case Refilled::Interrupted: return StreamInterrupted;
    case Refilled::End: return InterruptArrived() ? StreamInterrupted : EndOfStream;
    case Refilled::Bytes: break;
  }
  return *Unread++;
}

// A pipe that cannot be looked into (Wine's view of a Unix named pipe)
// counts as one that would make the read wait: the console then shows what
// it holds before the read, which is never wrong.
bool HandleInput::WaitingAfterBlock() {
  if (Reader == nullptr) return true;
  if (Outstanding && WaitForSingleObject(Ready, 0) == WAIT_OBJECT_0) return true;
  if (Type != FILE_TYPE_PIPE) return !Outstanding;
  DWORD available = 0;
  if (!PeekNamedPipe(Input, nullptr, 0, nullptr, &available, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
  return available > 0;
}

HandleOutput::HandleOutput(HANDLE output, bool console, ReaderGoneEnd readerGone)
    : ByteOutput(Held, Capacity), Output(output), Console(console), ReaderGone(readerGone) {}

void HandleOutput::WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) {
  FillAreaFlushingWhenFull(bytes, count);
}

// False when the reader of the output has gone.  Any other failure (a full
// disk) loses the bytes, as the stream reports no failure.
bool HandleOutput::Write(const std::uint8_t* bytes, std::size_t count) {
  if (Console) {
    const char* const text8 = reinterpret_cast<const char*>(bytes);
    const int length = static_cast<int>(count);
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text8, length, nullptr, 0);
    if (wide <= 0) return true;
    std::vector<wchar_t> text(static_cast<std::size_t>(wide));
    MultiByteToWideChar(CP_UTF8, 0, text8, length, text.data(), wide);
    DWORD written = 0;
    WriteConsoleW(Output, text.data(), static_cast<DWORD>(wide), &written, nullptr);
    return true;
  }
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(Output, bytes, static_cast<DWORD>(count), &written, nullptr)) return !ReaderHasGone(GetLastError());
    if (written == 0) return true;
    bytes += written;
    count -= written;
  }
  return true;
}

// The bytes are claimed before they are written, so that an emergency
// meanwhile does not send them a second time.
void HandleOutput::Flush() {
  const std::size_t start = HeldStart.load();
  const std::size_t end = HeldEnd.load();
  HeldStart.store(end);
  const bool readerThere = start == end || Write(Held + start, end - start);
  HeldEnd.store(0);
  HeldStart.store(0);
  if (!readerThere && ReaderGone != nullptr) ReaderGone();
}

void HandleOutput::SendHeld() {
  const std::size_t start = HeldStart.exchange(HeldEnd.load());
  const std::size_t end = HeldEnd.load();
  if (start < end) Write(Held + start, end - start);
}
