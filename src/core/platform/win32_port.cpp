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

// The driver keeps the time-out profile, the settings and the read and write rules itself.
class Win32Port final : public Port {
 public:
  explicit Win32Port(HANDLE handle) : handle_(handle) {}
  ~Win32Port() override { CloseHandle(handle_); }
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

  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    DWORD done = 0;
    const BOOL ok = WriteFile(handle_, data, count, &done, nullptr);
    written = done;
    return ok != 0;
  }

  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    DWORD done = 0;
    const BOOL ok = ReadFile(handle_, buffer, count, &done, nullptr);
    received = done;
    return ok != 0;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// A Windows communications port (COM3, \\.\COM10), for synchronous reads and writes.
PortHandle OpenSystemPort(const std::string& name, std::string* error) {
  // A name that is not UTF-8 names no port: it is refused as an invalid name.
  const std::wstring wide = Utf8ToWide(name).value_or(std::wstring());
  // No sharing: the port is this opener's alone until it closes it. No flags: synchronous I/O.
  HANDLE handle = wide.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Taken at once: building the message allocates, which may change the thread's last error.
    const DWORD cause = wide.empty() ? ERROR_INVALID_NAME : GetLastError();
    if (error) *error = name + ": " + OpenFailure(cause);
    return nullptr;
  }
  return std::make_unique<Win32Port>(handle);
}

}  // namespace doraviz
