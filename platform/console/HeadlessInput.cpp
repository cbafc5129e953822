/*
 * Turns UTF-8 script text into key, mouse and window events and posts them as window messages.
 * KeyScriptDecoder collects chunks in pending_ and cuts them into ScriptedInput values: a name in
 * braces goes through namedInput, everything else through typedInput. Bytes of an unfinished
 * sequence stay in pending_ until a later feed completes them, so finish has to follow the last
 * feed to get them out. postScriptedInput then hands one decoded value to the posting functions.
 */
#include "platform/console/HeadlessInput.h"

#include <cctype>
#include <optional>

#include "platform/console/VirtualKeys.h"
#include "platform/system/Text.h"

namespace korali::platform {
namespace {

constexpr std::size_t kLongestName = 40;  // "{Ctrl+Alt+Shift+MiddleClick}" and some room

struct NamedKey {
  std::string_view name;
  std::uint8_t virtualKey;
  std::string_view characters;
};

// Names are in lower case because namedInput lowers its text before comparing. An empty characters
// field means the press posts key messages but no character.
constexpr NamedKey kNamedKeys[] = {
    {"f1", 0x70, ""},        {"f2", 0x71, ""},        {"f3", 0x72, ""},      {"f4", 0x73, ""},
    {"f5", 0x74, ""},        {"f6", 0x75, ""},        {"f7", 0x76, ""},      {"f8", 0x77, ""},
    {"f9", 0x78, ""},        {"f10", 0x79, ""},       {"f11", 0x7A, ""},     {"f12", 0x7B, ""},
    {"up", kVkUp, ""},       {"down", kVkDown, ""},   {"left", kVkLeft, ""}, {"right", kVkRight, ""},
    {"home", kVkHome, ""},   {"end", kVkEnd, ""},     {"pgup", kVkPrior, ""}, {"pgdn", kVkNext, ""},
    {"insert", kVkInsert, ""}, {"ins", kVkInsert, ""}, {"delete", kVkDelete, ""}, {"del", kVkDelete, ""},
    {"enter", kVkReturn, "\r"}, {"esc", kVkEscape, "\x1b"}, {"tab", kVkTab, "\t"},
    {"backspace", kVkBack, "\b"}, {"bs", kVkBack, "\b"}, {"space", kVkSpace, " "},
    {"break", kVkCancel, ""},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

ScriptedInput press(std::uint8_t virtualKey, Modifiers modifiers, std::string characters) {
  ScriptedInput in;
  in.virtualKey = virtualKey;
  in.modifiers = modifiers;
  in.characters = std::move(characters);
  return in;
}

}  // namespace

ScriptedInput typedInput(char c) {
  const auto byte = static_cast<unsigned char>(c);
  switch (byte) {
    case '\n': return press(kVkReturn, {}, "\r");
    case 8:
    case 127: return press(kVkBack, {}, "\b");
    case 9: return press(kVkTab, {}, "\t");
    case 27: return press(kVkEscape, {}, "\x1b");
    default: break;
  }
  // Control bytes become Ctrl with a letter: byte 3 gives 'A' + 3 - 1 = 'C' and still types byte
  // 3. Backspace, Tab and Enter also lie in this range, so the switch has to take them first.
  if (byte >= 1 && byte <= 26) return press(static_cast<std::uint8_t>('A' + byte - 1), Modifiers{false, true, false}, std::string(1, c));
  // The limit of 128 keeps accented letters out whatever the locale says; they fall through to the
  // last return, which types the character without a virtual key.
  if (std::isalpha(byte) && byte < 128) {
    return press(static_cast<std::uint8_t>(std::toupper(byte)), Modifiers{std::isupper(byte) != 0, false, false},
                 std::string(1, c));
  }
  if (std::isdigit(byte)) return press(byte, {}, std::string(1, c));
  if (byte == ' ') return press(kVkSpace, {}, " ");
  return press(0, {}, std::string(1, c));
}

namespace {

// A letter or digit named with its modifiers: what Windows types for it.
ScriptedInput namedCharacterKey(char c, Modifiers modifiers) {
  const auto key = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(c)));
  std::string characters;
  if (modifiers.ctrl && modifiers.alt) {
    // Ctrl+Alt types nothing with a letter or digit.
  } else if (std::isalpha(static_cast<unsigned char>(c))) {
    // The low five bits of a capital letter are its control character: 'A' is 0x41, and 0x41 & 31
    // is 1.
    if (modifiers.ctrl) characters = std::string(1, static_cast<char>(key & 31));
    else characters = std::string(1, static_cast<char>(modifiers.shift ? key : std::tolower(key)));
  } else if (!modifiers.ctrl) {
    characters = std::string(1, c);
  }
  return press(key, modifiers, characters);
}

}  // namespace

