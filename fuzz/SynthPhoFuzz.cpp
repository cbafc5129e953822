// Valid pho input made from the bytes, on the tiny test voice (one pair left out, spoken as
// silence): phones of the voice's phonemes with durations in sixteenths of a millisecond,
// pitch points and flush marks, written in varied but valid forms. The same phones are
// synthesised three ways: written at once, written in pieces cut by the input with reads of
// its sizes between, and handed over as phones by a parser. Each way gives exactly one sample
// per sixteenth of a millisecond at 16 kHz, and all three give the same samples.
#include <charconv>

#include "fuzz/FuzzSupport.h"
#include "synth/Mbrola.h"
#include "tests/synth/TinyVoice.h"

namespace {

constexpr const char* kNames[] = {"_", "a", "i", "s"};
// One phone lasts up to 1 s, all of them about 5 s: long enough to stretch every diphone.
constexpr unsigned kPhoneSixteenths = 16 * 1024;
constexpr std::size_t kMaxSixteenths = 16 * 5000;

struct Phone {
  bool flush = false;
  const char* name = "";
  unsigned sixteenths = 0;
  std::vector<std::pair<unsigned, unsigned>> points;  // percent, Hz
};

// Takes the next byte, 0 past the end.
struct Bytes {
  std::string_view rest;
  unsigned next() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<unsigned char>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }
};

std::vector<Phone> phonesOf(Bytes& in, std::size_t& total) {
  std::vector<Phone> phones;
  for (unsigned count = in.next() % 160; count > 0 && total < kMaxSixteenths; --count) {
    Phone phone;
    const unsigned kind = in.next();
    phone.flush = kind % 16 == 15;
    phone.name = kNames[kind % 4];
    if (!phone.flush) {
      const unsigned low = in.next();
      phone.sixteenths = (low | in.next() << 8) % kPhoneSixteenths;
      total += phone.sixteenths;
      for (unsigned points = kind / 16 % 4; points > 0; --points) {
        const unsigned position = in.next() % 101, hz = 1 + in.next() * 1999 / 255;
        phone.points.emplace_back(position, hz);
      }
    }
    phones.push_back(std::move(phone));
  }
  return phones;
}

std::string number(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The phones as lines; `form` picks blanks, line ends and comments, all of them valid.
std::string linesOf(const std::vector<Phone>& phones, unsigned form) {
  const char* blank = form & 1 ? "\t " : " ";
  const char* end = form & 2 ? "\r\n" : "\n";
  std::string text = form & 4 ? "; rede\n\n" : "";
  for (const Phone& phone : phones) {
    if (phone.flush) {
      text += std::string("#") + end;
      continue;
    }
    text += std::string(phone.name) + blank + number(phone.sixteenths / 16.0);
    for (const auto& [position, hz] : phone.points) {
      text += blank + std::to_string(position) + blank + std::to_string(hz);
    }
    text += form & 8 ? std::string(" ; comentario") + end : end;
  }
  return text;
}

struct Output {
  std::vector<std::int16_t> samples;
  void read(int count) {
    std::vector<short> buffer(static_cast<std::size_t>(count) + 1);
    const int n = read_MBR(buffer.data(), count);
    korali::fuzz::check(n >= 0 && n <= count, "a read gives what it has, at most what was asked");
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + n);
  }
  void drain() {
    for (std::size_t before = ~std::size_t{0}; before != samples.size();) {
      before = samples.size();
      read(4096);
    }
  }
};

Output writtenAtOnce(const std::string& lines) {
  Output out;
  reset_MBR();
  korali::fuzz::check(write_MBR(lines.c_str()) == 0, "valid lines are accepted");
  korali::fuzz::check(flush_MBR() == 0, "valid lines flush");
  out.drain();
  return out;
}

Output writtenInPieces(const std::string& lines, Bytes& cuts) {
  Output out;
  reset_MBR();
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t length = 1 + cuts.next() % 64;
    korali::fuzz::check(write_MBR(lines.substr(at, length).c_str()) == 0, "valid pieces are accepted");
    at += length;
    out.read(static_cast<int>(cuts.next() * 32));
  }
  korali::fuzz::check(flush_MBR() == 0, "valid pieces flush");
  out.drain();
  return out;
}

struct Parser {
  const std::vector<Phone>* phones;
  std::size_t next = 0;
  MbrPhone* made = nullptr;
  ~Parser() { close_Phone(made); }
};

// One phone a call, a flush mark as -1, then nothing more.
int givePhone(void* context, MbrPhone** phone) {
  auto& parser = *static_cast<Parser*>(context);
  if (parser.next == parser.phones->size()) return 0;
  const Phone& p = (*parser.phones)[parser.next++];
  if (p.flush) return -1;
  close_Phone(parser.made);
  parser.made = init_Phone(p.name, static_cast<float>(p.sixteenths / 16.0));
  korali::fuzz::check(parser.made != nullptr, "a valid phone is made");
  for (const auto& [position, hz] : p.points) {
    korali::fuzz::check(appendf0_Phone(parser.made, static_cast<float>(position), static_cast<float>(hz)) == 0,
                        "a valid pitch point is taken");
  }
  *phone = parser.made;
  return 1;
}

Output givenAsPhones(const std::vector<Phone>& phones) {
  Output out;
  reset_MBR();
  Parser parser{&phones};
  setParser_MBR(givePhone, &parser);
  // A read pulls phones up to a flush mark, so some reads bring no sound and still go on.
  while (parser.next < phones.size()) out.read(4096);
  korali::fuzz::check(flush_MBR() == 0, "valid phones flush");
  out.drain();
  setParser_MBR(nullptr, nullptr);
  return out;
}

bool loadOnce() {
  const std::string voice = korali::fuzz::scratch().file("tiny");
  if (!korali::synth::testing::writeTinyVoice(voice, {{"a", "s"}}) || init_MBR(voice.c_str()) != 0) return false;
  setNoError_MBR(1);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = loadOnce();
  korali::fuzz::check(loaded, "the tiny voice loads");
  Bytes in{korali::fuzz::asText(data, size)};
  const unsigned form = in.next();
  std::size_t sixteenths = 0;
  const std::vector<Phone> phones = phonesOf(in, sixteenths);
  const std::string lines = linesOf(phones, form);
  const Output whole = writtenAtOnce(lines);
  korali::fuzz::check(whole.samples.size() == sixteenths, "one sample per sixteenth of a millisecond");
  korali::fuzz::check(writtenInPieces(lines, in).samples == whole.samples, "pieces give the same samples");
  korali::fuzz::check(givenAsPhones(phones).samples == whole.samples, "phones give the same samples");
  return 0;
}
