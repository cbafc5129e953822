/*
 * Runs the key loop that follows a reported network and turns each letter into a request to the
 * WLAN service, with the result spoken. One Picked is built per network and handed to the actions
 * as const, but its network member refers to the caller's entry, so a profile name gained by
 * connecting or cleared by forgetting is what the next key sees. Connecting spans several
 * functions: connect registers two callbacks sharing one Attempt, and awaitOutcome pumps
 * notifications until the outcome is filled in. Following the signal is a separate loop of
 * reading, beep and key wait.
 */
#include "app/NetworkActions.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/AnswerKeys.h"
#include "app/KeyEntry.h"
#include "app/ReportText.h"
#include "app/SignalFollower.h"
#include "console/Console.h"
#include "platform/system/Text.h"
#include "platform/wlan/WlanJoin.h"
#include "sound/WavPlayer.h"
#include "speech/SpeechOut.h"

namespace korali {
namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

// kF1 is compared only with the byte read after a 0; as a plain key, 59 is a semicolon.
constexpr std::uint8_t kEnter = 13, kEscape = 27, kF1 = 59;

// The network the user picked, as the lines name it.
struct Picked {
  WlanHandle client;
  GUID interfaceGuid;
  WLAN_AVAILABLE_NETWORK& network;
  std::string name;  // as shown, code page 1252
};

// Converts the UTF-8 literals only. Picked::name is already code page 1252, so it is joined after
// the conversion, not passed through it.
std::string said(const char* utf8) { return cp1252(utf8); }

void sayKeys() {
  speakLine(said("Enter: próxima rede. C: conectar. D: desconectar."));
  speakLine(said("E: esquecer a rede. S: seguir o sinal. H ou F1: ajuda."));
}

// These are the 802.1X forms; the PSK, SAE, OWE and open algorithms give false and go on to
// connect.
bool isEnterprise(DOT11_AUTH_ALGORITHM auth) {
  return auth == DOT11_AUTH_ALGO_WPA || auth == DOT11_AUTH_ALGO_RSNA || auth == DOT11_AUTH_ALGO_WPA3 ||
         auth == DOT11_AUTH_ALGO_WPA3_ENT;
}

void sayEnterprise(const Picked& picked) {
  speakLine("A rede " + picked.name + said(" é corporativa (login 802.1X), e este programa não conecta a ela"));
}

// --- connecting ---------------------------------------------------------------------------

struct Attempt {
  const Picked* picked = nullptr;
  // Empty while the attempt runs; a value here is what ends the loop in awaitOutcome.
  std::optional<WLAN_CONNECTION_NOTIFICATION_DATA> outcome;
  Clock::duration typing{};  // time spent on the key prompt, which does not count as waiting
};

void onNotification(const WLAN_NOTIFICATION_DATA* data, void* context) {
  auto& attempt = *static_cast<Attempt*>(context);
  // pData is tested before its SSID is read. Both interface and SSID must match, so an event for
  // another adapter or another network does not settle this attempt.
  const bool mine = data->InterfaceGuid == attempt.picked->interfaceGuid && data->pData &&
                    sameSsid(data->pData->dot11Ssid, attempt.picked->network.dot11Ssid);
  // Completion and failure both settle the attempt; the result field, read later by sayOutcome,
  // tells them apart. The data is copied, so the attempt keeps no pointer into the notification.
  if (mine && (data->NotificationCode == wlan_notification_acm_connection_complete ||
               data->NotificationCode == wlan_notification_acm_connection_attempt_fail))
    attempt.outcome = *data->pData;
}

bool onKeyRequest(const DOT11_SSID& ssid, bool again, Secret& key, void* context) {
  auto& attempt = *static_cast<Attempt*>(context);
  const auto start = Clock::now();
  // The picked network's name is already converted; another SSID is converted here so that the
  // prompt names the network the key is for.
  const std::string name = sameSsid(ssid, attempt.picked->network.dot11Ssid) ? attempt.picked->name
                                                                             : ssidText(DOT11_SSID(ssid)).shown;
  const bool typed = readNetworkKey(name, again, key);
  // Added up, not assigned, because a refused key can bring a second prompt within the same
  // attempt.
  attempt.typing += Clock::now() - start;
  return typed;
}

// On success the profile name is stored in the caller's entry, so a later E finds something to
// forget and a later C connects by profile. A plain failure leaves the switch and is spoken with
// the service's reason text.
void sayOutcome(const Picked& picked, const WLAN_CONNECTION_NOTIFICATION_DATA& outcome) {
  switch (outcome.result) {
    case WlanJoinResult::connected:
      speakLine(said("Conectado à rede ") + picked.name);
      picked.network.strProfileName = outcome.strProfileName;
      return;
    case WlanJoinResult::wrongKey: speakLine("Senha incorreta para a rede " + picked.name); return;
    case WlanJoinResult::outOfRange: speakLine("A rede " + picked.name + said(" está fora de alcance")); return;
    case WlanJoinResult::noKey: speakLine(said("Conexão cancelada: sem a senha da rede ") + picked.name); return;
    case WlanJoinResult::failed: break;
  }
  speakLine(said("Não foi possível conectar à rede ") + picked.name + ": " + outcome.reasonText);
}

// Pumps the service and the console until the attempt settles, the time runs out or Esc.
void awaitOutcome(Attempt& attempt) {
  const Picked& picked = *attempt.picked;
  const auto start = Clock::now();
  // The time the user spends typing the key does not count.
  const std::chrono::milliseconds timeout{wlanConnectTimeoutMs()};
  while (!attempt.outcome) {
    WlanPumpNotifications(picked.client, 0);
    // The pump may have run onNotification, so the outcome is looked at again before the sleep;
    // otherwise an Esc or the timeout could override a result that had already arrived.
    if (attempt.outcome) break;
    console::sleepAndPump(20);
    // readKey runs only when a key is waiting, so the loop keeps pumping. Keys other than Esc are
    // read and dropped.
    if (console::keyPressed() && console::readKey() == kEscape) {
      WlanDisconnect(picked.client, &picked.interfaceGuid, nullptr);
      speakLine(said("Conexão cancelada"));
      return;
    }
    // With 40 s elapsed and 25 s of them spent at the key prompt, 15 s are compared with the
    // timeout.
    if (Clock::now() - start - attempt.typing > timeout) {
      WlanDisconnect(picked.client, &picked.interfaceGuid, nullptr);  // also deletes a profile it made
      speakLine(said("Não foi possível conectar à rede ") + picked.name + said(": o serviço de rede não respondeu a tempo"));
      return;
    }
  }
  sayOutcome(picked, *attempt.outcome);
}

// Speaks the errors WlanConnect returns at once, before there is an outcome to wait for; later
// failures go through sayOutcome.
void sayConnectError(const Picked& picked, DWORD error) {
  if (error == kErrorNotFound) speakLine("A rede " + picked.name + said(" está fora de alcance"));
  else if (error == kErrorNotSupported) sayEnterprise(picked);
  else if (error == kErrorAccessDenied) speakLine(said("Sem permissão para conectar: o sistema recusou o pedido"));
  else speakLine(said("Não foi possível conectar à rede ") + picked.name + ": erro " + std::to_string(error));
}

bool mayConnect(const Picked& picked) {
  DWORD access = 0;
  std::string reason;
  const DWORD error = WlanGetSecuritySettings(picked.client, wlan_secure_interface_properties, &access, &reason);
  // The masked value is compared with the whole mask, so holding only some of the execute access
  // bits is not enough.
  if (error == kErrorSuccess && (access & kWlanExecuteAccess) == kWlanExecuteAccess) return true;
  if (error == kErrorNotSupported) {
    speakLine(said("Não foi possível conectar à rede ") + picked.name + said(": o serviço de Wi-Fi não permite"));
    return false;
  }
  // Also reached when the query succeeded but the access was too small, so the reason may be empty
  // and needs a fallback.
  if (reason.empty()) reason = said("o serviço de rede não disse o que este usuário pode fazer");
  speakLine(said("Sem permissão para conectar: ") + reason);
  return false;
}

// The refusals come first, before any callback is registered, so the early returns have nothing to
// undo.
void connect(const Picked& picked) {
  const WLAN_AVAILABLE_NETWORK& network = picked.network;
  if (isEnterprise(network.dot11DefaultAuthAlgorithm)) return sayEnterprise(picked);
  // This text must stay identical to the one ssidText returns for an SSID without a name, or the
  // test stops matching.
  if (ssidText(network.dot11Ssid).spoken == "(rede oculta)") {
    speakLine(said("Uma rede oculta precisa do nome, que este programa ainda não pede"));
    return;
  }
  if (!mayConnect(picked)) return;
  WLAN_CONNECTION_PARAMETERS parameters;
  parameters.pDot11Ssid = &network.dot11Ssid;
  parameters.strProfile = network.strProfileName;
  // A saved profile takes precedence over the security flag; without one, the flag picks secure or
  // unsecure discovery.
  parameters.wlanConnectionMode = !network.strProfileName.empty() ? wlan_connection_mode_profile
                                  : network.bSecurityEnabled      ? wlan_connection_mode_discovery_secure
                                                                  : wlan_connection_mode_discovery_unsecure;
  // Lives on this stack frame while both callbacks hold its address, so they must be unregistered
  // before connect returns, whichever branch ran.
  Attempt attempt{&picked, std::nullopt, {}};
  // Registered before WlanConnect so that an early outcome or key request finds its handler.
  WlanRegisterNotification(picked.client, kWlanNotificationSourceAcm, 1, onNotification, &attempt, nullptr, nullptr);
  WlanRegisterKeyRequest(picked.client, onKeyRequest, &attempt);
  speakLine(said("Conectando à rede ") + picked.name);
  if (const DWORD error = WlanConnect(picked.client, &picked.interfaceGuid, &parameters, nullptr))
    sayConnectError(picked, error);
  else
    awaitOutcome(attempt);
  WlanRegisterKeyRequest(picked.client, nullptr, nullptr);
  WlanRegisterNotification(picked.client, kWlanNotificationSourceNone, 1, nullptr, nullptr, nullptr, nullptr);
}

// --- leaving and forgetting ---------------------------------------------------------------

// The SSID the interface is connected to, as shown; empty when it is not connected.
std::string connectedName(const Picked& picked) {
  DWORD size = 0;
  void* data = nullptr;
  std::string name;
  if (WlanQueryInterface(picked.client, &picked.interfaceGuid, wlan_intf_opcode_current_connection, nullptr, &size,
                         &data, nullptr) == kErrorSuccess)
    name = ssidText(static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data)->wlanAssociationAttributes.dot11Ssid).shown;
  // Freed only after the name has been copied out of the buffer.
  if (data) WlanFreeMemory(data);
  return name;
}

