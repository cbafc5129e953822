/*
 * Passes speech calls on to whichever registered server matches the current server type. Server
 * modules put their operations into a table slot by kind; startServer stores the type, and later
 * calls find the slot again from it, so they reach the server last asked for. With an empty slot a
 * start fails and speaking, stopping and finishing do nothing.
 */
#include "speech/SpeechServer.h"

#include <array>

#include "console/Console.h"

namespace korali {
namespace {

// One slot per ServerKind, in the enum's order; a new kind needs a larger array here and in
// troubleChecks.
std::array<const SpeechServer*, 4> registered{};
std::array<ServerTroubleCheck, 4> troubleChecks{};
int currentType = 5;

const SpeechServer* selected() { return registered[static_cast<int>(serverKindForType(currentType))]; }

}  // namespace

ServerKind serverKindForType(int serverType) {
  switch (serverType) {
    case 3:
      return ServerKind::PortugueseTts;
    case 4:
      return ServerKind::Sapi4;
    case 54:
      return ServerKind::Sapi54;
    default:
      return ServerKind::Sapi51;
  }
}

void registerSpeechServer(ServerKind kind, const SpeechServer* server) {
  registered[static_cast<int>(kind)] = server;
}

void registerServerTroubleCheck(ServerKind kind, ServerTroubleCheck check) {
  troubleChecks[static_cast<int>(kind)] = check;
}

std::string serverTrouble() {
  const ServerTroubleCheck check = troubleChecks[static_cast<int>(serverKindForType(currentType))];
  return check != nullptr ? check() : std::string();
}

void speechServersStart() { currentType = 5; }

int serverType() { return currentType; }

bool startServer(int voice, int rate, int pitch, int serverType, const std::string& outputFile) {
  // Stored before the start is tried and kept when it fails, so that serverTrouble then asks this
  // server's check.
  currentType = serverType;
  const SpeechServer* server = selected();
  if (server == nullptr || !server->start(voice, rate, pitch, outputFile)) return false;
  // Whatever the server says on starting is taken before the first text is sent.
  while (serverIsSpeaking(true)) console::sleepAndPump(50);
  return true;
}

void serverSpeak(const std::string& text) {
  if (const SpeechServer* server = selected()) server->speak(text);
}

bool serverIsSpeaking(bool textOnly) {
  console::pumpMessages();
  const SpeechServer* server = selected();
  return server != nullptr && server->isSpeaking(textOnly);
}

void stopServer() {
  if (const SpeechServer* server = selected()) server->stop();
}

void finishServer() {
  if (const SpeechServer* server = selected()) server->finish();
}

}  // namespace korali
