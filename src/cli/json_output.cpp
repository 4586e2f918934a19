#include "cli/json_output.h"

namespace doraviz::cli {

namespace {

bool g_json = false;

}  // namespace

bool JsonWanted() {
  return g_json;
}

void WantJson(bool json) {
  g_json = json;
}

}  // namespace doraviz::cli
