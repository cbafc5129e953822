// The WAV player on the null and capture sound backends with the headless console: what
// reaches the device (formats, opens and closes, the bytes of every buffer) for files,
// images and the speed options, and the results for unusable files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ConsoleTesting.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioTesting.h"
#include "platform/messages/MessageQueue.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "settings/ConfigStore.h"
#include "settings/ProfileFile.h"
#include "sound/WavPlayer.h"
#include "tests/wavplayer/WaveFixture.h"
#include "tests/support/Environment.h"

namespace korali {
namespace {

using platform::AudioFormat;
using platform::testing::AudioCall;
using platform::testing::audioEvents;

// The fields are samples per second, bits per sample and channels. A second of sound is 11,025
// bytes in kVoice, 32,000 in kWide and 88,200 in kStereo.
const AudioFormat kVoice{11025, 8, 1};
const AudioFormat kWide{16000, 16, 1};
const AudioFormat kStereo{22050, 16, 2};

// The bytes run 20, 21, ... 219 and start again, so neighbours differ and a shifted or dropped
// byte shows in a comparison.
Bytes pattern(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(20 + i % 200);
  return out;
}

// What the player queues for one piece of 8-bit mono sound: the piece, its last byte on
// the centre line unless it fills a whole buffer, padded with silence to 256 bytes.
Bytes voicePiece(Bytes piece) {
  // The last byte is changed before the padding is added: for 100 bytes, byte 99 becomes 128 and
  // 156 more bytes of 128 follow. A piece of 364 bytes only has its last byte changed, and one of
  // 8,192 stays as it is.
  if (!piece.empty() && piece.size() != 8192) piece.back() = 128;
  if (piece.size() < 256) piece.resize(256, 128);
  return piece;
}

// The bytes of each buffer written since the last startAudioRecording, in the order of writing.
std::vector<Bytes> buffers() {
  std::vector<Bytes> out;
  for (const auto& e : audioEvents(AudioCall::Buffer)) out.push_back(e.bytes);
  return out;
}

// The formats of the recorded opens. A sound played on a device that is already open adds none, so
// the length also tells how often the device was opened.
std::vector<AudioFormat> opened() {
  std::vector<AudioFormat> out;
  for (const auto& e : audioEvents(AudioCall::Open)) out.push_back(e.format);
  return out;
}

// Gives each test a fresh folder as drive C:, the null backend and a newly started player. The
// headless console is started once for the whole suite, so TearDown resets it to keep keys and
// screen text from reaching the next test.
class WavPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    korali::testing::setEnvironment("KORALI_CONSOLE", "headless");
    console::consoleStart();
    console::testing::useInProcessKeys();
  }

  void SetUp() override {
    ASSERT_TRUE(folder_.created());
    const std::string root = folder_.path().string();
    // Makes a path such as c:\clips\clip.wav lead into the test's folder.
    korali::testing::setEnvironment("KORALI_DRIVE_C", root);
    korali::testing::setEnvironment("KORALI_WINDOWS_DIR", root);
    korali::testing::setEnvironment(korali::testing::kConfigHome, root);
    ASSERT_TRUE(platform::testing::selectAudioBackend("null"));
    platform::testing::setAudioDeviceNames({});
    // The start comes after the folders, the backend and the device names are set, because it
    // looks up the output device named in the settings. The recording begins last and so holds
    // only what the test itself causes.
    wavPlayerStart();
    platform::testing::startAudioRecording();
  }

  void TearDown() override {
    wavPlayerStop();
    console::testing::resetConsole();
    platform::testing::selectAudioBackend("null");
  }

  // A file under the test's drive C:; returns its host path.
  std::string file(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_.file(name);
    writeFile(path, bytes);
    return path;
  }

  testing::TempFolder folder_{"wav"};
};

