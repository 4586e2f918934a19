#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "core/platform/system_serial.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

namespace {

std::string OpenFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return "no such port";
    case ERROR_ACCESS_DENIED:  // what Windows says of a port another program holds
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return "the port is in use by another program";
    default:
      return "the port cannot be opened (Windows error " + std::to_string(error) + ")";
  }
}

// How often a read's wait looks at the stop.
constexpr DWORD kStopCheckMs = 50;

// An overlapped call that its time-outs ended may be told as failed with a time-out's code (Wine
// does so), where a synchronous one succeeds with the bytes it took: it is the same end.
bool EndedByTimeOut(DWORD error) {
  return error == ERROR_SEM_TIMEOUT || error == WAIT_TIMEOUT || error == ERROR_TIMEOUT;
}

// The driver keeps the time-out profile, the settings and the read and write rules itself. The
// handle is opened for overlapped calls only so that a read's wait can look at the stop: each call
// still runs to its end (or, a read, to the stop) before it returns, as a synchronous one does.
class Win32Port final : public Port {
 public:
  Win32Port(HANDLE handle, HANDLE done, const StopRequest& stop)
      : handle_(handle), done_(done), stop_(stop) {}
  ~Win32Port() override {
    CloseHandle(handle_);
    CloseHandle(done_);
  }
  Win32Port(const Win32Port&) = delete;
  Win32Port& operator=(const Win32Port&) = delete;

  bool setTimeouts(const Timeouts& t) override {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = t.readInterval;
    timeouts.ReadTotalTimeoutMultiplier = t.readTotalMultiplier;
    timeouts.ReadTotalTimeoutConstant = t.readTotalConstant;
    timeouts.WriteTotalTimeoutMultiplier = t.writeTotalMultiplier;
    timeouts.WriteTotalTimeoutConstant = t.writeTotalConstant;
    return SetCommTimeouts(handle_, &timeouts) != 0;
  }

  bool applyLinkSettings(const LinkSettings& s) override {
    // The block is built from a mode string such as "115200,n,8,1", which sets no flow control.
    std::wstring mode = std::to_wstring(s.baudRate) + L"," + static_cast<wchar_t>(s.parity) + L"," +
                        std::to_wstring(s.dataBits) + L"," + std::to_wstring(s.stopBits);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!BuildCommDCBW(mode.c_str(), &dcb)) return false;
    dcb.fDtrControl = s.dtrEnabled ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    return SetCommState(handle_, &dcb) != 0;
  }

  // Runs to its end by the write time-outs: a write that began is never cut short by a stop.
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    OVERLAPPED call{};
    call.hEvent = done_;
    DWORD done = 0;
    written = 0;
    if (!WriteFile(handle_, data, count, nullptr, &call)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING && !EndedByTimeOut(error)) return false;
    }
    const BOOL ok = GetOverlappedResult(handle_, &call, &done, TRUE);
    written = done;
    return ok != 0 || EndedByTimeOut(GetLastError());
  }

  // Ends by the read time-outs, or within 50 ms of the stop, which cancels it: it then fails,
  // with the bytes it took.
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    OVERLAPPED call{};
    call.hEvent = done_;
    DWORD done = 0;
    received = 0;
    bool stopped = false;
    if (!ReadFile(handle_, buffer, count, nullptr, &call)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING && !EndedByTimeOut(error)) return false;
      while (error == ERROR_IO_PENDING &&
             WaitForSingleObject(done_, kStopCheckMs) == WAIT_TIMEOUT) {
        if (!stop_.requested()) continue;
        stopped = true;
        CancelIoEx(handle_, &call);
        break;
      }
    }
    // Waits for the call's end, which a cancelled call reaches at once.
    const BOOL ok = GetOverlappedResult(handle_, &call, &done, TRUE);
    received = done;
    return (ok != 0 || EndedByTimeOut(GetLastError())) && !stopped;
  }

 private:
  HANDLE handle_;
  HANDLE done_;  // the event each call signals when it ends
  const StopRequest& stop_;
};

}  // namespace

// A Windows communications port (COM3, \\.\COM10), each read and write waited for before it
// returns.
PortHandle OpenSystemPort(const std::string& name, const StopRequest& stop, std::string* error) {
  // A name that is not UTF-8 names no port: it is refused as an invalid name.
  const std::wstring wide = Utf8ToWide(name).value_or(std::wstring());
  // No sharing: the port is this opener's alone until it closes it. Overlapped, so that a read's
  // wait can end at the stop.
  HANDLE handle = wide.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Taken at once: building the message allocates, which may change the thread's last error.
    const DWORD cause = wide.empty() ? ERROR_INVALID_NAME : GetLastError();
    if (error) *error = name + ": " + OpenFailure(cause);
    return nullptr;
  }
  // Manual reset, as the overlapped calls want it; each call resets it as it begins.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!done) {
    const DWORD cause = GetLastError();
    CloseHandle(handle);
    if (error) *error = name + ": " + OpenFailure(cause);
    return nullptr;
  }
  return std::make_unique<Win32Port>(handle, done, stop);
}

}  // namespace doraviz
