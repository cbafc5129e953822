// The speech-server dispatcher: one set of five operations in front of the interchangeable
// speech servers, chosen by the server type of the settings (SERVFALA/TIPOSAPI). A server
// module offers its operations by registering them for its kind; a kind with no server
// registered fails to start, which leaves the built-in voice in charge. Main thread.
#pragma once

#include <string>

namespace korali {

enum class ServerKind { PortugueseTts, Sapi4, Sapi51, Sapi54 };

// The operations every speech server offers.
struct SpeechServer {
  bool (*start)(int voice, int rate, int pitch, const std::string& outputFile);
  void (*speak)(const std::string& text);
  bool (*isSpeaking)(bool textOnly);
  void (*stop)();
  void (*finish)();
};

ServerKind serverKindForType(int serverType);  // 3, 4, 54; any other value: SAPI 5.1

// Offers a server for its kind; nullptr withdraws it. The server must outlive its use.
void registerSpeechServer(ServerKind kind, const SpeechServer* server);

// Why a server's voice cannot be heard, for the user (code page 1252): after a failed
// start, why it did not start; after a start, why it stopped being heard. Empty while all
// is well, and for servers that do not tell. The front door then speaks with the built-in
// voice, and says why.
using ServerTroubleCheck = std::string (*)();
void registerServerTroubleCheck(ServerKind kind, ServerTroubleCheck check);
std::string serverTrouble();

void speechServersStart();  // module start-up: server type 5
int serverType();

bool startServer(int voice, int rate, int pitch, int serverType, const std::string& outputFile);
void serverSpeak(const std::string& text);
bool serverIsSpeaking(bool textOnly);
void stopServer();
void finishServer();

}  // namespace korali