TEST_F(WavPlayerTest, PlaysAFileInPiecesThatNeverEndUnder256Bytes) {
  struct Case {
    std::size_t dataLength;
    std::vector<std::size_t> pieces;
  };
  // No piece but a lone one may be shorter than 256 bytes. A full buffer of 8,192 from 8,300 would
  // leave 108, so the first piece gives up 256 bytes: 7,936 and 364. Of 16,500 the first 8,192 go
  // out whole, and the remaining 8,308 are split the same way into 7,936 and 372. 100 bytes have
  // no earlier piece to borrow from and are padded; no data queues no buffer.
  const Case cases[] = {{8300, {7936, 364}}, {8192, {8192}}, {100, {100}},
                        {16500, {8192, 7936, 372}}, {0, {}}};
  for (const Case& c : cases) {
    platform::testing::startAudioRecording();
    const Bytes data = pattern(c.dataLength);
    ASSERT_EQ(playFile(file("clip.wav", waveImage(kVoice, data))), 0) << c.dataLength;
    std::vector<Bytes> expected;
    std::size_t at = 0;
    for (std::size_t n : c.pieces) {
      expected.push_back(voicePiece(Bytes(data.begin() + at, data.begin() + at + n)));
      at += n;
    }
    EXPECT_EQ(buffers(), expected) << c.dataLength;
    EXPECT_FALSE(isPlaying());
  }
}

// Silence in 16-bit sound is 0, not 128. The 100 bytes are 25 frames of four bytes, filled up to
// 64 frames, and the last sample keeps its value, unlike in 8-bit mono sound.
TEST_F(WavPlayerTest, PadsShortBuffersOfOtherFormatsWithTheirSilence) {
  const Bytes data = pattern(100);
  ASSERT_EQ(playPcm(data.data(), data.size(), kStereo.sampleRate, 16, 2), 0);
  Bytes expected = data;
  expected.resize(256, 0);
  EXPECT_EQ(buffers(), std::vector<Bytes>{expected});
}

// The device stays open after a file ends, so the third file, in the format of the second, is
// queued without a Close or an Open. Only the change from kVoice to kWide reopens the device.
TEST_F(WavPlayerTest, AnotherFormatClosesTheDeviceAfterTheQueuedSoundAndReopensIt) {
  ASSERT_EQ(playFile(file("a.wav", waveImage(kVoice, pattern(300)))), 0);
  ASSERT_EQ(playFile(file("b.wav", waveImage(kWide, pattern(400)))), 0);
  ASSERT_EQ(playFile(file("c.wav", waveImage(kWide, pattern(500)))), 0);
  EXPECT_EQ(opened(), (std::vector<AudioFormat>{kVoice, kWide}));
  const auto events = audioEvents();
  std::vector<AudioCall> calls;
  for (const auto& e : events) calls.push_back(e.call);
  EXPECT_EQ(calls, (std::vector<AudioCall>{AudioCall::Open, AudioCall::Buffer, AudioCall::Close,
                                           AudioCall::Open, AudioCall::Buffer, AudioCall::Buffer}));
  // pending is the number of buffers still queued at the call; 0 means the close cut nothing
  // short.
  EXPECT_EQ(audioEvents(AudioCall::Close).at(0).pending, 0u);
}

// 11,025 and a half more is 16,537.5, opened as 16,537; 8,001 gives 12,001.5, opened as 12,001.
// Only the rate given to the device changes, so the bytes queued are those of the file.
TEST_F(WavPlayerTest, FastPlayRaisesTheRateByHalfRoundedDown) {
  setFastPlay(true);
  const Bytes data = pattern(300);
  for (std::uint32_t rate : {11025u, 8001u}) {
    ASSERT_EQ(playFile(file("clip.wav", waveImage({rate, 8, 1}, data))), 0);
  }
  setFastPlay(false);
  EXPECT_EQ(opened(), (std::vector<AudioFormat>{{16537, 8, 1}, {12001, 8, 1}}));
  EXPECT_EQ(buffers().at(0), voicePiece(data)) << "the samples are not touched";
}

// Peaks every 100 samples: at 11,025 Hz the shortening keeps one period of every two.
Bytes periodic16(std::size_t samples) {
  // The peak 0x7000 stands at samples 50, 150, 250 and so on, above a floor of 0x0100. In 8 bits
  // these become 0xF0 and 0x81.
  Bytes out;
  for (std::size_t i = 0; i < samples; ++i) append16(out, i % 100 == 50 ? 0x7000 : 0x0100);
  return out;
}