void disconnect(const Picked& picked) {
  // Read before disconnecting, while there is still a connection to query. The name may differ
  // from the picked network, since D acts on the interface.
  const std::string name = connectedName(picked);
  const DWORD error = WlanDisconnect(picked.client, &picked.interfaceGuid, nullptr);
  if (error == kErrorSuccess) speakLine(name.empty() ? said("Interface desconectada") : said("Desconectado da rede ") + name);
  else if (error == kErrorInvalidState) speakLine(said("A interface não está conectada a nenhuma rede"));
  else if (error == kErrorAccessDenied) speakLine(said("Sem permissão para desconectar a interface"));
  else speakLine(said("Não foi possível desconectar a interface: erro ") + std::to_string(error));
}

void forget(const Picked& picked) {
  if (picked.network.strProfileName.empty()) {
    speakLine("A rede " + picked.name + said(" não está salva"));
    return;
  }
  speakLine("Esquecer a rede " + picked.name + "? S para sim");
  const std::uint8_t answer = readAnswerKey();
  // Only S confirms; Enter, Esc or another letter keeps the profile.
  if (answer != 's' && answer != 'S') {
    speakLine("A rede " + picked.name + said(" continua salva"));
    return;
  }
  const DWORD error = WlanDeleteProfile(picked.client, &picked.interfaceGuid, picked.network.strProfileName, nullptr);
  if (error == kErrorSuccess) {
    // Keeps the entry in step with the service: a second E now says the network is not saved, and
    // C uses discovery instead of the deleted profile.
    picked.network.strProfileName.clear();
    speakLine("Rede " + picked.name + " esquecida");
  } else if (error == kErrorAccessDenied) {
    speakLine(said("Sem permissão para esquecer a rede ") + picked.name);
  } else {
    speakLine(said("Não foi possível esquecer a rede ") + picked.name + ": erro " + std::to_string(error));
  }
}

