/*
 * Runs AskBoardStatus for each port through RunAtOnce, so result i belongs to ports[i] and a
 * failed query simply carries its error.
 */
#include "parallel/status_at_once.h"

#include "parallel/run_at_once.h"

namespace doraviz {

std::vector<BoardStatusResult> AskBoardStatusAtOnce(Environment& env,
                                                    const std::vector<std::string>& ports) {
  return RunAtOnce(ports.size(), [&](size_t i) {
    BoardStatusResult result;
    result.answer = AskBoardStatus(env, ports[i], &result.error);
    return result;
  });
}

}  // namespace doraviz