// The mono file opens an 8-bit device although it holds 16-bit sound, because shortening also
// converts the samples. The stereo file keeps its format and its bytes with the option still on.
TEST_F(WavPlayerTest, CutSpeechShortensMonoSpeechOnly) {
  setCutSpeech(true);
  const Bytes mono = periodic16(6000);
  ASSERT_EQ(playFile(file("mono.wav", waveImage({11025, 16, 1}, mono))), 0);
  const Bytes stereo = periodic16(600);
  ASSERT_EQ(playFile(file("stereo.wav", waveImage(kStereo, stereo))), 0);
  EXPECT_TRUE(cutSpeech());

  EXPECT_EQ(opened(), (std::vector<AudioFormat>{{11025, 8, 1}, kStereo}));
  const std::vector<Bytes> played = buffers();
  ASSERT_EQ(played.size(), 3u) << "12,000 bytes of 16-bit sound in two pieces, then the stereo one";
  // 6,000 samples with about every second period dropped should leave near 3,000; the limits are
  // 2,400 and 3,600, as the exact number depends on where each piece's first peak is found.
  const std::size_t monoLength = played[0].size() + played[1].size();
  EXPECT_GT(monoLength, 6000 * 4 / 10);
  EXPECT_LT(monoLength, 6000 * 6 / 10);
  EXPECT_EQ(played[0][0], 0x81) << "8-bit: the high byte with its sign flipped";
  // The samples before the first peak found, at 250, are kept. Next comes the period that starts
  // at the peak at 350, so position 250 holds a peak again: 0x70 with its sign flipped.
  EXPECT_EQ(played[0][250], 0xF0);
  EXPECT_EQ(played[2], stereo);
}

// The two copies differ in format and content, so the open and the buffer show which was played.
// The one in the rapido folder stays 16-bit and keeps its 3,000 bytes, although the option would
// otherwise shorten and convert mono sound.
TEST_F(WavPlayerTest, CutSpeechPlaysTheFastCopyFromTheRapidoFolderUnshortened) {
  file("clips/clip.wav", waveImage(kVoice, pattern(3000)));
  const Bytes fast = periodic16(1500);
  file("clips/rapido/clip.wav", waveImage({11025, 16, 1}, fast));
  setCutSpeech(true);
  ASSERT_EQ(playFile("c:\\clips\\clip.wav"), 0);
  EXPECT_TRUE(cutSpeech());
  EXPECT_EQ(opened(), (std::vector<AudioFormat>{{11025, 16, 1}}));
  EXPECT_EQ(buffers(), std::vector<Bytes>{fast});
}

// A pause where nobody listens live is silence of its length in the device's format, so the
// device is not reopened; before any sound, in the built-in voice's. A long one is queued in
// pieces none of which is padded, so it keeps its length to the sample.
TEST_F(WavPlayerTest, SilenceIsAPauseOfItsLengthInTheDevicesFormat) {
  // The length is rounded down to whole frames and then turned into bytes. 250 ms at 11,025 is
  // 2,756.25, so 2,756 bytes; 50 ms of kStereo is 1,102.5, so 1,102 frames of four bytes; 250 ms
  // at the raised rate of 16,537 is 4,134 bytes.
  const struct {
    const char* name;
    AudioFormat before;  // the sound played first; rate 0 for none
    bool fast;
    std::uint32_t milliseconds;
    AudioFormat device;
    std::size_t bytes;
    std::uint8_t silent;
  } cases[] = {
      {"no sound yet", {}, false, 250, kVoice, 2756, 128},
      {"after 16-bit sound", kWide, false, 250, kWide, 8000, 0},
      {"stereo, whole frames", kStereo, false, 50, kStereo, 1102 * 4, 0},
      {"played faster", kVoice, true, 250, {16537, 8, 1}, 4134, 128},
      {"longer than a buffer", kWide, false, 1000, kWide, 32000, 0},
  };
  for (const auto& c : cases) {
    // Stopping and starting the player leaves no device open from the row before, so the sound
    // played first, or its absence, alone decides the format.
    wavPlayerStop();
    wavPlayerStart();
    setFastPlay(c.fast);
    if (c.before.sampleRate != 0) {
      const Bytes sound = pattern(400);
      ASSERT_EQ(playPcm(sound.data(), sound.size(), c.before.sampleRate, c.before.bitsPerSample, c.before.channels),
                0);
    }
    // Started after the first sound, so that an Open recorded from here on could only come from
    // the silence.
    platform::testing::startAudioRecording();
    EXPECT_FALSE(playsInRealTime()) << "the null device";
    playSilence(c.milliseconds);
    setFastPlay(false);
    EXPECT_EQ(opened(), c.before.sampleRate != 0 ? std::vector<AudioFormat>{} : std::vector<AudioFormat>{c.device})
        << c.name;
    Bytes queued;
    for (const Bytes& b : buffers()) {
      EXPECT_GE(b.size(), 256u) << c.name << ": no piece is padded";
      queued.insert(queued.end(), b.begin(), b.end());
    }
    // The pieces are joined before comparing, so the test does not fix where they are cut. The
    // longest row, 32,000 bytes, needs at least four buffers of 8,192.
    EXPECT_EQ(queued, Bytes(c.bytes, c.silent)) << c.name;
  }
}

