#include <cstdio>

int main() {
  std::fprintf(stderr, "board-sim: not built yet\n");
  return 1;
}
