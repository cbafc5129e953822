/*
 * Speaks by playing recorded WAV clips found by name in the folders that setClipFolders stores, so
 * that call has to come first. Single characters and named clips are played straight from their
 * files. A number takes a longer path: numberToWords spells it in Portuguese, speakNumberWords
 * splits the words and maps each to a clip name, and the samples are joined in one memory image so
 * that the words follow each other without a gap.
 */
#include "speech/RecordedVoice.h"

#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "console/Console.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "sound/Speaking.h"
#include "sound/WavPlayer.h"

namespace korali {
namespace {

constexpr std::size_t kHeader = 44;
constexpr std::size_t kWordRoom = 30000;  // about 2.7 seconds of joined number words

struct Folders {
  std::string letters;
  std::string named;
  std::string own;
};

Folders folders;

constexpr std::array<const char*, 10> kUnits = {"zero",  "um",   "dois", "tres", "quatro",
                                                "cinco", "seis", "sete", "oito", "nove"};
constexpr std::array<const char*, 10> kTeens = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                                "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr std::array<const char*, 10> kTens = {"",          "",         "vinte",   "trinta",  "quarenta",
                                               "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr std::array<const char*, 10> kHundreds = {
    "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// Scale words of the four upper groups, code page 1252 (octal 343 is "ã", 365 is "õ").
struct Scale {
  const char* singular;
  const char* plural;
};
constexpr std::array<Scale, 4> kScales = {Scale{"trilh\343o ", "trilh\365es "},
                                          Scale{"bilh\343o ", "bilh\365es "},
                                          Scale{"milh\343o ", "milh\365es "}, Scale{"mil ", "mil "}};

// Words for one group of three digits, empty for 000 so that the caller can drop the group. A bare
// 100 is "cem", but 115 gives "cento e quinze": the hundreds word, then t == 1 picks from kTeens
// by the units digit.
std::string groupWords(int h, int t, int u) {
  if (h == 0 && t == 0 && u == 0) return "";
  if (h == 1 && t == 0 && u == 0) return "cem";
  std::string words;
  if (h != 0) {
    words += kHundreds[h];
    if (t == 0 && u == 0) return words;
    words += " e ";
  }
  if (t == 1) return words + kTeens[u];
  if (t != 0) {
    words += kTens[t];
    if (u == 0) return words;
    words += " e ";
  }
  if (u != 0) words += kUnits[u];
  return words;
}

// "_" and the word, cut to 8 characters, after the adjustments that keep clip names apart.
std::string clipName(std::string word, bool lastFeminine) {
  const char aTilde = static_cast<char>(0xE3), oTilde = static_cast<char>(0xF5);
  for (char& c : word) {
    if (c == aTilde) c = 'a';
    if (c == oTilde) c = 'o';
  }
  // Cut to 8 characters, "_dezesseis" and "_dezessete" would both become "_dezesse"; this spelling
  // gives 17 a name of its own.
  if (word == "dezessete") word = "dezeset";
  std::string name = ("_" + word).substr(0, 8);
  if (lastFeminine && name == "_um") return "_uma";
  if (lastFeminine && name == "_dois") return "_duas";
  return name;
}

class WordImage {
 public:
  void append(std::string_view sound) {
    // Sound that no longer fits is preceded by playing what has gathered. The copy below relies on
    // a single sound never being longer than kWordRoom, which appendWordClip ensures.
    if (length_ + sound.size() > kWordRoom) play();
    std::memcpy(image_.data() + kHeader + length_, sound.data(), sound.size());
    length_ += sound.size();
  }
  void play() {
    if (length_ == 0) return;
    buildWaveHeader(image_.data(), static_cast<std::uint32_t>(length_), 11025, 8, 1);
    playWaveImage(image_.data());
    waitWhileSpeaking();
    length_ = 0;
  }

 private:
  std::vector<unsigned char> image_ = std::vector<unsigned char>(kHeader + kWordRoom);
  std::size_t length_ = 0;
};

// The clip's sound behind its 44-byte header, taken from the kept file; a longer clip than the
// image holds is cut.
void appendWordClip(WordImage& image, const std::string& name) {
  // The clip's own header is skipped unread, so its samples must already be in the 11,025 Hz,
  // 8-bit mono format that play() declares. A missing or header-only file adds nothing and the
  // word is left out.
  const std::shared_ptr<const std::string> file = platform::readKeptFile(folders.letters + name + ".wav");
  if (file && file->size() > kHeader) image.append(std::string_view(*file).substr(kHeader, kWordRoom));
}

}  // namespace

void setClipFolders(const std::string& letters, const std::string& named, const std::string& own) {
  folders = Folders{letters, named, own};
}

void speakCharacter(unsigned char c) {
  waitPendingSpeech();
  if ((c >= 1 && c <= 11) || (c >= 13 && c <= 31)) return;
  const std::string clip = folders.letters + "_" + std::to_string(c) + ".wav";
  // The fallback is only for a clip that does not exist; one that is there but unusable, or a
  // device error, leaves the character unsaid.
  if (playFile(clip) == -1 && !platform::fileExists(clip)) playFile(folders.letters + "_unknown.wav");
}

void playNamedClip(const std::string& name) {
  waitPendingSpeech();
  const std::string& folder = !name.empty() && name[0] == '_' ? folders.named : folders.own;
  playFile(folder + name + ".wav");
}

void spellText(const std::string& text) {
  for (char c : text) {
    if (console::keyPressed()) return;
    if (c == '\t')
      playNamedClip("_FON9");
    else
      speakCharacter(static_cast<unsigned char>(c));
  }
}

std::string numberToWords(std::int32_t n) {
  if (n <= 0) return "zero";
  // Pads to exactly 15 digits, five groups of three: for 1234, 14 zeros and 4 digits make 18, and
  // dropping the first 3 leaves 000000000001234.
  const std::string digits = ("00000000000000" + std::to_string(n)).substr(std::to_string(n).size() - 1);
  std::array<std::string, 5> groups;
  int last = -1;
  for (int g = 0; g < 5; ++g) {
    const int h = digits[g * 3] - '0', t = digits[g * 3 + 1] - '0', u = digits[g * 3 + 2] - '0';
    groups[g] = groupWords(h, t, u);
    if (g < 4 && !groups[g].empty()) {
      const Scale& scale = kScales[g];
      groups[g] += std::string(" ") + (h == 0 && t == 0 && u == 1 ? scale.singular : scale.plural);
    }
    if (!groups[g].empty()) last = g;
  }
  std::string words;
  for (int g = 0; g < 5; ++g) {
    // "e" goes before the last group that is not empty: 2,000,015 gives "dois milhões e quinze".
    if (g == last && !words.empty()) words += "e ";
    words += groups[g];
  }
  // 1000 is said "mil", not "um mil"; the second test keeps the "um" of "um milhão", which begins
  // with the same letters.
  if (words.starts_with("um mil") && !words.starts_with("um milh")) words.erase(0, 3);
  return words;
}

void speakNumberWords(const std::string& words, bool feminine) {
  std::istringstream stream(words + " *");
  std::vector<std::string> list;
  for (std::string word; stream >> word;) list.push_back(word);
  WordImage image;
  // The "*" at the end only marks where the words stop; it is never a clip.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    // The list also holds the "*", so i + 2 == list.size() is the last real word. Only that one
    // turns feminine: "vinte e um" ends in "_uma", while "dois mil" keeps "_dois".
    appendWordClip(image, clipName(list[i], feminine && i + 2 == list.size()));
  }
  image.play();
}

}  // namespace korali
