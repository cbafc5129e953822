// What the report of fixtures/two-interfaces.txt says, as the speech recorder writes it:
// "+ " before a spoken line, speech calls in parentheses, "<Enter>" where a line is read.
// Code page 1252. Also the forms the other tests compare with.
#pragma once

#include <string>
#include <vector>

namespace korali::test {

extern const std::string kReportOpening;   // up to the empty line after the credit
extern const std::string kReportClosing;   // from "Fim da varredura de redes" on
extern const std::string kKeysHint;        // said, not written, at the first wait after a network
std::string twoInterfacesReport();

// The transcript without the speech calls (what a test that watches the sound can see), and
// what the screen shows: no marks, an empty line for each Enter as the console echoes it.
std::string withoutSpeechCalls(const std::string& recorded);
std::string screenForm(const std::string& recorded);

// What a transcript has spoken, in order: the texts of the lines marked "+ " and the texts only
// said ((said "...")).
std::vector<std::string> spokenTexts(const std::string& recorded);

}  // namespace korali::test
