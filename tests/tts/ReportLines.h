// The lines the detector speaks in its reports, built with the app's own text functions
// (code page 1252): the fixed texts, each numbered line for every signal quality, and every
// pair of algorithm names.
#pragma once

#include <string>
#include <vector>

namespace korali::tts::testing {

std::vector<std::string> reportLines();

}  // namespace korali::tts::testing
