/*
 * Holds the one process-wide stop request, constructed on first use.
 */
#include "core/link/stop_request.h"

namespace doraviz {

StopRequest& ProcessStopRequest() {
  static StopRequest request;
  return request;
}

}  // namespace doraviz
