// The sound output's front and its test backends: argument checks, done notices, the
// capture files and the WAV image parser.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioTesting.h"
#include "tests/wavplayer/WaveFixture.h"

using korali::Bytes;
using korali::chunk;
using korali::put32;
using korali::readFile;
using korali::waveImage;

namespace korali::platform {
namespace {

using testing::AudioCall;
using testing::audioEvents;

// An arbitrary non-zero window handle; the done notices have to carry it back unchanged.
constexpr WindowHandle kWindow = 77;
// One byte a frame at 11025 Hz, so in these tests a count of bytes is also a count of samples, and
// 128 is silence.
const AudioFormat kVoice{11025, 8, 1};

// Empties the queue and returns what it held, in order. Each message has to be removed as it is
// read, or the loop would not end; a second call therefore sees just what came in between.
std::vector<Message> takeMessages() {
  std::vector<Message> out;
  Message m;
  while (peekMessage(m, 0, true)) out.push_back(m);
  return out;
}

// Puts the shared state of the sound output back before each test: the null backend, no listed
// devices, no waiting messages and a new recording. The tests count events and messages from zero,
// so anything left by an earlier test would break them.
class AudioFront : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::selectAudioBackend("null"));
    testing::setAudioDeviceNames({});
    clearMessages();
    testing::startAudioRecording();
  }
};

// One case for each limit: 12 and 24 bits, no channel and nine channels, a rate of zero and one of
// 400000.
TEST_F(AudioFront, RefusesFormatsNoBackendPlays) {
  const AudioFormat bad[] = {{11025, 12, 1}, {11025, 24, 2}, {11025, 8, 0}, {11025, 16, 9},
                             {0, 8, 1},      {400000, 16, 1}};
  for (const AudioFormat& format : bad) {
    // Starts at 99 so that the zero expected below proves the failed open wrote the handle.
    AudioDevice device = 99;
    EXPECT_EQ(openAudioDevice(AUDIO_MAPPER, format, kWindow, device), AUDIO_ERR_BADFORMAT)
        << format.sampleRate << "/" << format.bitsPerSample << "/" << format.channels;
    EXPECT_EQ(device, 0u);
  }
  // The refusal comes before the backend is asked: no open was recorded.
  EXPECT_TRUE(audioEvents(AudioCall::Open).empty());
}

// Two names make the ids 0 and 1 valid. Id 2 is the first one past the list and -2 lies below it;
// a name asked for past the list is empty, not an error.
TEST_F(AudioFront, DeviceIdsMustBeListed) {
  testing::setAudioDeviceNames({"First", "Second"});
  EXPECT_EQ(audioDeviceCount(), 2);
  EXPECT_EQ(audioDeviceName(1), "Second");
  EXPECT_EQ(audioDeviceName(2), "");
  AudioDevice device = 0;
  EXPECT_EQ(openAudioDevice(1, kVoice, kWindow, device), AUDIO_OK);
  EXPECT_EQ(audioEvents(AudioCall::Open).at(0).deviceId, 1);
  for (int id : {2, -2}) {
    EXPECT_EQ(openAudioDevice(id, kVoice, kWindow, device), AUDIO_ERR_BADDEVICEID) << id;
  }
}

