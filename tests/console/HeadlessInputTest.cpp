/*
 * Feeds key scripts to KeyScriptDecoder and compares the decoded inputs as short strings. Each
 * case lists the chunks as separate reads would deliver them, so names and UTF-8 characters can be
 * cut anywhere between two chunks.
 */
#include "platform/console/HeadlessInput.h"

#include <gtest/gtest.h>

#include "platform/console/VirtualKeys.h"

namespace korali::platform {
namespace {

// One decoded input as text, so that a whole sequence compares in one line.
std::string describe(const ScriptedInput& in) {
  switch (in.kind) {
    case ScriptedInput::mouseButton: return "button " + std::to_string(in.message);
    case ScriptedInput::wheel: return "wheel " + std::to_string(in.delta);
    case ScriptedInput::close: return "close";
    case ScriptedInput::key: break;
  }
  // Modifiers come first, then the virtual key, then the code of each typed character: Ctrl+A is
  // "C65:1". The cast to unsigned char makes 0xE9 print as 233 and not as a negative number.
  std::string out = std::string(in.modifiers.ctrl ? "C" : "") + (in.modifiers.alt ? "A" : "") +
                    (in.modifiers.shift ? "S" : "") + std::to_string(in.virtualKey);
  for (char c : in.characters) out += ":" + std::to_string(static_cast<unsigned char>(c));
  return out;
}

std::vector<std::string> decode(std::initializer_list<std::string_view> chunks) {
  // One decoder takes all chunks, so it can carry an unfinished name or character over to the
  // next.
  KeyScriptDecoder decoder;
  std::vector<std::string> out;
  for (std::string_view chunk : chunks) {
    for (const ScriptedInput& in : decoder.feed(chunk)) out.push_back(describe(in));
  }
  // Without finish(), a brace still open at the end of the script would not appear in the result.
  for (const ScriptedInput& in : decoder.finish()) out.push_back(describe(in));
  return out;
}

TEST(KeyScriptDecoderTest, Notation) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> chunks;
    std::vector<std::string> inputs;
  };
  // Typed braces carry the virtual key 0. The euro sign exists in code page 1252 as 128; a
  // character that does not becomes a question mark, 63.
  const Case cases[] = {
      {"letters, digits and Enter", {"aB1\n"}, {"65:97", "S66:66", "49:49", "13:13"}},
      {"CR LF is one Enter", {"\r\n"}, {"13:13"}},
      {"named keys", {"{F5}{ctrl+insert}{Shift+Ins}"}, {"116", "C45", "S45"}},
      {"a name cut between reads", {"{F", "1", "0}"}, {"121"}},
      {"Ctrl with a letter types its control code", {"{Ctrl+A}"}, {"C65:1"}},
      {"Ctrl+Alt with a digit types nothing", {"{Ctrl+Alt+5}"}, {"CA53"}},
      {"Break holds Ctrl", {"{Break}"}, {"C3"}},
      {"mouse and window", {"{LeftClick}{WheelDown}{Close}"}, {"button 513", "wheel -120", "close"}},
      {"unknown names are typed", {"{x}"}, {"0:123", "88:120", "0:125"}},
      {"an open brace at the end is typed", {"{F"}, {"0:123", "S70:70"}},
      {"UTF-8 becomes code page 1252", {"\xc3", "\xa9"}, {"0:233"}},
      {"a character outside code page 1252", {"\xe2\x82\xac\xe4\xb8\x80"}, {"0:128", "0:63"}},
      {"control bytes", {"\b\t\x1b\x7f"}, {"8:8", "9:9", "27:27", "8:8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.chunks), c.inputs);
  }
}

}  // namespace
}  // namespace korali::platform