// A waiting key is no error: the result is 0, as for a file that was played.
TEST_F(WavPlayerTest, AKeyWaitingBeforePlayFilePlaysNothing) {
  const std::string path = file("clip.wav", waveImage(kVoice, pattern(3000)));
  console::testing::typeKeys("x");
  EXPECT_EQ(playFile(path), 0);
  EXPECT_TRUE(audioEvents(AudioCall::Buffer).empty());
  EXPECT_TRUE(console::keyPressed()) << "the key is left for the program to read";
  EXPECT_FALSE(isPlaying());
}

// The offsets are those of a 44-byte header: the format chunk's name at 12 and its length at 16,
// the channels at 22, the bits per sample at 34, the data chunk's name at 36 and its length at 40.
TEST_F(WavPlayerTest, UnusableFilesGiveTheirResultWithoutPlaying) {
  const Bytes good = waveImage(kVoice, pattern(500));
  // Works on a copy, so each row differs from the good file in one 32-bit field only.
  auto changed = [&good](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    put32(bytes, at, value);
    return bytes;
  };
  Bytes noFormat = good;
  noFormat[12] = 'x';
  Bytes twelveBits = good;
  twelveBits[34] = 12;
  Bytes noChannels = good;
  noChannels[22] = 0;
  Bytes lyingList = waveImage(kVoice, pattern(10), {chunk("LIST", Bytes(20, 1))});
  // The LIST chunk stands between the format and the data, so its length is at 40. The value would
  // be -256 as a signed 32-bit number, a step backwards in the file.
  put32(lyingList, 40, 0xFFFFFF00u);
  struct Case {
    const char* name;
    Bytes bytes;
    int result;
  };
  // A file whose structure cannot be followed gives -1; one that reads well but describes sound no
  // device takes gives AUDIO_ERR_BADFORMAT. Neither may queue a buffer. The cut at 40 leaves the
  // data chunk's name but not its length.
  const Case cases[] = {
      {"empty", {}, -1},
      {"cut inside the RIFF header", Bytes(good.begin(), good.begin() + 10), -1},
      {"not RIFF", Bytes(40, 'A'), -1},
      {"no format chunk", noFormat, -1},
      {"format chunk too short for its fields", changed(16, 14), -1},
      {"format chunk longer than the file", changed(16, 0x7FFFFFF0), -1},
      {"cut before the data chunk", Bytes(good.begin(), good.begin() + 40), -1},
      {"a chunk before the data longer than the file", lyingList, -1},
      {"bits per sample no device plays", twelveBits, platform::AUDIO_ERR_BADFORMAT},
      {"no channels", noChannels, platform::AUDIO_ERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    platform::testing::startAudioRecording();
    EXPECT_EQ(playFile(file("bad.wav", c.bytes)), c.result) << c.name;
    EXPECT_TRUE(audioEvents(AudioCall::Buffer).empty()) << c.name;
  }
  EXPECT_EQ(playFile(folder_.file("missing.wav")), -1);
}

// The header promises 20,000 bytes and 500 follow. Those are queued like any last piece, ending on
// the centre line, and the shortage shows only in the result.
TEST_F(WavPlayerTest, DataShorterThanItsHeaderSaysPlaysWhatIsThereThenFails) {
  Bytes bytes = waveImage(kVoice, pattern(500));
  put32(bytes, 40, 20000);
  EXPECT_EQ(playFile(file("short.wav", bytes)), -1);
  EXPECT_EQ(buffers(), std::vector<Bytes>{voicePiece(pattern(500))});
}

TEST_F(WavPlayerTest, ChunksLargerThanTheReadBufferAreSkippedWithoutOverflow) {
  const Bytes data = pattern(700);
  Bytes bigFormat = waveImage(kVoice, data);
  // A 9,000-byte format chunk: the 16 bytes of the format, then padding.
  bigFormat.insert(bigFormat.begin() + 36, 9000 - 16, 0);
  // The zeros went in at 36, right after the 16 format bytes, and moved the data chunk to 9,020.
  // The chunk's length and the RIFF length at 4 must both grow with them, or the file would be
  // refused for another reason than the one tested.
  put32(bigFormat, 16, 9000);
  put32(bigFormat, 4, static_cast<std::uint32_t>(bigFormat.size() - 8));
  const Bytes bigList = waveImage(kVoice, data, {chunk("LIST", Bytes(20000, 7))});
  for (const Bytes& bytes : {bigFormat, bigList}) {
    platform::testing::startAudioRecording();
    EXPECT_EQ(playFile(file("big.wav", bytes)), 0);
    EXPECT_EQ(buffers(), std::vector<Bytes>{voicePiece(data)});
  }
}

// The header is compared with the image built by the fixture, so writer and player are not checked
// only against each other. playImage gets no length and has to take it from the header.
TEST_F(WavPlayerTest, BuildWaveHeaderWritesTheImageThatPlayImagePlays) {
  const Bytes data = pattern(10);
  Bytes image(44 + data.size());
  buildWaveHeader(image.data(), static_cast<std::uint32_t>(data.size()), 11025, 8, 1);
  std::copy(data.begin(), data.end(), image.begin() + 44);
  EXPECT_EQ(image, waveImage(kVoice, data));

  playImage(image.data());
  Bytes notRiff = image;
  notRiff[0] = 'X';
  // An image that does not begin with RIFF is passed over: only one buffer is expected for the two
  // calls.
  playImage(notRiff.data());
  while (isPlaying()) platform::waitMessage();
  EXPECT_EQ(buffers(), std::vector<Bytes>{voicePiece(data)});
}

// The result is whether the name was found, then its index; the flag is needed because 0 is a
// valid index. Case is ignored for accented letters too, but the whole name must match: a
// beginning such as "Alto" or an empty name finds nothing.
TEST_F(WavPlayerTest, OutputDevicesAreFoundByTrimmedNameInAnyCase) {
  platform::testing::setAudioDeviceNames({"  Alto-falante  ", platform::cp1252("Fones de ouvido é")});
  EXPECT_EQ(listOutputDevices(), (std::vector<std::string>{"Alto-falante", platform::cp1252("Fones de ouvido é")}));
  EXPECT_EQ(findOutputDevice(platform::cp1252("FONES DE OUVIDO É")), std::make_pair(true, 1));
  EXPECT_EQ(findOutputDevice("alto-FALANTE"), std::make_pair(true, 0));
  EXPECT_FALSE(findOutputDevice("Alto").first);
  EXPECT_FALSE(findOutputDevice("").first);
}

TEST_F(WavPlayerTest, StartUpTakesTheDeviceNamedInTheSettings) {
  platform::testing::setAudioDeviceNames({"Alto-falante", "Fones"});
  std::filesystem::create_directories(platform::hostPath(configFolder()));
  ASSERT_TRUE(writePrivateProfileString("TRADUTOR", "SAIDADEAUDIO", "fones", configFilePath()));
  // SetUp has already started the player, before these names and settings were there; only a new
  // start reads them.
  wavPlayerStart();
  EXPECT_EQ(outputDevice(), 1);
  ASSERT_EQ(playFile(file("clip.wav", waveImage(kVoice, pattern(300)))), 0);
  EXPECT_EQ(audioEvents(AudioCall::Open).at(0).deviceId, 1);

  // A name that is not among the devices gives AUDIO_MAPPER, and the device chosen by the earlier
  // start is not kept.
  ASSERT_TRUE(writePrivateProfileString("TRADUTOR", "SAIDADEAUDIO", "Nenhum", configFilePath()));
  wavPlayerStart();
  EXPECT_EQ(outputDevice(), platform::AUDIO_MAPPER);
}

// A done notice carries the device in its first value and the buffer's tag in the second. A notice
// with tag 0 is dropped, while one for an unknown device brings up the error message.
TEST_F(WavPlayerTest, AStrayNoticeShowsTheErrorWaitsForEnterAndLeavesTheCountAlone) {
  const std::string path = file("clip.wav", waveImage(kVoice, pattern(300)));
  ASSERT_EQ(playFile(path), 0);  // the device is open and the handler installed
  // Typed ahead because the error waits for Enter inside pumpMessages, where the test could no
  // longer supply it.
  console::testing::typeKeys("\n");
  console::testing::post(platform::kMmWomDone, 0, 0);  // no buffer: ignored
  console::testing::post(platform::kMmWomDone, 987654, 3);  // no such device
  console::pumpMessages();
  EXPECT_NE(console::testing::screenText().find("Specified device handle is invalid."), std::string::npos)
      << console::testing::screenText();
  EXPECT_EQ(console::testing::queuedKeys(), "") << "Enter was read";
  EXPECT_FALSE(isPlaying());
  // Playing once more shows that the stray notices did not upset the count of queued buffers: the
  // file still gives one buffer and playFile returns.
  platform::testing::startAudioRecording();
  ASSERT_EQ(playFile(path), 0);
  EXPECT_EQ(buffers().size(), 1u);
}

// The system's own sound output (kSystemSound): sound is still queued when the next call comes.

class WavPlayerOnTheSystemSound : public WavPlayerTest {
 protected:
  // The base class has selected the null backend and started the player, but no device is open
  // until the first sound, so the backend can still be changed here. The driver is named before
  // the backend is selected, and the recording starts anew on it.
  void SetUp() override {
    WavPlayerTest::SetUp();
    korali::testing::setEnvironment("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(platform::testing::selectAudioBackend(platform::testing::kSystemSound));
    platform::testing::startAudioRecording();
  }
  static void waitForSilence() {
    while (isPlaying()) platform::waitMessage();
  }
};

// playImage returns while its sound is still queued, so the second call meets a busy device in
// another format. It must let the 3,000 samples finish before closing: one Close with nothing
// pending and no Reset. The second device stays open.
TEST_F(WavPlayerOnTheSystemSound, AFormatChangeWaitsUntilTheQueuedSoundHasPlayed) {
  const Bytes first = waveImage(kVoice, pattern(3000));  // about a quarter of a second
  const Bytes second = waveImage(kWide, pattern(500));
  playImage(first.data());
  EXPECT_TRUE(isPlaying());
  playImage(second.data());
  waitForSilence();
  const auto closes = audioEvents(AudioCall::Close);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].pending, 0u) << "closed while the first sound still played";
  EXPECT_TRUE(audioEvents(AudioCall::Reset).empty());
  ASSERT_EQ(audioEvents(AudioCall::Open).size(), 2u);
  EXPECT_EQ(audioEvents(AudioCall::Open)[1].backend, platform::testing::kSystemSound);
}