// The two writes share one array but pass lengths 3 and 2, so the second recorded buffer must be
// {1, 2}. The notices are taken right after the writes without waiting, which holds because the
// null backend plays nothing in real time.
TEST_F(AudioFront, EveryBufferIsReportedDoneToTheCallbackWindow) {
  AudioDevice device = 0;
  ASSERT_EQ(openAudioDevice(AUDIO_MAPPER, kVoice, kWindow, device), AUDIO_OK);
  const std::uint8_t bytes[3] = {1, 2, 3};
  ASSERT_EQ(writeAudioBuffer(device, bytes, 3, 5), AUDIO_OK);
  ASSERT_EQ(writeAudioBuffer(device, bytes, 2, 6), AUDIO_OK);
  const std::vector<Message> done = takeMessages();
  ASSERT_EQ(done.size(), 2u);
  for (std::size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i].window, kWindow);
    EXPECT_EQ(done[i].message, kMmWomDone);
    EXPECT_EQ(done[i].wParam, device);
    // The last argument of a write comes back as lParam: 5 for the first buffer and 6 for the
    // second.
    EXPECT_EQ(done[i].lParam, static_cast<std::intptr_t>(5 + i));
  }
  EXPECT_EQ(unprepareAudioBuffer(device, 5), AUDIO_OK);
  const auto buffers = audioEvents(AudioCall::Buffer);
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(buffers[1].bytes, (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(AudioFront, ClosedAndUnknownHandlesAreInvalid) {
  AudioDevice device = 0;
  ASSERT_EQ(openAudioDevice(AUDIO_MAPPER, kVoice, kWindow, device), AUDIO_OK);
  const std::uint8_t byte = 0;
  // Tested while the handle is still open, so the missing data is the reason for the error and not
  // the handle.
  EXPECT_EQ(writeAudioBuffer(device, nullptr, 1, 1), AUDIO_ERR_INVALPARAM);
  closeAudioDevice(device);
  // The second open comes after the close, when a freed handle could be given out again. If it
  // were, a late write for the old device would reach the new one.
  AudioDevice again = 0;
  ASSERT_EQ(openAudioDevice(AUDIO_MAPPER, kVoice, kWindow, again), AUDIO_OK);
  EXPECT_NE(again, device) << "a handle is never given out twice";
  // A closed handle, the zero that a failed open leaves, and a number that was not given out here.
  for (AudioDevice stale : {device, AudioDevice{0}, AudioDevice{12345}}) {
    EXPECT_EQ(writeAudioBuffer(stale, &byte, 1, 1), AUDIO_ERR_INVALHANDLE);
    EXPECT_EQ(unprepareAudioBuffer(stale, 1), AUDIO_ERR_INVALHANDLE);
  }
}

TEST_F(AudioFront, RecordsTheLoopingSoundAndTheBell) {
  const std::vector<std::uint8_t> image = waveImage(kVoice, {96, 160, 160, 96});
  playLoopingSound(image.data(), image.size());
  stopLoopingSound();
  playBell();
  const auto events = audioEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].call, AudioCall::LoopStart);
  // The recorded bytes are the whole image, header included, while the format beside them is read
  // out of that header.
  EXPECT_EQ(events[0].bytes, image);
  EXPECT_EQ(events[0].format.sampleRate, 11025u);
  EXPECT_EQ(events[1].call, AudioCall::LoopStop);
  EXPECT_EQ(events[2].call, AudioCall::Bell);
}

// --- the WAV image parser ---

struct ImageCase {
  const char* name;
  std::vector<std::uint8_t> image;
  bool parses;
  std::size_t samples;  // bytes found when it parses
};

// The length at offset 4 counts what follows the first 8 bytes, so the image ends at length + 8.
// With 40 it ends at 48, which leaves 4 samples after the 44-byte header; with 30 it ends at 38,
// inside the data chunk's own header.
std::vector<std::uint8_t> withRiffLength(std::vector<std::uint8_t> image, std::uint32_t length) {
  put32(image, 4, length);
  return image;
}

