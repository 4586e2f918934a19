/*
 * Sends one checked image to many boards, with OnEveryBoardAtOnce running the lambda for each
 * board that gave its status. The workers share the image and the observer, while port, name and
 * result belong to each worker.
 */
#include "core/parallel/firmware_at_once.h"

#include "core/manage/firmware_update.h"

namespace doraviz {

std::vector<PortFirmware> UpdateFirmwareAtOnce(Environment& env,
                                               const std::vector<std::string>& ports,
                                               const FirmwareImage& image,
                                               FirmwareObserver& observer) {
  const auto imageSize = static_cast<int32_t>(image.bytes.size());
  return OnEveryBoardAtOnce(
      env, ports, observer, [&](size_t i, const std::string& board, const StatusAnswer& status) {
        std::string portName = board;
        Reporter& reporter = observer.reporter(i);
        FirmwareResult result;
        if (PortHandle port =
                OpenFirmwarePort(env, reporter, portName, imageSize, &result.portError)) {
          // The trace is asked for only with the port open, and without one nothing is sent: code
          // keeps its initial 1.
          if (LinkLog* log = observer.traceLog(i, status))
            result.code = SendFirmwareImage(image, port, env, reporter, *log);
          else
            result.traced = false;  // the port closes with `port`
        }
        observer.updateEnded(i, result);
        return result;
      });
}

}  // namespace doraviz