// Asked before any device is open and again after, because a device that fails to open falls back
// to the null backend, which does not play in real time.
TEST_F(WavPlayerOnTheSystemSound, SoundIsHeardAsItPlays) {
  EXPECT_TRUE(playsInRealTime());
  const Bytes sound = pattern(400);
  ASSERT_EQ(playPcm(sound.data(), sound.size(), kVoice.sampleRate, 8, 1), 0);
  EXPECT_TRUE(playsInRealTime()) << "the device opened";
}

// 20,000 bytes make pieces of 8,192, 8,192 and 3,616, about 0.45 seconds of sound. playFile waits
// for them itself, unlike playImage.
TEST_F(WavPlayerOnTheSystemSound, PlayFileReturnsWhenEveryBufferIsReportedDone) {
  const Bytes data = pattern(20000);  // three buffers at 44,100 samples per second
  ASSERT_EQ(playFile(file("clip.wav", waveImage({44100, 8, 1}, data))), 0);
  EXPECT_FALSE(isPlaying());
  ASSERT_EQ(audioEvents(AudioCall::Open).size(), 1u);
  EXPECT_EQ(audioEvents(AudioCall::Open)[0].backend, platform::testing::kSystemSound) << "the system's device opened";
  EXPECT_EQ(buffers().size(), 3u);
  EXPECT_TRUE(audioEvents(AudioCall::Reset).empty()) << "nothing was cut short";
}

// Five seconds are 55,125 bytes: six full buffers and one of 5,973. The dummy driver keeps real
// time, so buffers must still be pending when the key arrives, and the single Reset shows that
// they were cut off and not played out.
TEST_F(WavPlayerOnTheSystemSound, AKeyStopsTheSoundAtOnce) {
  const Bytes long_ = waveImage(kVoice, pattern(11025 * 5));
  playImage(long_.data());  // seven buffers queued; playImage does not wait
  console::testing::typeKeys("x");
  EXPECT_FALSE(isPlaying());
  const auto resets = audioEvents(AudioCall::Reset);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_GT(resets[0].pending, 0u);
}

}  // namespace
}  // namespace korali