// The cases patch fixed offsets of the plain image: the format tag at 12, its length at 16, its
// body at 20, the data tag at 36, its length at 40 and the samples at 44.
TEST(WaveImageParser, FindsTheDataOrRefuses) {
  const std::vector<std::uint8_t> plain = waveImage(kVoice, std::vector<std::uint8_t>(10, 1));
  std::vector<std::uint8_t> lower = plain;
  for (int at : {0, 12, 36}) {
    for (int i = 0; i < 4; ++i) lower[at + i] = static_cast<std::uint8_t>(std::tolower(lower[at + i]));
  }
  const std::vector<std::uint8_t> listFirst =
      waveImage(kVoice, std::vector<std::uint8_t>(6, 1), {chunk("LIST", {1, 2, 3, 4})});
  std::vector<std::uint8_t> lyingData = plain;
  // Claims a million bytes where 10 follow; the parser is expected to cut the length to what the
  // image holds.
  put32(lyingData, 40, 1000000);
  std::vector<std::uint8_t> lyingSkip = listFirst;
  // In this image offset 40 is the length of the LIST chunk. The value is chosen to wrap a 32-bit
  // sum: 44 + 0xFFFFFFF0 would give 28, back inside the image, and not a place past its end.
  put32(lyingSkip, 40, 0xFFFFFFF0u);
  std::vector<std::uint8_t> shortFormat = plain;
  // A body of 14 bytes ends just before the bits per sample, which the parser needs.
  put32(shortFormat, 16, 14);
  std::vector<std::uint8_t> hugeFormat = plain;
  put32(hugeFormat, 16, 0xFFFFFFFFu);
  std::vector<std::uint8_t> notRiff = plain;
  notRiff[0] = 'X';

  const ImageCase cases[] = {
      {"plain", plain, true, 10},
      {"tags in lower case", lower, true, 10},
      {"a chunk before the data", listFirst, true, 6},
      {"data longer than the image", lyingData, true, 10},
      {"RIFF length ends inside the data", withRiffLength(plain, 40), true, 4},
      {"RIFF length ends before the data", withRiffLength(plain, 30), false, 0},
      {"skipped chunk longer than the image", lyingSkip, false, 0},
      {"format body too short", shortFormat, false, 0},
      {"format body past the end", hugeFormat, false, 0},
      {"not RIFF", notRiff, false, 0},
      {"header cut short", std::vector<std::uint8_t>(plain.begin(), plain.begin() + 19), false, 0},
  };
  for (const ImageCase& c : cases) {
    WaveImage out;
    ASSERT_EQ(parseWaveImage(c.image.data(), c.image.size(), out), c.parses) << c.name;
    // What a refused image leaves in the result is not checked.
    if (!c.parses) continue;
    EXPECT_EQ(out.length, c.samples) << c.name;
    // The samples are all 1, so this shows that the result starts at the data and not at a chunk
    // header.
    EXPECT_EQ(out.samples[0], 1) << c.name;
    EXPECT_EQ(out.format.bitsPerSample, 8) << c.name;
  }
}

// --- the capture backend ---

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.created());
    ASSERT_TRUE(testing::selectAudioBackend("wav:" + path("out.wav")));
    // The capture's clock stands still but where a test moves it: how far apart two buffers
    // come on a loaded machine is then no part of what is captured.
    testing::setCaptureClock([this] { return clock_; });
    clearMessages();
    testing::startAudioRecording();
  }
  // The clock's function holds a pointer to this fixture, so it must be taken away before the
  // fixture is destroyed. The backend leaves the capture file here too, while folder_ still
  // exists.
  void TearDown() override {
    testing::setCaptureClock({});
    testing::selectAudioBackend("null");
  }
  std::string path(const char* name) const { return folder_.file(name); }
  // The capture reads clock_ through the function set in SetUp, so the next write sees the new
  // time.
  void advanceTheClock(std::chrono::milliseconds by) { clock_ += by; }

  AudioDevice open(const AudioFormat& format) {
    AudioDevice device = 0;
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(openAudioDevice(AUDIO_MAPPER, format, kWindow, device), AUDIO_OK);
    return device;
  }

  korali::testing::TempFolder folder_{"capture"};
  // Where the clock starts does not matter; the pauses come from differences.
  std::chrono::steady_clock::time_point clock_{};
};

// The header is exact once the device closes or is reset; while sound keeps coming, a buffer
// a second after the last update brings it up to date, so a file read meanwhile is whole.
TEST_F(Capture, WritesExactlyTheQueuedBytesWithTheirSizesInTheHeader) {
  AudioDevice device = open(kVoice);
  const std::vector<std::uint8_t> a = {10, 20, 30}, b = {40, 50};
  writeAudioBuffer(device, a.data(), a.size(), 1);
  writeAudioBuffer(device, b.data(), b.size(), 2);
  resetAudioDevice(device);
  EXPECT_EQ(readFile(path("out.wav")), waveImage(kVoice, {10, 20, 30, 40, 50}, {}, 1)) << "after a reset";
  // The device goes on after a reset, and this buffer lands behind the earlier ones in the same
  // file.
  writeAudioBuffer(device, a.data(), a.size(), 3);
  closeAudioDevice(device);
  EXPECT_EQ(readFile(path("out.wav")), waveImage(kVoice, {10, 20, 30, 40, 50, 10, 20, 30}, {}, 1)) << "closed";
  // One notice for each of the three writes, the reset and the close notwithstanding.
  EXPECT_EQ(takeMessages().size(), 3u);

  device = open(kVoice);
  // Just over the second after which a write brings the header up to date. It adds 1050 * 11025 /
  // 1000 = 11576 bytes of silence, rounded down.
  advanceTheClock(std::chrono::milliseconds(1050));
  writeAudioBuffer(device, b.data(), b.size(), 1);
  Bytes played = {10, 20, 30, 40, 50, 10, 20, 30};
  played.insert(played.end(), 1050 * kVoice.sampleRate / 1000, 128);  // the time nothing was queued
  played.insert(played.end(), {40, 50});
  EXPECT_EQ(readFile(path("out.wav")), waveImage(kVoice, played, {}, 1)) << "while the device is open";
  closeAudioDevice(device);
}

