#include "core/parallel/firmware_at_once.h"

#include <fstream>

#include "core/manage/firmware_update.h"

namespace doraviz {

std::vector<PortFirmware> UpdateFirmwareAtOnce(Environment& env,
                                               const std::vector<std::string>& ports,
                                               const std::string& imagePath,
                                               FirmwareObserver& observer) {
  return OnEveryBoardAtOnce(
      env, ports, observer, [&](size_t i, const std::string& board, const StatusAnswer& status) {
        uint32_t baudRate = 0;
        std::ifstream imageFile;
        int32_t imageSize = 0;
        PortHandle port;
        const FirmwareTransfer transfer{baudRate, imageFile, imageSize, port};
        std::string portName = board;
        Reporter& reporter = observer.reporter(i);
        FirmwareResult result;
        if (PrepareFirmwareTransfer(env, reporter, imagePath, portName, transfer,
                                    &result.portError)) {
          if (LinkLog* log = observer.traceLog(i, status))
            result.code = FirmwareThreadProc(transfer, env, reporter, *log);
          else
            result.traced = false;  // the port and the image close with `transfer`'s parts
        }
        observer.updateEnded(i, result);
        return result;
      });
}

}  // namespace doraviz
