#!/usr/bin/env python3
"""Intelligibility check: how often a machine recogniser mishears a voice.

A voice is a command that writes a WAV file for a text; {text} and {wav} in it are replaced
(the text is shell-quoted). Every voice goes through the same channel (11,025 Hz 8-bit, padding,
faint noise) and is heard by pocketsphinx's en-us acoustic model with a Portuguese lexicon made
from espeak-ng's phonemes mapped onto en-us phones (the built-in voice's own phoneme strings
added as alternatives), over closed vocabularies:
  words      single words, each chosen among the whole vocabulary;
  sentences  every word of a sentence chosen among itself and its 9 nearest sound-alikes.
Its absolute figures say nothing about people; the gap between voices on the same items does.

Each item is heard as a few perturbed renders (its sound a hair faster or slower, behind another
leading silence); a figure is the mean over them, with their spread, and every voice's gap to
espeak-ng, which is heard first in the same run.

  bench/intelligibility/check.py [--build build] [--words 200] [--sentences 60] [--renders 5]
      [--speeds 3] [--tts] [--without-espeak] [--voice NAME=COMMAND ...]
Without --voice: espeak-ng pt-br and the built-in voice of the build folder at each of --speeds.
make intelligibility runs it on the build with every speed and the TTS.
"""
import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(SOURCE, "tests", "voice", "data")
MODEL = "/usr/share/pocketsphinx/model/en-us/en-us"
WORD = re.compile(r"[A-Za-zÀ-ÿ]+")

# espeak-ng's Brazilian Portuguese phonemes (its ASCII notation) as en-us phones.
ESPEAK_PHONES = {
    "tS": ["CH"], "dZ": ["JH"], "n^": ["N", "Y"], "l^": ["L", "Y"],
    "a": ["AA"], "&": ["AH"], "E": ["EH"], "e": ["EY"], "i": ["IY"], "y": ["IH"], "I": ["Y"],
    "O": ["AO"], "o": ["OW"], "u": ["UW"], "U": ["UH"], "j": ["Y"], "w": ["W"], "@": ["AH"],
    "p": ["P"], "b": ["B"], "t": ["T"], "d": ["D"], "k": ["K"], "g": ["G"], "f": ["F"], "v": ["V"],
    "s": ["S"], "z": ["Z"], "S": ["SH"], "Z": ["ZH"], "m": ["M"], "n": ["N"], "N": ["N"],
    "l": ["L"], "r": ["R"], "*": ["R"], "R": ["R"], "x": ["HH"], "h": ["HH"],
}
# The built-in voice's rule symbols (see data/difones/README.md) as en-us phones.
RULE_PHONES = {
    "tch": ["CH"], "dj": ["JH"], "nh": ["N", "Y"], "lh": ["L", "Y"], "rr": ["HH"], "ks": ["K", "S"],
    "kw": ["K", "W"], "gw": ["G", "W"],
    "a^": ["AH"], "e^": ["EY"], "o^": ["OW"], "a~": ["AH", "N"], "e~": ["EY", "N"], "i~": ["IY", "N"],
    "o~": ["OW", "N"], "u~": ["UW", "N"],
    "a~n": ["AH", "N"], "e~n": ["EY", "N"], "i~n": ["IY", "N"], "o~n": ["OW", "N"], "u~n": ["UW", "N"],
    "a~m": ["AH", "M"], "e~m": ["EY", "M"], "i~m": ["IY", "M"], "o~m": ["OW", "M"], "u~m": ["UW", "M"],
    "a": ["AA"], "e": ["EH"], "i": ["IY"], "o": ["AO"], "u": ["UW"], "y": ["Y"], "w": ["W"],
    "p": ["P"], "b": ["B"], "t": ["T"], "d": ["D"], "k": ["K"], "g": ["G"], "f": ["F"], "v": ["V"],
    "s": ["S"], "z": ["Z"], "x": ["SH"], "j": ["ZH"], "m": ["M"], "n": ["N"], "l": ["L"], "r": ["R"],
}


def to_phones(text, table):
    keys = sorted(table, key=len, reverse=True)
    phones, at = [], 0
    while at < len(text):
        for key in keys:
            if text.startswith(key, at):
                phones += table[key]
                at += len(key)
                break
        else:
            at += 1  # stress marks, syllable marks, pauses
    return phones


def run(command, **kw):
    return subprocess.run(command, shell=True, check=True, capture_output=True, text=True, **kw).stdout


def espeak_phones(words):
    text = "".join(w + "\n\n" for w in words)
    out = run("espeak-ng -v pt-br -q -x", input=text)
    lines = [line for line in out.splitlines() if line.strip()]
    return [to_phones(line, ESPEAK_PHONES) for line in lines]