// --- the signal finder --------------------------------------------------------------------

// The strongest access point of the network the interface sees now; nothing when none.
std::optional<unsigned> strengthOf(const Picked& picked) {
  // A failed query and an empty list both give nothing, which the follower treats as the network
  // not being seen.
  WLAN_BSS_LIST* list = nullptr;
  std::optional<unsigned> strongest;
  if (WlanGetNetworkBssList(picked.client, &picked.interfaceGuid, &picked.network.dot11Ssid,
                            dot11_BSS_type_infrastructure, static_cast<BOOL>(picked.network.bSecurityEnabled), nullptr,
                            &list) != kErrorSuccess)
    return strongest;
  // Entries of 20, 65 and 40 give 65. A single entry of 0 gives 0, not nothing, so a very weak
  // network still counts as seen.
  for (const WLAN_BSS_ENTRY& entry : list->wlanBssEntries)
    strongest = std::max(strongest.value_or(0), static_cast<unsigned>(entry.uLinkQuality));
  WlanFreeMemory(list);
  return strongest;
}

// 60 ms of a square wave, 8-bit mono at 11,025 Hz, soft enough to sit under speech.
void beep(unsigned hertz) {
  constexpr std::uint32_t kRate = 11025;
  // 11025 * 60 / 1000 gives 661 samples.
  std::vector<unsigned char> samples(kRate * 60 / 1000);
  // Samples per half wave: 13 at 400 Hz, 3 at 1400 Hz. The minimum of 1 keeps the division by half
  // valid; hertz itself must not be 0, and beepFor gives at least 400.
  const std::uint32_t half = std::max<std::uint32_t>(1, kRate / (2 * hertz));
  // The two levels lie 24 either side of 128, the midpoint of unsigned 8-bit samples; widening
  // that gap makes the beep louder.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / half) % 2 ? 104 : 152;
  playPcm(samples.data(), samples.size(), kRate, 8, 1);
}

