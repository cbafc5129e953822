#include "voice/UnitCutting.h"

#include <algorithm>
#include <cmath>

namespace korali::voice {
namespace {

constexpr double floorLevel = 0.012;   // below this a sample counts as silence
constexpr long shortestClosure = 450;  // 41 ms to 45 ms: a little over espeak-ng's own closures in words
constexpr long longestClosure = 500;   // at its normal rate (39 ms to 43 ms); shorter ones lost words
constexpr long longestVowel = 1103;    // 100 ms: a stressed vowel inside a word, not at a phrase's end
constexpr long burstSearch = 22;       // the burst may begin up to 2 ms after espeak's event
constexpr long crossingSearch = 11;    // 1 ms either side of a cut, for a zero crossing
constexpr long onsetMargin = 11;       // 1 ms kept before a unit said alone
constexpr long voicedStopLead = 441;   // 40 ms before a voiced stop's vowel: a short voice bar and the burst
constexpr double vowelEndLevel = 0.4;  // of the last vowel's level, reached at the unit's end
constexpr long longestUnit = 2650;     // 240 ms, closure included: see limitLength
constexpr long joinFade = 55;          // 5 ms across the samples taken out of a phone

bool quiet(double sample) { return std::abs(sample) < floorLevel; }

// A plain or nasal vowel, whose length the unit may limit; a diphthong keeps its glide.
bool isPlainVowel(const Phone& phone) {
    static const char* const plain[] = {"a", "E", "e", "i", "O", "o", "u", "&", "&~", "e~", "i~", "o~", "u~"};
    return std::find(std::begin(plain), std::end(plain), phone.name) != std::end(plain);
}
bool isPause(const Phone& phone) { return phone.name.starts_with('_'); }

bool startsWithConsonant(const std::string& phonemes) {
    return !phonemes.empty() && std::string("'aAeEiIoOuU&").find(phonemes[0]) == std::string::npos;
}

// p, t, k and the units that begin with them (tS, ks, kw): a silent closure, then a burst.
bool startsWithVoicelessStop(const std::string& phonemes) {
    return !phonemes.empty() && std::string("ptk").find(phonemes[0]) != std::string::npos;
}

// b, d and g (also gw), whose voice bar espeak-ng draws out after the carrier vowel.
bool startsWithVoicedStop(const std::string& phonemes) {
    return !phonemes.empty() && std::string("bdg").find(phonemes[0]) != std::string::npos && !phonemes.starts_with("dZ");
}

// The index of the first phone after `skip` sounding phones; phones.size() when there is none.
std::size_t soundingPhone(const std::vector<Phone>& phones, int skip) {
    for (std::size_t i = 0; i < phones.size(); ++i) {
        if (!isPause(phones[i]) && skip-- == 0) {
            return i;
        }
    }
    return phones.size();
}

// The sample near `at` where the waveform crosses zero with the smallest step.
long nearestCrossing(const Samples& sound, long at, long begin, long end) {
    long best = at;
    double bestLevel = 2.0;
    for (long i = std::max(begin + 1, at - crossingSearch); i <= std::min(end - 1, at + crossingSearch); ++i) {
        const bool crosses = (sound[i - 1] <= 0) != (sound[i] <= 0);
        if (crosses && std::abs(sound[i]) < bestLevel) {
            bestLevel = std::abs(sound[i]);
            best = i;
        }
    }
    return best;
}

// Inside a word a vowel falls in level toward the next syllable, but said before a pause
// espeak-ng holds it up to where the unit ends, and joined so the syllables stopped at full
// level. The last vowel falls steadily from its start to vowelEndLevel at the end, so that a
// unit whose end the synthesizer's cut takes off still ends lower than it rose (sentence words
// were heard 3 points better, single words as before).
void fadeVowel(Samples& sound, long vowelStart, long begin, long end) {
    for (long i = std::max(vowelStart, begin); i < end; ++i) {
        sound[i] *= 1.0 - (1.0 - vowelEndLevel) * static_cast<double>(i - vowelStart) / static_cast<double>(end - vowelStart);
    }
}

// Where the unit's phones lie in its sound (from its first sample, the closure left out), but
// for a plain last vowel, which already has its length: the phones that limitLength may shorten.
struct Span {
    long from, to;
    bool last;  // the unit's last phone, a coda consonant or a glide, which ends the sound
};
std::vector<Span> phoneSpans(const std::vector<Phone>& phones, std::size_t first,
                             std::vector<Phone>::const_iterator lastPhone, long begin, long end) {
    std::vector<Span> spans;
    for (auto phone = phones.begin() + static_cast<long>(first); phone <= lastPhone; ++phone) {
        const bool last = phone == lastPhone;
        if (!(last && isPlainVowel(*phone))) {
            const long to = last ? end : std::clamp((phone + 1)->sample / 2, begin, end);
            spans.push_back({std::clamp(phone->sample / 2, begin, end) - begin, to - begin, last});
        }
    }
    return spans;
}

// Takes `count` samples out of the middle of a phone, crossfading its two sides.
void takeOut(Samples& body, long at, long count) {
    Samples joined(body.begin(), body.begin() + at);
    for (long i = 0; i < joinFade; ++i) {
        const double t = (static_cast<double>(i) + 0.5) / joinFade;
        joined.push_back(body[at + i] * (1 - t) + body[at + count + i] * t);
    }
    joined.insert(joined.end(), body.begin() + at + count + joinFade, body.end());
    body = std::move(joined);
}

// The synthesizer's cut takes the same number of samples off every unstressed unit, so the
// longest unit sets the smallest cut that still leaves every stressed syllable 1.15 times as
// long as unstressed; and a smaller cut keeps unstressed vowels that words were lost without.
// The longest units are long through a consonant that espeak-ng draws out (the w of kw and
// gw, nh, lh, ks) or a coda said before a pause, whose vowel has no limit: their longest
// phones, never the last plain vowel, give up `excess` samples, at most half of each, the last
// phone from its end and any other from its middle.
void limitLength(Samples& body, std::vector<Span> spans, long excess) {
    for (int round = 0; round < 3 && excess > 0 && !spans.empty(); ++round) {
        const auto longest = std::max_element(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
            return a.to - a.from < b.to - b.from;
        });
        const long length = longest->to - longest->from;
        const long count = std::min(excess, longest->last ? length / 2 : (length - 2 * joinFade) / 2);
        if (count <= 0) {
            return;
        }
        if (longest->last) {
            body.resize(body.size() - static_cast<std::size_t>(count));
        } else {
            takeOut(body, longest->from + (length - count - joinFade) / 2, count);
            for (auto later = longest + 1; later != spans.end(); ++later) {
                later->from -= count;
                later->to -= count;
            }
        }
        longest->to -= count;
        excess -= count;
    }
}

// What a unit is said between: one phone before it (or none), and what follows it up to the
// pause, `afterPhones` sounding phones.
struct Carrier {
    std::string before;
    std::string after = "_:";
    long afterPhones = 0;
};

const Carrier alone{"", "_:", 0};
const Carrier afterA{"a", "_:", 0};

// The unit said in its carrier, cut where its own phones begin and end.
UnitSound cut(const std::string& phonemes, const Carrier& carrier, const VoiceSettings& settings) {
    const bool carried = !carrier.before.empty();
    const Recording said = speakPhonemes(carrier.before + phonemes + carrier.after, settings);
    Samples sound = halveRate(said.samples);
    const std::size_t first = soundingPhone(said.phones, carried ? 1 : 0);
    if (first == said.phones.size()) {
        return {};
    }
    auto pause = std::find_if(said.phones.begin() + static_cast<long>(first) + 1, said.phones.end(), isPause);
    if (pause - said.phones.begin() - carrier.afterPhones <= static_cast<long>(first)) {
        return {};
    }
    pause -= carrier.afterPhones;
    const long size = static_cast<long>(sound.size());
    long begin = std::min(size, said.phones[first].sample / 2);
    long end = pause == said.phones.end() ? size : std::min(size, pause->sample / 2);
    while (end > begin && quiet(sound[end - 1])) {
        --end;
    }
    // Said before a pause, espeak-ng draws the last vowel out; the unit keeps what a stressed
    // vowel inside a word would last, ending it at a zero crossing.
    const auto lastPhone = pause - 1;
    if (lastPhone >= said.phones.begin() + static_cast<long>(first) && isPlainVowel(*lastPhone)) {
        const long vowelEnd = lastPhone->sample / 2 + longestVowel;
        if (vowelEnd < end) {
            end = nearestCrossing(sound, vowelEnd, begin, end);
        }
        fadeVowel(sound, lastPhone->sample / 2, begin, end);
    }
    UnitSound unit;
    if (carried && startsWithVoicelessStop(phonemes)) {
        long closureStart = begin;
        while (closureStart > 0 && quiet(sound[closureStart - 1])) {
            --closureStart;
        }
        const long limit = std::min(end, begin + burstSearch);
        while (begin < limit && quiet(sound[begin])) {
            ++begin;
        }
        unit.closure = static_cast<std::size_t>(std::clamp(begin - closureStart, shortestClosure, longestClosure));
    } else if (carried) {
        // A long voice bar after a word pause is heard as a murmur, not a stop: "do" as "ao".
        if (startsWithVoicedStop(phonemes) && first + 1 < said.phones.size()) {
            begin = std::max(begin, said.phones[first + 1].sample / 2 - voicedStopLead);
        }
        begin = nearestCrossing(sound, begin, 0, end);
    } else {
        while (begin < end && quiet(sound[begin])) {
            ++begin;
        }
        begin = std::max(0L, begin - onsetMargin);
    }
    if (end <= begin) {
        return {};
    }
    Samples body(sound.begin() + begin, sound.begin() + end);
    limitLength(body, phoneSpans(said.phones, first, lastPhone, begin, end),
                static_cast<long>(unit.closure) + (end - begin) - longestUnit);
    unit.sound.assign(unit.closure, 0.0);
    unit.sound.insert(unit.sound.end(), body.begin(), body.end());
    return unit;
}

}  // namespace

// A consonant that espeak-ng leaves out before a pause (a final l) is said alone instead.
// A lone m or n closes a nasal syllable before a consonant: its murmur is taken from between a
// nasal vowel and a stop, not drawn out before a pause.
UnitSound recordUnit(const std::string& phonemes, const VoiceSettings& settings) {
    if (phonemes == "m" || phonemes == "n") {
        UnitSound coda = cut(phonemes, {"&~", phonemes == "m" ? "p&_:" : "t&_:", 2}, settings);
        if (!coda.sound.empty()) {
            return coda;
        }
    }
    if (startsWithConsonant(phonemes)) {
        UnitSound carried = cut(phonemes, afterA, settings);
        if (!carried.sound.empty()) {
            return carried;
        }
    }
    return cut(phonemes, alone, settings);
}

}  // namespace korali::voice
