// The key typed at the console, with the speech front door and the keys recorded: what is
// shown ("*" per character), heard (a click per change, never the key) and kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/KeyEntry.h"
#include "platform/console/ConsoleBackend.h"
#include "platform/system/Text.h"
#include "tests/support/Environment.h"
#include "tests/wifi/SpeechRecorder.h"

namespace korali {
namespace {

using namespace std::string_literals;

struct Typing {
  const char* name;
  std::string keys;  // code page 1252 key bytes: 8 Backspace, 13 Enter, 27 Esc, 0 and a code
  bool sent;
  std::string key;
  std::string row;  // the row after the prompt, with the recorder's marks
};

// The key entry for "Casa" reads the keys typed so far: what it sends, the key it keeps and the
// one row it shows.
template <typename Case>
void expectKeyRead(test::SpeechRecorder& recorder, const Case& c) {
  platform::Secret key;
  EXPECT_EQ(readNetworkKey("Casa", false, key), c.sent);
  EXPECT_EQ(std::string(key.view()), c.key);
  EXPECT_EQ(recorder.transcript(),
            platform::cp1252("+ Digite a senha da rede Casa e tecle Enter; Esc cancela\n") + c.row + "\n");
}

class KeyEntry : public ::testing::TestWithParam<Typing> {};

TEST_P(KeyEntry, ShowsStarsClicksAndKeepsOnlyTheKey) {
  test::SpeechRecorder recorder;
  test::SpeechRecorder::typeKeys(GetParam().keys);
  expectKeyRead(recorder, GetParam());
}

const std::string kClick = "(click)";

INSTANTIATE_TEST_SUITE_P(
    Console, KeyEntry,
    ::testing::Values(
        Typing{"Typed", "x9Q\r", true, "x9Q", "Senha: *" + kClick + "*" + kClick + "*" + kClick + "<Enter>"},
        Typing{"BackspaceDeletes", "x9\bQ\r", true, "xQ",
               "Senha: *" + kClick + "*" + kClick + "\b" + kClick + "*" + kClick + "<Enter>"},
        Typing{"BackspaceOnNothingIsSilent", "\b\bz\r", true, "z", "Senha: *" + kClick + "<Enter>"},
        Typing{"EscCancelsAndForgets", "ab\x1b", false, "", "Senha: *" + kClick + "*" + kClick},
        Typing{"NothingTypedSendsNothing", "\r", false, "", "Senha: <Enter>"},
        // An arrow is 0 and its code: neither part of the key; Ctrl+Enter (10) neither.
        Typing{"SpecialKeysAreNoPartOfIt", "\0Hk\n\x7f\r"s, true, "k", "Senha: *" + kClick + "<Enter>"},
        Typing{"AccentedLettersAsTyped", platform::cp1252("çã\r"), true, platform::cp1252("çã"),
               "Senha: *" + kClick + "*" + kClick + "<Enter>"}),
    [](const ::testing::TestParamInfo<Typing>& info) { return std::string(info.param.name); });

// A paste longer than any key fills the buffer and no more: nothing beyond it is shown.
TEST(KeyEntryPaste, StopsAtTheCapacity) {
  test::SpeechRecorder recorder;
  test::SpeechRecorder::typeKeys(std::string(200, 'p') + "\r");
  platform::Secret key;
  EXPECT_TRUE(readNetworkKey("Casa", false, key));
  EXPECT_EQ(key.size(), platform::Secret::kCapacity);
  const std::string transcript = recorder.transcript();
  std::size_t stars = 0;
  for (char c : transcript) stars += c == '*';
  EXPECT_EQ(stars, platform::Secret::kCapacity);
}

struct Pasting {
  const char* name;
  std::string clipboard;  // UTF-8
  std::string keys;       // around the Ctrl+V (22)
  bool sent;
  std::string key;
  std::string row;
};

class KeyEntryPasting : public ::testing::TestWithParam<Pasting> {
 protected:
  void SetUp() override { korali::testing::setEnvironment("KORALI_CONSOLE", "headless"); }
  void TearDown() override { platform::setHeadlessClipboard(""); }
};

// Ctrl+V adds the clipboard's characters as typed ones: a star each, one click for the whole
// paste; its control characters (a line's end, a tab, an Esc) are no part of the key and
// neither send nor cancel it.
TEST_P(KeyEntryPasting, AddsTheClipboardToTheKey) {
  test::SpeechRecorder recorder;
  platform::setHeadlessClipboard(GetParam().clipboard);
  test::SpeechRecorder::typeKeys(GetParam().keys);
  expectKeyRead(recorder, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Console, KeyEntryPasting,
    ::testing::Values(
        Pasting{"AfterTypedKeys", "b2\xC3\xA7", "a\x16\r", true, "ab2" + platform::cp1252("ç"),
                "Senha: *" + kClick + "***" + kClick + "<Enter>"},
        Pasting{"ControlsAreNoPartOfIt", "\tse\x1bnha\r\n", "\x16\r", true, "senha", "Senha: *****" + kClick + "<Enter>"},
        Pasting{"OutsideTheCodePageAsTyped", "k\xE2\x82\xAC\xE2\x86\x92\xF0\x9F\x94\x91", "\x16\r", true,
                "k\x80??", "Senha: ****" + kClick + "<Enter>"},
        Pasting{"ThenEditedAndCancelled", "abc", "\x16\b\x1b", false, "",
                "Senha: ***" + kClick + "\b" + kClick},
        Pasting{"AnEmptyClipboardIsSilent", "", "\x16x\r", true, "x", "Senha: *" + kClick + "<Enter>"}),
    [](const ::testing::TestParamInfo<Pasting>& info) { return std::string(info.param.name); });

// A clipboard longer than any key, pasted onto a typed start, stops at the capacity.
TEST(KeyEntryPaste, AClipboardStopsAtTheCapacity) {
  korali::testing::setEnvironment("KORALI_CONSOLE", "headless");
  test::SpeechRecorder recorder;
  platform::setHeadlessClipboard(std::string(300, 'q'));
  test::SpeechRecorder::typeKeys("ab\x16\x16\r");
  platform::Secret key;
  EXPECT_TRUE(readNetworkKey("Casa", false, key));
  platform::setHeadlessClipboard("");
  EXPECT_EQ(std::string(key.view()), "ab" + std::string(platform::Secret::kCapacity - 2, 'q'));
  const std::string transcript = recorder.transcript();
  EXPECT_EQ(static_cast<std::size_t>(std::count(transcript.begin(), transcript.end(), '*')),
            platform::Secret::kCapacity);
  std::size_t clicks = 0;
  for (std::size_t at = 0; (at = transcript.find(kClick, at)) != std::string::npos; at += kClick.size()) ++clicks;
  EXPECT_EQ(clicks, 3u) << "two typed, one paste: the second one, onto a full key, adds nothing";
}

TEST(KeyEntryAgain, SaysTheSavedKeyWasRefused) {
  test::SpeechRecorder recorder;
  test::SpeechRecorder::typeKeys("\x1b");
  platform::Secret key;
  EXPECT_FALSE(readNetworkKey("Casa", true, key));
  EXPECT_EQ(recorder.transcript().substr(0, 40), "+ A senha salva da rede Casa foi recusad");
}

TEST(Secret, WipesWhatItHeldAndConvertsToUtf8) {
  platform::Secret secret, utf8;
  for (char c : platform::cp1252("pão")) secret.append(c);
  ASSERT_TRUE(platform::secretToUtf8(secret, utf8));
  EXPECT_EQ(std::string(utf8.view()), "pão");
  const char* bytes = secret.view().data();
  secret.clear();
  EXPECT_EQ(std::string(bytes, 3), std::string(3, '\0')) << "cleared memory holds no key";
  platform::Secret full;
  while (full.append('\xE9')) {
  }
  EXPECT_FALSE(platform::secretToUtf8(full, utf8)) << "two UTF-8 bytes each: does not fit";
  EXPECT_TRUE(utf8.empty());
}

}  // namespace
}  // namespace korali
