#include "app/KeyEntry.h"

#include <iostream>

#include "app/AnswerKeys.h"
#include "platform/console/ConsoleBackend.h"
#include "platform/system/Text.h"
#include "speech/SpeechOut.h"

namespace korali {
namespace {

constexpr std::uint8_t kBackspace = 8, kPaste = 22 /* Ctrl+V */, kEnter = 13, kEscape = 27, kDelete = 127;

void echo(const char* mark) {
  std::cout << mark << std::flush;
  playClick();
}

bool typable(std::uint8_t c) { return c >= 32 && c != kDelete; }

// The clipboard's text as if typed, but its control characters (a copied line's end among
// them) neither send, cancel nor delete: a paste only adds to the key. Heard as one click.
void paste(platform::Secret& key) {
  platform::Secret pasted;
  platform::readClipboardText(pasted);
  bool added = false;
  for (char c : pasted.view()) {
    if (!typable(static_cast<std::uint8_t>(c))) continue;
    if (!key.append(c)) break;
    std::cout << '*';
    added = true;
  }
  if (added) echo("");
}

}  // namespace

bool readNetworkKey(const std::string& name, bool again, platform::Secret& key) {
  key.clear();
  if (again) speakLine(platform::cp1252("A senha salva da rede ") + name + " foi recusada");
  speakLine("Digite a senha da rede " + name + platform::cp1252(" e tecle Enter; Esc cancela"));
  std::cout << "Senha: " << std::flush;
  for (;;) {
    const std::uint8_t c = readAnswerKey();
    if (c == kEnter) return !key.empty();  // readAnswerKey ended the line
    if (c == kEscape) {
      key.clear();
      std::cout << "\r\n" << std::flush;
      return false;
    }
    if (c == 0) {
      readAnswerKey();  // the code of a special key: not part of a key
    } else if (c == kBackspace) {
      if (!key.empty()) {
        key.removeLast();
        echo("\b");
      }
    } else if (c == kPaste) {
      paste(key);
    } else if (typable(c) && key.append(static_cast<char>(c))) {
      echo("*");
    }
  }
}

}  // namespace korali
