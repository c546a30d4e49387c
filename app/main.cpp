#include "engine/log.h"

int main() {
  engine::Log::Info("kolvex");
  return 0;
}