void sayStep(const SignalStep& step) {
  if (step.lost) speakLine("Sinal perdido");
  if (step.say) speakLine(std::to_string(*step.say) + "%");
}

void followSignal(const Picked& picked) {
  speakLine("Seguindo o sinal da rede " + picked.name + ". Esc termina");
  SignalFollower follower;
  ScanPacer pacer;
  for (;;) {
    // The scan's result is not waited for; each round reads whatever access points the service
    // lists now.
    if (pacer.due(Clock::now())) WlanScan(picked.client, &picked.interfaceGuid, nullptr, nullptr, nullptr);
    WlanPumpNotifications(picked.client, 0);
    sayStep(follower.reading(strengthOf(picked)));
    const std::optional<unsigned> now = follower.current();
    if (now) beep(beepFor(*now).hertz);
    // The key wait also paces the beeps: 700 ms at 50 %, and 1100 ms while the network is not
    // seen. Without a key the next reading starts.
    if (!answerKeyWithin(static_cast<std::uint16_t>(beepFor(now.value_or(0)).intervalMs))) continue;
    const std::uint8_t key = readAnswerKey();
    if (key == kEscape || key == kEnter) break;
    // Takes the second byte of a special key, which would otherwise count as another key press.
    // Any key but Esc or Enter then repeats the current percentage.
    if (key == 0) readAnswerKey();
    speakLine(now ? "Sinal: " + std::to_string(*now) + "%" : std::string("Sinal perdido"));
  }
  if (const auto best = follower.best()) speakLine("Melhor sinal: " + std::to_string(*best) + "%");
  else speakLine("A rede " + picked.name + said(" não foi vista"));
}

}  // namespace

// Only Enter leaves the loop; after any action the same network waits for another key, with its
// entry as that action left it.
void waitAfterNetwork(WlanHandle client, const GUID& interfaceGuid, WLAN_AVAILABLE_NETWORK& network, bool hint) {
  if (hint) speakText(said("Enter para a próxima rede, C para conectar, H para ajuda"));
  const Picked picked{client, interfaceGuid, network, ssidText(network.dot11Ssid).shown};
  for (;;) {
    std::uint8_t key = readAnswerKey();
    if (key == kEnter) return;
    if (key == 0) {
      // The second byte is consumed here whatever it is, so a special key's code of 67 cannot be
      // taken for the letter C.
      if (readAnswerKey() == kF1) sayKeys();
      continue;
    }
    // Folds lower case to upper: 'c' is 99 - 97 + 65 = 67, which is 'C'. Other keys pass
    // unchanged.
    switch (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
      case 'C': connect(picked); break;
      case 'D': disconnect(picked); break;
      case 'E': forget(picked); break;
      case 'S': followSignal(picked); break;
      case 'H': sayKeys(); break;
      default: break;  // any other key waits on, as the line read did
    }
  }
}

}  // namespace korali
