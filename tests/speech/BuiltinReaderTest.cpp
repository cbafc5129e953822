// How the built-in voice cuts a text into phrases, numbers and symbols, heard as the units
// that reached the sound device.
#include <gtest/gtest.h>

#include <algorithm>

#include "speech/BuiltinReader.h"
#include "speech/SpeechOut.h"
#include "tests/speech/StartedVoice.h"

namespace korali {
namespace {

using Units = std::vector<std::string>;

class BuiltinReader : public testing::StartedVoice {
 protected:
  void SetUp() override {
    // A word pause keeps the units of two words apart.
    startVoice("[SINTETIZADOR]\r\nINTERPAL3=100\r\n[KORALI]\r\nCARACTERESNAOFALAR=#\r\n",
               {"$A", "$REDE", "$SEGURA", "$GUARDA", "$CHUVA", "$KORALI", "$FICA"});
  }
};

TEST_F(BuiltinReader, CutsTextIntoUnits) {
  const struct {
    const char* text;
    Units units;
  } cases[] = {
      {"Rede segura", {"$REDE", "$SEGURA"}},
      {"007", {"_zero", "_zero", "_sete"}},
      {"123456",
       {"_cento", "_e", "_vinte", "_e", "_tres", "_mil", "_e", "_quatroc", "_e", "_cinquen", "_e", "_seis"}},
      {"1234567", {"_49", "_50", "_51", "_52", "_53", "_54", "_55"}},
      {"12-34", {"_49", "_50", "_45", "_51", "_52"}},
      {"-5", {"_MENOS", "_cinco"}},
      {"a - a", {"$A", "_45", "$A"}},
      {"*-a", {"_42", "_45", "$A"}},
      {"guarda-chuva", {"$GUARDA", "$CHUVA"}},
      {"www.korali", {"_119", "_119", "_119", "_46", "$KORALI"}},
      {"WwW.korali", {"_87", "_119", "_87", "_46", "$KORALI"}},
      {"a://b", {"$A", "_58", "_47", "_47", "_98"}},
      {"Fica.", {"$FICA", "_46"}},
      {"*****", {"_42", "_42", "_42", "_42", "click"}},
      {"******", {"_42", "_42", "_42", "_42", "click", "click"}},
      // Only a run of one symbol turns into clicks: words and numbers between them end the run.
      {"*a*a*a*a*", {"_42", "$A", "_42", "$A", "_42", "$A", "_42", "$A", "_42"}},
      {"*1*1*0*1*1*", {"_42", "_um", "_42", "_um", "_42", "_zero", "_42", "_um", "_42", "_um", "_42"}},
      {"a*****", {"$A", "_42", "_42", "_42", "_42", "click"}},
      {"\t", {"_FON9"}},
      {"a\r\na", {"$A", "$A"}},
      {"a#a", {"$A", "$A"}},  // a listed character is read as a blank
      {"#", {"_35"}},         // but never in a text of one character
  };
  for (const auto& c : cases) {
    restartRecording();
    speakText(c.text);
    EXPECT_EQ(heard(), c.units) << '"' << c.text << '"';
  }
}

TEST_F(BuiltinReader, LongPhraseIsSpokenWhole) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "korali ";  // 1,400 characters of letters and blanks
  speakText(text + "a");
  const Units units = heard();
  ASSERT_EQ(units.size(), 201u);
  EXPECT_EQ(std::count(units.begin(), units.end(), "$KORALI"), 200);
  EXPECT_EQ(units.back(), "$A");
}

TEST_F(BuiltinReader, PendingKeySilencesTheWholeText) {
  testing::pressKey('x');
  speakText("Rede 12 *");
  EXPECT_EQ(heard(), Units{});
  EXPECT_TRUE(stopRequested());
}

TEST_F(BuiltinReader, StartingAReadingClearsAnEarlierStop) {
  stopSpeech();
  speakText("a");
  EXPECT_EQ(heard(), Units{"$A"});
  EXPECT_FALSE(stopRequested());
}

std::vector<int> pausesMade;

class ReaderPauses : public testing::StartedVoice {
 protected:
  void SetUp() override {
    startVoice("[SINTETIZADOR]\r\nPAUSAPONTO3=300\r\nPAUSAVIRG3=100\r\nPAUSADOISPONTOS3=50\r\n", {"$A", "$FICA"});
    setPauseObserver([](int milliseconds) { pausesMade.push_back(milliseconds); });
  }
  void TearDown() override {
    setPauseObserver(nullptr);
    StartedVoice::TearDown();
  }
};

TEST_F(ReaderPauses, PunctuationPausesComeFromTheSettings) {
  const struct {
    const char* text;
    std::vector<int> pauses;
  } cases[] = {
      {"Fica. a", {300}}, {"Fica.", {300}},   {"a, a", {100}}, {"a - a", {100}}, {"a: a", {50}},
      {"(a)", {50, 50}},  {"a;a", {50}},      {"3.5", {}},     {"a,a", {}},     {"12-34", {}},
      {"www.a", {}},
  };
  for (const auto& c : cases) {
    pausesMade.clear();
    speakText(c.text);
    EXPECT_EQ(pausesMade, c.pauses) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace korali
