/*
 * Replaces the braille link with one in memory: a test sets whether it is up and reads back the
 * rows sent.
 */
#include "tests/console/FakeBrailleClient.h"

#include "braille/BrailleClient.h"

namespace {

bool linkUp = false;
std::vector<std::string> lines;

}  // namespace

namespace korali {

bool brailleLinkUp() { return linkUp; }
void prepareBrailleLink() {}
void openBrailleLink() {}
void keepBrailleLink() {}
// Succeeds even while linkUp is false; rows pile up until clearBrailleLines.
bool sendBrailleLine(std::string_view text) {
  lines.emplace_back(text);
  return true;
}

namespace testing {

void setBrailleLinkUp(bool up) { linkUp = up; }
std::vector<std::string> brailleLines() { return lines; }
void clearBrailleLines() { lines.clear(); }

}  // namespace testing
}  // namespace korali