// The bytes are gathered into large writes: buffers of an odd length straddle each piece, and
// a reset between two of them writes what is gathered; nothing is lost, doubled or reordered.
TEST_F(Capture, BuffersAcrossManyWritesArriveWholeAndInOrder) {
  const AudioDevice device = open(kVoice);
  // 8191 is odd and one short of a power of two, so the buffer ends drift against any even-sized
  // piece.
  std::vector<std::vector<std::uint8_t>> buffers(70, std::vector<std::uint8_t>(8191));
  Bytes expected;
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    // Each buffer starts 7 higher than the one before, modulo 256, so the 70 starts all differ and
    // a swapped or repeated buffer shows.
    for (std::size_t j = 0; j < buffers[i].size(); ++j) buffers[i][j] = static_cast<std::uint8_t>(i * 7 + j);
    writeAudioBuffer(device, buffers[i].data(), buffers[i].size(), 1);
    expected.insert(expected.end(), buffers[i].begin(), buffers[i].end());
    if (i == 20) {
      resetAudioDevice(device);
      // Only its size here: a read of the whole file between two buffers could stand for a pause.
      EXPECT_EQ(std::filesystem::file_size(path("out.wav")), 44 + expected.size()) << "after a reset";
    }
  }
  closeAudioDevice(device);
  EXPECT_EQ(readFile(path("out.wav")), waveImage(kVoice, expected, {}, 1));
}

