// firmware: an EEPROM image to the board's loader, with the link trace written to a file on
// request.
#include <cstdio>
#include <memory>

#include "cli_commands.h"
#include "cli_reporter.h"
#include "manage/firmware_update.h"
#include "platform/file_paths.h"

namespace doraviz::cli {

namespace {

// Messages as the windows word them; the closing success message on stdout, everything else
// (failures, the checksum note, the question) on stderr.
class FirmwareReporter final : public Reporter {
 public:
  explicit FirmwareReporter(bool assumeYes) { inner_.assumeYes(assumeYes); }

  void showMessage(const std::string& text, const std::string& caption) override {
    if (text == kFirmwareDownloadedText && caption == kFirmwareCaption) {
      std::fprintf(stdout, "%s: %s\n", caption.c_str(), text.c_str());
      return;
    }
    inner_.showMessage(text, caption);
  }
  bool askYesNo(const std::string& text, const std::string& caption) override {
    return inner_.askYesNo(text, caption);
  }
  void setProgressRange(int32_t low, int32_t high) override { inner_.setProgressRange(low, high); }
  void setProgressPosition(int32_t position) override { inner_.setProgressPosition(position); }

 private:
  CliReporter inner_;
};

// The trace file, closed on every way out.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TraceFile = std::unique_ptr<std::FILE, FileCloser>;

bool WriteTrace(TraceFile file, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace

int RunFirmware(Environment& env, const CommandArgs& args) {
  std::vector<std::string> positional;
  std::string tracePath;
  bool assumeYes = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      assumeYes = true;
    } else if (args[i] == "--trace") {
      if (++i == args.size()) return kUsage;
      tracePath = args[i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2 || (!tracePath.empty() && tracePath == positional[1])) return kUsage;

  std::string portName = positional[0];
  FirmwareReporter reporter(assumeYes);
  std::string portError;
  uint32_t baudRate = 0;
  std::ifstream imageFile;
  int32_t imageSize = 0;
  PortHandle port;
  const FirmwareTransfer transfer{baudRate, imageFile, imageSize, port};
  if (!PrepareFirmwareTransfer(env, reporter, positional[1], portName, transfer, &portError)) {
    if (!portError.empty()) std::fprintf(stderr, "%s\n", portError.c_str());
    return kFailure;
  }
  // The trace file is there before the board hears a byte, so no exchange goes untraced.
  TraceFile traceFile;
  if (!tracePath.empty()) {
    traceFile.reset(CreateFileForWriting(tracePath));
    if (!traceFile) {
      std::fprintf(stderr, "%s: the trace file cannot be created\n", tracePath.c_str());
      return kFailure;  // the port and the image close with `transfer`'s parts
    }
  }
  LinkLogText log;
  const uint32_t result = FirmwareThreadProc(transfer, env, reporter, log);
  if (traceFile && !WriteTrace(std::move(traceFile), log.text())) {
    std::fprintf(stderr, "%s: the trace could not be written\n", tracePath.c_str());
    return kFailure;
  }
  return result == 0 ? kSuccess : kFailure;
}

}  // namespace doraviz::cli