def rule_strings(lines, build):
    """The built-in voice's phoneme string of each line, from korali-phonemes with private settings."""
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "Korali"))
        with open(os.path.join(home, "Korali", "Korali.ini"), "w") as ini:
            ini.write("[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n")
        env = dict(os.environ, XDG_CONFIG_HOME=home, KORALI_CONSOLE="headless", KORALI_AUDIO="null",
                   KORALI_DRIVE_C=os.path.join(build, "share", "korali"))
        out = run(shlex.quote(os.path.join(build, "bin", "korali-phonemes")), input="\n".join(lines) + "\n", env=env)
    return [line.split("\t")[0] for line in out.splitlines()]


def rule_phones(words, build):
    return [to_phones(line.lower(), RULE_PHONES) for line in rule_strings(words, build)]


def distance(a, b):
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (x != y))
    return row[-1]


def read_items():
    sentences = [line.strip() for line in open(os.path.join(DATA, "frases.txt"), encoding="utf-8") if line.strip()]
    vocabulary = set()
    for name in ("prosa.txt", "frases.txt"):
        vocabulary |= {w.lower() for w in WORD.findall(open(os.path.join(DATA, name), encoding="utf-8").read())}
    return sorted(w for w in vocabulary if len(w) >= 2), sentences


class Lexicon:
    def __init__(self, words, build):
        self.ids = {w: "w%04d" % i for i, w in enumerate(words)}
        self.phones = {}
        for w, theirs, ours in zip(words, espeak_phones(words), rule_phones(words, build)):
            self.phones[w] = [p for p in (theirs, ours) if p]

    def write(self, path):
        with open(path, "w") as out:
            for w, prons in self.phones.items():
                for n, pron in enumerate(dict.fromkeys(tuple(p) for p in prons)):
                    out.write("%s%s %s\n" % (self.ids[w], "" if n == 0 else "(%d)" % (n + 1), " ".join(pron)))

    def nearest(self, word, count):
        mine = self.phones[word][0]
        others = sorted((distance(mine, p[0]), w) for w, p in self.phones.items() if w != word)
        return [word] + [w for _, w in others[:count]]


# Each item is said once and heard as a few perturbed renders: the voice's sound played a hair
# faster or slower (which moves every duration and the pitch by 1 or 2%) behind a slightly
# different leading silence, so that the padding, dither and noise differ too. No listener could
# tell two renders apart, yet one alone moves a figure by a few points: a voice's figure is the
# mean over its renders, its spread their standard deviation.
PERTURBATIONS = [(1.00, 0.30), (1.01, 0.29), (0.99, 0.31), (1.02, 0.28), (0.98, 0.32)]


