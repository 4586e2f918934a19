#pragma once

#include <string>

namespace doraviz::sim {

// A pseudo-terminal published as a virtual port: a symlink in the virtual ports directory, so that
// the program lists it beside the real ports. The link goes again with this object, unless it
// has been replaced by another program's meanwhile.
class PublishedPort {
 public:
  PublishedPort(std::string name, std::string target);
  ~PublishedPort();
  PublishedPort(const PublishedPort&) = delete;
  PublishedPort& operator=(const PublishedPort&) = delete;

  // Makes the directory if needed and puts the link in place, replacing a link of that name.
  // False with the reason in `error`. `replaced` tells whether an older link was there.
  bool publish(std::string* error, bool* replaced = nullptr);
  // Removes the link if it still leads to this port.
  void withdraw();

  const std::string& path() const { return path_; }

 private:
  std::string target_;
  std::string path_;
  bool published_ = false;
};

}  // namespace doraviz::sim
