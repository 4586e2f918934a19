#pragma once

// Paths that name something other than a regular file: what an operator can pick by mistake as a
// shortcut file or a firmware image. Windows has no FIFOs, sockets or devices at a file path there:
// a missing file and a folder are what it can be given.
#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "support/upload_files.h"

namespace doraviz::test {

enum class SpecialPath { kMissing, kFolder, kFifo, kSocket, kZeroDevice };

inline const char* NameOf(SpecialPath kind) {
  switch (kind) {
    case SpecialPath::kMissing:
      return "Missing";
    case SpecialPath::kFolder:
      return "Folder";
    case SpecialPath::kFifo:
      return "Fifo";
    case SpecialPath::kSocket:
      return "Socket";
    case SpecialPath::kZeroDevice:
      return "ZeroDevice";
  }
  return "?";
}
// The cause "Can't open" gives for each kind, after the path and a colon.
inline const char* CauseOf(SpecialPath kind) {
  switch (kind) {
    case SpecialPath::kMissing:
      return "no such file";
    case SpecialPath::kFolder:
      return "is a folder";
    case SpecialPath::kFifo:
    case SpecialPath::kSocket:
    case SpecialPath::kZeroDevice:
      return "not a regular file";
  }
  return "?";
}
inline void PrintTo(SpecialPath kind, std::ostream* os) {
  *os << NameOf(kind);
}

#if defined(_WIN32)
inline constexpr SpecialPath kSpecialPaths[] = {SpecialPath::kMissing, SpecialPath::kFolder};
#else
inline constexpr SpecialPath kSpecialPaths[] = {SpecialPath::kMissing, SpecialPath::kFolder,
                                                SpecialPath::kFifo, SpecialPath::kSocket,
                                                SpecialPath::kZeroDevice};
#endif

// Makes one such path in a folder of its own; everything goes with the object. Empty when the
// system refused to make it.
class SpecialPathMaker {
 public:
#if !defined(_WIN32)
  ~SpecialPathMaker() {
    if (socket_ >= 0) ::close(socket_);
  }
#endif

  std::string make(SpecialPath kind) {
    const std::string path = folder_.file(std::string(NameOf(kind)) + ".file");
    std::error_code error;
    switch (kind) {
      case SpecialPath::kMissing:
        return path;
      case SpecialPath::kFolder:
        return std::filesystem::create_directory(Utf8Path(path), error) ? path : "";
#if !defined(_WIN32)
      // Nothing ever writes to it: opening it for reading the plain way waits forever.
      case SpecialPath::kFifo:
        return ::mkfifo(path.c_str(), 0600) == 0 ? path : "";
      case SpecialPath::kSocket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return "";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket_ < 0 ||
            ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
          return "";
        return path;
      }
      case SpecialPath::kZeroDevice:
        return "/dev/zero";  // endless zero bytes, size 0
#else
      default:
        return "";
#endif
    }
    return "";
  }

 private:
  ScratchFolder folder_;
#if !defined(_WIN32)
  int socket_ = -1;
#endif
};

}  // namespace doraviz::test
