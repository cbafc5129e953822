// The system's speech service, speech-dispatcher, through its C client library, which is
// loaded when first needed. One connection per process. Texts are UTF-8 here; callers
// convert at this edge. Main thread, except the event listener, which runs on the client
// library's own thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korali::platform::speechd {

struct Voice {
  std::string name;
  std::string language;  // e.g. "pt-BR"
  std::string variant;   // "none" for a voice's own sound
};

enum class Event { Begin, End, Cancel };
using Listener = void (*)(Event event, std::size_t messageId);

// Connects (starting the daemon when it is not running and can be started) and asks for
// begin, end and cancel notifications. False when the library is missing or no daemon
// answers; a second call while connected only replaces the listener.
bool open(Listener listener);
void close();
bool isOpen();
// False once the daemon has gone away (it sends nothing more then, not even a cancel).
bool alive();

std::vector<Voice> voices();  // the current output module's synthesis voices; slow
bool setVoice(const std::string& name);
bool setLanguage(const std::string& language);
bool setRate(int rate);  // -100 ... 100

// Queues the text at message priority, read as plain text (never as markup); the
// message id, or -1 when the daemon did not take it.
int say(const std::string& utf8Text);
bool cancel();  // stops the text being spoken and purges the queue

}  // namespace korali::platform::speechd
