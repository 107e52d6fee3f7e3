#include "launch/launch.h"

int main() {
  zq::Launch();
  return 0;
}
