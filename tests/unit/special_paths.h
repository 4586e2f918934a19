#pragma once

// Paths that name something other than a regular file: what an operator can pick by mistake as a
// shortcut file or a firmware image.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>

#include "pty_fixture.h"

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
inline void PrintTo(SpecialPath kind, std::ostream* os) {
  *os << NameOf(kind);
}

inline constexpr SpecialPath kSpecialPaths[] = {SpecialPath::kMissing, SpecialPath::kFolder,
                                                SpecialPath::kFifo, SpecialPath::kSocket,
                                                SpecialPath::kZeroDevice};

// Makes one such path in a folder of its own; everything goes with the object. Empty when the
// system refused to make it.
class SpecialPathMaker {
 public:
  ~SpecialPathMaker() {
    if (socket_ >= 0) ::close(socket_);
  }

  std::string make(SpecialPath kind) {
    const std::string path = folder_.path() + "/" + NameOf(kind) + ".file";
    switch (kind) {
      case SpecialPath::kMissing:
        return path;
      case SpecialPath::kFolder:
        return ::mkdir(path.c_str(), 0700) == 0 ? path : "";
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
    }
    return "";
  }

 private:
  TempDir folder_;
  int socket_ = -1;
};

}  // namespace doraviz::test