// A real device plays silence while nothing is queued: the wall clock's time, in either format.
TEST_F(Capture, TimeWithNothingQueuedIsCapturedAsSilence) {
  const struct {
    AudioFormat format;
    const char* file;
    std::uint8_t silent;
  } cases[] = {{kVoice, "out.wav", 128}, {AudioFormat{16000, 16, 2}, "out-2.wav", 0}};
  // Back to the real clock: this test sleeps and measures, unlike its neighbours.
  testing::setCaptureClock({});
  for (const auto& c : cases) {
    const AudioDevice device = open(c.format);
    const std::vector<std::uint8_t> a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
    // Taken before the first write, and the end after the second, so the span encloses the pause
    // and can serve as its upper bound.
    const auto before = std::chrono::steady_clock::now();
    writeAudioBuffer(device, a.data(), a.size(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writeAudioBuffer(device, b.data(), b.size(), 2);
    const std::chrono::duration<double> between = std::chrono::steady_clock::now() - before;
    closeAudioDevice(device);

    const auto file = readFile(path(c.file));
    // The minimum keeps the iterator inside the file when it is shorter than a header.
    const std::string bytes(file.begin() + std::min<std::size_t>(44, file.size()), file.end());
    const std::size_t frame = c.format.channels * c.format.bitsPerSample / 8u;
    const std::size_t pause = bytes.size() - a.size() - b.size();
    EXPECT_EQ(bytes.substr(0, 4), "\x01\x02\x03\x04") << c.file;
    EXPECT_EQ(bytes.substr(4, pause), std::string(pause, static_cast<char>(c.silent))) << c.file;
    EXPECT_EQ(bytes.substr(4 + pause), "\x05\x06\x07\x08") << c.file;
    // Silence must be whole frames, 1 byte for the first format and 4 for the second, or the
    // samples after it would shift between bytes and channels.
    EXPECT_EQ(pause % frame, 0u) << c.file;
    // At least the 200 ms slept, at most the time the two writes took.
    const double seconds = static_cast<double>(pause / frame) / c.format.sampleRate;
    EXPECT_GE(seconds, 0.195) << c.file;
    EXPECT_LE(seconds, between.count()) << c.file;
  }
}

// The pause is the time between the buffers, from the shortest one a listener hears as a pause
// to the longest one a file keeps.
TEST_F(Capture, APauseLastsAsLongAsNothingWasQueuedUpToFiveSeconds) {
  // The bytes are rounded down: 30 ms is 330.75 and gives 330. A gap of 29 ms is dropped entirely,
  // and 60 seconds give no more than 5 seconds do.
  const struct {
    int gapMs;
    std::size_t silentBytes;  // at 11025 Hz
  } cases[] = {{0, 0}, {29, 0}, {30, 330}, {200, 2205}, {5000, 55125}, {60000, 55125}};
  const AudioDevice device = open(kVoice);
  Bytes expected;
  for (const auto& c : cases) {
    // The clock does not move between one case's second buffer and the next case's first, so those
    // two join without silence and one file can hold all the cases.
    writeAudioBuffer(device, "\x01", 1, 1);
    advanceTheClock(std::chrono::milliseconds(c.gapMs));
    writeAudioBuffer(device, "\x02", 1, 2);
    expected.push_back(1);
    expected.insert(expected.end(), c.silentBytes, 128);
    expected.push_back(2);
  }
  closeAudioDevice(device);
  EXPECT_EQ(readFile(path("out.wav")), waveImage(kVoice, expected, {}, 1));
}

TEST_F(Capture, AnotherFormatStartsTheNextFileAndTheSameFormatAppends) {
  const AudioFormat wide{16000, 16, 2};
  AudioDevice device = open(kVoice);
  writeAudioBuffer(device, "\x01", 1, 1);
  closeAudioDevice(device);
  device = open(kVoice);
  writeAudioBuffer(device, "\x02", 1, 1);
  closeAudioDevice(device);
  device = open(wide);
  writeAudioBuffer(device, "\x03\x00\x04\x00", 4, 1);
  closeAudioDevice(device);
  // The first format again, but the latest file is now the wide one. The sound goes to a third
  // file, and out.wav is not taken up again.
  device = open(kVoice);
  writeAudioBuffer(device, "\x05", 1, 1);
  closeAudioDevice(device);

  EXPECT_EQ(readFile(path("out.wav")), waveImage(kVoice, {1, 2}, {}, 1));
  EXPECT_EQ(readFile(path("out-2.wav")), waveImage(wide, {3, 0, 4, 0}, {}, 4));
  EXPECT_EQ(readFile(path("out-3.wav")), waveImage(kVoice, {5}, {}, 1));
  // Opens are counted by device and not by file: four of them, for three files.
  EXPECT_EQ(audioEvents(AudioCall::Open).size(), 4u);
  EXPECT_EQ(audioEvents(AudioCall::Close).size(), 4u);
}

TEST_F(Capture, AFileThatCannotBeCreatedFailsTheOpen) {
  // Choosing the backend succeeds although the folder does not exist; the failure shows when a
  // device is opened, which is when the file is created.
  ASSERT_TRUE(testing::selectAudioBackend("wav:" + path("missing/out.wav")));
  AudioDevice device = 0;
  EXPECT_EQ(openAudioDevice(AUDIO_MAPPER, kVoice, kWindow, device), AUDIO_ERR_NODRIVER);
  EXPECT_EQ(device, 0u);
}

TEST(AudioBackendChoice, KnowsOnlyItsThreeNames) {
  // A name cut short, a capture without a path, a name in capitals and an empty one are each
  // refused.
  for (const char* choice : {"nul", "wav:", "SDL", ""}) {
    EXPECT_FALSE(testing::selectAudioBackend(choice)) << choice;
  }
  ASSERT_TRUE(testing::selectAudioBackend("null"));
  EXPECT_EQ(testing::audioBackendName(), "null");
}

}  // namespace
}  // namespace korali::platform