std::optional<ScriptedInput> namedInput(std::string_view text) {
  std::string name = lower(text);
  Modifiers modifiers;
  // Strips one prefix a turn, so their order is free: "ctrl+alt+f11" becomes "alt+f11", then
  // "f11".
  for (;;) {
    if (name.starts_with("ctrl+")) modifiers.ctrl = true;
    else if (name.starts_with("alt+")) modifiers.alt = true;
    else if (name.starts_with("shift+")) modifiers.shift = true;
    else break;
    name.erase(0, name.find('+') + 1);
  }
  // A lone letter or digit counts as a key only with a prefix; without one the lookup fails and
  // decode types the braces as they stand.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])) &&
      (modifiers.ctrl || modifiers.alt || modifiers.shift)) {
    return namedCharacterKey(name[0], modifiers);
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) {
      const bool ctrlBreak = key.virtualKey == kVkCancel;
      // Ctrl is set even when the script leaves it out, so "{Break}" posts the Control key around
      // the cancel key.
      if (ctrlBreak) modifiers.ctrl = true;
      return press(key.virtualKey, modifiers, std::string(key.characters));
    }
  }
  ScriptedInput mouse;
  mouse.kind = ScriptedInput::mouseButton;
  if (name == "leftclick") mouse.message = kWmLButtonDown;
  else if (name == "rightclick") mouse.message = kWmRButtonDown;
  else if (name == "middleclick") mouse.message = kWmMButtonDown;
  else if (name == "wheelup" || name == "wheeldown") {
    mouse.kind = ScriptedInput::wheel;
    // Windows counts one wheel notch as 120.
    mouse.delta = name == "wheelup" ? 120 : -120;
  } else if (name == "close") {
    mouse.kind = ScriptedInput::close;
  } else {
    return std::nullopt;
  }
  return mouse;
}

namespace {

// Sequence length from the lead byte: 0xC3 gives 2, 0xE2 gives 3. A stray continuation byte (0x80
// to 0xBF) gives 1, so the decoder still moves on.
std::size_t utf8Length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

void postScriptedInput(WindowHandle window, const ScriptedInput& in) {
  switch (in.kind) {
    case ScriptedInput::key: postKeyPress(window, in.virtualKey, in.modifiers, in.characters); break;
    case ScriptedInput::mouseButton: postMouseButton(window, in.message); break;
    case ScriptedInput::wheel: postMouseWheel(window, in.delta); break;
    case ScriptedInput::close: postMessage(Message{window, kWmClose, 0, 0}); break;
  }
}

std::vector<ScriptedInput> KeyScriptDecoder::feed(std::string_view chunk) {
  pending_.append(chunk);
  return decode(false);
}

std::vector<ScriptedInput> KeyScriptDecoder::finish() { return decode(true); }

std::vector<ScriptedInput> KeyScriptDecoder::decode(bool atEnd) {
  std::vector<ScriptedInput> out;
  std::size_t i = 0;
  while (i < pending_.size()) {
    const auto byte = static_cast<unsigned char>(pending_[i]);
    if (byte == '{') {
      const std::size_t close = pending_.find('}', i + 1);
      if (close == std::string::npos || close - i > kLongestName) {
        // Only a missing '}' can lead to waiting: "{F" stays pending until "5}" arrives. Once more
        // than kLongestName bytes are pending, or the input has ended, the brace is typed.
        if (!atEnd && pending_.size() - i <= kLongestName) break;  // the name may still come
      } else if (auto key = namedInput(std::string_view(pending_).substr(i + 1, close - i - 1))) {
        out.push_back(*key);
        i = close + 1;
        continue;
      }
      // Only the brace itself is consumed here; the text after it is decoded again as ordinary
      // input.
      out.push_back(typedInput('{'));
      ++i;
    } else if (byte == '\r') {
      ++i;
    } else if (byte < 0x80) {
      out.push_back(typedInput(static_cast<char>(byte)));
      ++i;
    } else {
      const std::size_t length = utf8Length(byte);
      // At the end a cut sequence is converted from the bytes that are left. Then i may pass the
      // end of pending_, which the erase below accepts because it clamps its count.
      if (i + length > pending_.size() && !atEnd) break;
      const std::string cp = utf8ToCp1252(std::string_view(pending_).substr(i, length));
      for (char c : cp) out.push_back(typedInput(c));
      i += length;
    }
  }
  // Drops what was decoded, so a sequence that is still waiting starts at the front for the next
  // call.
  pending_.erase(0, i);
  return out;
}

}  // namespace korali::platform
