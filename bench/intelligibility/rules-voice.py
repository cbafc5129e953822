#!/usr/bin/env python3
"""A voice for the intelligibility check: espeak-ng speaking the built-in voice's phoneme strings.

It shows what the rules and the stress procedure alone allow, with espeak-ng's own joins in
place of the built-in voice's units: the gap between it and the built-in voice is the units'.
  rules-voice.py TEXT OUT.wav      (KORALI_BUILD: the build folder, default build)
"""
import os
import re
import subprocess
import sys

from check import rule_strings

# Marks for the sounds that one rule symbol stands for in some positions only (see espeak_word).
NASAL_CODA, CLUSTER_R, FINAL_R = "\x01", "\x02", "\x03"
# The rules' symbols in espeak-ng's notation, as espeak-ng writes the same sounds in its own
# transcriptions (lh as lj); an upper-case vowel carries the stress.
SYMBOLS = {NASAL_CODA: "N", CLUSTER_R: "R", FINAL_R: "r", "tch": "tS", "dj": "dZ", "nh": "n^", "lh": "lj",
           "rr": "x", "a^": "&", "e^": "e", "o^": "o", "a~": "&~", "e~": "e~", "i~": "i~", "o~": "o~", "u~": "u~", "a": "a", "e": "E", "i": "i",
           "o": "O", "u": "u", "y": "I", "w": "U", "r": "*", "x": "S", "j": "Z"}
KEYS = sorted(SYMBOLS, key=len, reverse=True)


def espeak_word(group):
    if group.startswith("_"):
        return "_:"
    # The m or n that closes a nasal syllable is espeak-ng's nasal coda (m before p and b); the r
    # after a consonant is its cluster r, and the r that ends a word its final r.
    group = re.sub(r"~n(?![aeiouAEIOUyw^~])", "~" + NASAL_CODA, group)
    group = re.sub(r"~m(?![aeiouAEIOUyw^~pb])", "~" + NASAL_CODA, group)
    group = re.sub(r"(?<=[ptkbdgfv])r(?!r)", CLUSTER_R, group)
    group = re.sub(r"(?<!r)r$", FINAL_R, group)
    out, at = "", 0
    while at < len(group):
        if group[at] in "AEIOU":
            out += "'"
        lower = group[:at] + group[at].lower() + group[at + 1:]
        key = next((k for k in KEYS if lower.startswith(k, at)), None)
        out += SYMBOLS[key] if key else group[at]
        at += len(key) if key else 1
    return out


def main():
    text, wav = sys.argv[1], sys.argv[2]
    build = os.path.abspath(os.environ.get("KORALI_BUILD", "build"))
    groups = re.findall(r"\[([^\]]*)\]", rule_strings([text], build)[0])
    words = [espeak_word(g.replace("/", "").replace(" ", "")) for g in groups]
    subprocess.run(["espeak-ng", "-v", "pt-br", "-w", wav, "[[" + " ".join(words) + "]]"], check=True)


if __name__ == "__main__":
    main()
