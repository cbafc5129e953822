// The front end's five committed data files, loaded once for the harnesses of the TTS.
#pragma once

#include "fuzz/FuzzSupport.h"
#include "tts/TtsEngine.h"

namespace korali::fuzz {

inline bool loadCommittedTtsData() {
  static const bool loaded = [] {
    const auto file = [](const char* name) { return committedData(std::string("sabiatts/") + name); };
    return korali::tts::loadTtsData(file("portug.nrl"), file("portug.exc"), file("portug.abr"), file("portug.pro"),
                                    file("portug.dfn"), [](const std::string&) {});
  }();
  return loaded;
}

}  // namespace korali::fuzz
