// The system's speech service, speech-dispatcher, through its C client library, which is
// loaded when first needed. One connection per process. Texts are UTF-8 here; callers
// convert at this edge. Main thread, except the event listener, which runs on the client
// library's own thread.
//
// No call waits for the daemon without a bound: each call that needs its reply gives up
// after a few seconds, and the connection is then given up for good (a daemon that stopped
// answering: failure() says Hung). While connected, every end of the program (a normal
// exit, SIGTERM, SIGHUP, SIGINT) cancels this program's messages, and only those.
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

// Why there is no working connection.
enum class Failure {
  None,
  NoLibrary,  // libspeechd is not installed
  NoDaemon,   // none runs and none could be started
  Hung,       // the daemon took a request and did not answer it in time
  Gone,       // the daemon went away
  Failed,     // the service took a text or a cancel and answered an error of its own
};

// The service as the user knows it, in Portuguese with its article: "o speech-dispatcher".
std::string serviceName();

// Connects (starting the daemon when none runs and one may be started) and asks for begin,
// end and cancel notifications. False with failure() set when it cannot; a second call
// while connected only replaces the listener. voiceClass names the voice's COM class
// ("{...}") where the service is COM's (Windows); speech-dispatcher has a single one.
bool open(Listener listener, const char* voiceClass);
// Closes the connection. `unusable`: the daemon took texts and did not play them; one this
// program started is then stopped too, so that it does not linger unable to play.
void close(bool unusable = false);
bool isOpen();
Failure failure();  // of the last open, or why the connection was lost since

// False once the daemon has gone away (it sends nothing more then, not even a cancel), or
// the service has failed.
bool alive();
// A fresh request answered: false when the daemon has stopped answering (also while it
// speaks, it answers within a millisecond) or has gone away.
bool answers();

std::vector<Voice> voices();  // the current output module's synthesis voices; slow
bool setVoice(const std::string& name);
bool setLanguage(const std::string& language);
bool setRate(int rate);  // -100 ... 100

// Queues the text at message priority, read as plain text (never as markup); the
// message id, or -1 when the daemon did not take it.
int say(const std::string& utf8Text);
bool cancel();  // stops this program's text being spoken and purges its queue

}  // namespace korali::platform::speechd