def perturbation(render):
    speed, pad = PERTURBATIONS[render % len(PERTURBATIONS)]
    return speed + 0.005 * (render // len(PERTURBATIONS)), pad


def channel(wav, out, render=0):
    """The common channel: level, 11,025 Hz 8-bit, padding, faint noise, 16 kHz for the recogniser."""
    speed, pad = perturbation(render)
    low = out + ".8.wav"
    run("sox -R %s -c 1 -r 11025 -b 8 -e unsigned-integer %s gain -n -3 speed %.3f rate 11025 pad %.2f %.2f"
        % (wav, low, speed, pad, 0.3))
    run("sox -R %s -r 16000 -b 16 -e signed-integer %s.16.wav" % (low, out))
    run("sox -R -n -r 16000 -b 16 -c 1 %s.noise.wav synth $(soxi -D %s.16.wav) whitenoise vol 0.004" % (out, out))
    run("sox -R -m %s.16.wav %s.noise.wav %s" % (out, out, out))


def recognise(wav, grammar, dictionary):
    out = run("pocketsphinx_continuous -hmm %s -dict %s -jsgf %s -infile %s -logfn /dev/null"
              % (MODEL, dictionary, grammar, wav))
    return out.split()


def say(voice, text, wav):
    subprocess.run(voice.replace("{text}", shlex.quote(text)).replace("{wav}", shlex.quote(wav)),
                   shell=True, check=True, cwd=SOURCE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def grammar(path, slots):
    with open(path, "w") as out:
        out.write("#JSGF V1.0;\ngrammar g;\npublic <s> = %s;\n" % " ".join("( %s )" % " | ".join(s) for s in slots))


def check(name, voice, lexicon, test_words, sentences, work, jobs, renders):
    """Words wrong and sentence words wrong (percent) of each render."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    dictionary = os.path.join(work, "lexicon.dict")
    word_grammar = os.path.join(work, "words.gram")

    def heard(wav, render, grammar_path):
        out = "%s.heard%d.wav" % (wav, render)
        channel(wav, out, render)
        return [re.sub(r"\(\d+\)$", "", h) for h in recognise(out, grammar_path, dictionary)]

    def one_word(i_word):
        i, word = i_word
        wav = os.path.join(folder, "w%d.wav" % i)
        say(voice, word, wav)
        return [heard(wav, r, word_grammar) != [lexicon.ids[word]] for r in range(renders)]

    def one_sentence(i_sentence):
        i, (text, slots) = i_sentence
        wav = os.path.join(folder, "s%d.wav" % i)
        say(voice, text, wav)
        path = os.path.join(folder, "s%d.gram" % i)
        grammar(path, [[lexicon.ids[w] for w in slot] for slot in slots])
        truth = [lexicon.ids[slot[0]] for slot in slots]
        wrong = []
        for r in range(renders):
            said = heard(wav, r, path)
            wrong.append(sum(1 for n, t in enumerate(truth) if n >= len(said) or said[n] != t))
        return wrong, len(truth)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        words = list(pool.map(one_word, enumerate(test_words)))
        slots = list(pool.map(one_sentence, enumerate(sentences)))
    total_slots = max(1, sum(n for _, n in slots))
    return [(100.0 * sum(w[r] for w in words) / max(1, len(words)),
             100.0 * sum(w[r] for w, _ in slots) / total_slots) for r in range(renders)]


def mean_and_spread(values):
    mean = sum(values) / len(values)
    spread = (sum((v - mean) ** 2 for v in values) / (len(values) - 1)) ** 0.5 if len(values) > 1 else 0.0
    return mean, spread


ESPEAK = ["espeak-ng pt-br", "espeak-ng -v pt-br -w {wav} {text}"]


def builtin_voice(build, speed):
    return "KORALI_BUILD=%s KORALI_VOICE_SPEED=%d %s {text} {wav}" % (
        shlex.quote(build), speed, os.path.join(HERE, "builtin-voice.sh"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--words", type=int, default=200)
    parser.add_argument("--sentences", type=int, default=60)
    parser.add_argument("--renders", type=int, default=5, help="perturbed renders of every item (default 5)")
    parser.add_argument("--speeds", default="3", help="the built-in voice's speeds, such as 1,2,3,4,5 (default 3)")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--voice", action="append", default=[], metavar="NAME=COMMAND")
    parser.add_argument("--tts", action="store_true", help="the Portuguese TTS of the build too")
    parser.add_argument("--without-espeak", action="store_true",
                        help="leave espeak-ng out: its figures are the same run after run")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    renders = max(1, args.renders)
    # espeak-ng is heard first in every run: the other voices are measured against it.
    voices = [] if args.without_espeak else [ESPEAK]
    voices += [v.split("=", 1) for v in args.voice] or [
        ["built-in voice %d" % speed, builtin_voice(build, speed)] for speed in map(int, args.speeds.split(","))]
    if args.tts:
        voices.append(["TTS", "KORALI_BUILD=%s %s {text} {wav}" % (shlex.quote(build), os.path.join(HERE, "tts-voice.sh"))])
    vocabulary, sentences = read_items()
    lexicon = Lexicon(vocabulary, build)
    # Words of four letters or more: shorter ones are near-homophones for every voice (a, à, as).
    candidates = [w for w in vocabulary if len(w) >= 4]
    step = max(1, len(candidates) // args.words)
    test_words = candidates[::step][:args.words]
    items = []
    for text in sentences[:args.sentences]:
        words = [w.lower() for w in WORD.findall(text)]
        items.append((text, [lexicon.nearest(w, 9) for w in words if w in lexicon.ids]))
    with tempfile.TemporaryDirectory() as work:
        lexicon.write(os.path.join(work, "lexicon.dict"))
        grammar(os.path.join(work, "words.gram"), [[lexicon.ids[w] for w in vocabulary]])
        print("%d words of %d, %d sentences; mean and spread over %d perturbed renders, and the gap to espeak-ng"
              % (len(test_words), len(vocabulary), len(items), renders))
        print("%-24s %20s %20s" % ("voice", "words wrong %", "sentence words %"))
        espeak = None  # espeak-ng's mean words and slots, once heard
        for name, command in voices:
            figures = check(re.sub(r"\W+", "_", name), command, lexicon, test_words, items, work, args.jobs, renders)
            words = mean_and_spread([w for w, _ in figures])
            slots = mean_and_spread([s for _, s in figures])
            gaps = ("%+5.1f" % (words[0] - espeak[0]), "%+5.1f" % (slots[0] - espeak[1])) if espeak else ("", "")
            espeak = espeak or ((words[0], slots[0]) if name == ESPEAK[0] else None)
            print("%-24s %6.1f ±%4.1f %6s %6.1f ±%4.1f %6s" % (name, *words, gaps[0], *slots, gaps[1]))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
