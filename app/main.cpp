// korali-wifi: the talking Wi-Fi network detector.
#include "app/ScanReport.h"
#include "speech/Modules.h"

int main() {
  korali::startModules();
  korali::scanReport();
  korali::stopModules();
  return 0;
}
