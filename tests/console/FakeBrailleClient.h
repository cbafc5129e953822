// A braille link for the console's tests: up or down as the test says, recording each line.
#pragma once

#include <string>
#include <vector>

namespace korali::testing {

void setBrailleLinkUp(bool up);
std::vector<std::string> brailleLines();  // every line sent, in order
void clearBrailleLines();

}  // namespace korali::testing
