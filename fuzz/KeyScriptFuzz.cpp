// The headless console's key scripts: decoding in chunks (cut where the first byte says)
// gives the same presses as decoding the whole input at once.
#include "fuzz/FuzzSupport.h"
#include "platform/console/HeadlessInput.h"

namespace {

using korali::platform::KeyScriptDecoder;
using korali::platform::ScriptedInput;

// Runs the same script through two KeyScriptDecoder objects, one fed in a single call and one in
// slices, and compares the two lists of inputs in order. The presses that finish() returns are
// appended on both sides, so they count too. same() compares field by field, down to the
// modifiers, message and delta.
bool same(const ScriptedInput& a, const ScriptedInput& b) {
  return a.kind == b.kind && a.virtualKey == b.virtualKey && a.modifiers.shift == b.modifiers.shift &&
         a.modifiers.ctrl == b.modifiers.ctrl && a.modifiers.alt == b.modifiers.alt &&
         a.characters == b.characters && a.message == b.message && a.delta == b.delta;
}

void append(std::vector<ScriptedInput>& to, std::vector<ScriptedInput> more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Gives 1 to 16, never 0, which would keep the slicing loop from advancing; a first byte of 35
  // gives 4.
  const std::size_t chunk = data[0] % 16 + 1;
  const std::string_view script = korali::fuzz::asText(data + 1, size - 1);

  KeyScriptDecoder whole;
  std::vector<ScriptedInput> expected = whole.feed(script);
  append(expected, whole.finish());

  KeyScriptDecoder pieces;
  std::vector<ScriptedInput> got;
  for (std::size_t at = 0; at < script.size(); at += chunk) append(got, pieces.feed(script.substr(at, chunk)));
  append(got, pieces.finish());

  // The sizes are compared before the loop, which uses positions in got to index expected.
  korali::fuzz::check(got.size() == expected.size(), "chunks give as many presses as the whole");
  for (std::size_t i = 0; i < got.size(); ++i) korali::fuzz::check(same(got[i], expected[i]), "chunks give the same presses");
  return 0;
}
