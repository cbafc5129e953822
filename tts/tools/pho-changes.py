#!/usr/bin/env python3
"""Which words a change of the front end's data changes, and how.

Runs korali-pho over a word list (one word a line, UTF-8) with two data folders and counts the
words whose pho lines differ: those where only the stressed vowel turned between open and
closed e or o (its duration may follow; its pitch point, at 80 %, stays), with DURATIONS
(phoneme names joined by commas) those where only the durations of these phonemes changed,
and the others, which it lists.

usage: pho-changes.py KORALI_PHO OLD_DATA_FOLDER NEW_DATA_FOLDER WORD_LIST [DURATIONS]
"""
import subprocess
import sys

SWAP = {"e": "eh", "eh": "e", "o": "oh", "oh": "o"}


def pho_blocks(korali_pho, folder, words):
    """The pho lines of each word, one list per input line."""
    out = subprocess.run([korali_pho, folder], input="\n".join(words) + "\n", capture_output=True, text=True,
                         check=True).stdout
    blocks, current = [], []
    for line in out.split("\n"):
        if line == ";" and current:  # the boundary that begins every line of text
            blocks.append(current)
            current = []
        current.append(line)
    blocks.append(current)
    return blocks


def only_stressed_e_o(old, new):
    if len(old) != len(new):
        return False
    for a, b in zip(old, new):
        if a == b:
            continue
        a, b = a.split(" "), b.split(" ")
        if SWAP.get(a[0]) != b[0] or a[2:] != b[2:] or a[2:3] != ["80"]:
            return False
    return True


def only_durations(old, new, names):
    if len(old) != len(new):
        return False
    for a, b in zip(old, new):
        a, b = a.split(" "), b.split(" ")
        if a != b and not (a[0] == b[0] and a[0] in names and a[2:] == b[2:]):
            return False
    return True


def main():
    korali_pho, old_folder, new_folder, word_list = sys.argv[1:5]
    names = set(sys.argv[5].split(",")) if len(sys.argv) > 5 else set()
    with open(word_list, encoding="utf-8") as f:
        words = [w.strip() for w in f if w.strip()]
    old, new = pho_blocks(korali_pho, old_folder, words), pho_blocks(korali_pho, new_folder, words)
    if len(old) != len(new):
        sys.exit("pho-changes.py: the two folders split the text differently")
    vowel, durations, other = 0, 0, []
    for word, a, b in zip(words, old, new):
        if a != b:
            if only_stressed_e_o(a, b):
                vowel += 1
            elif names and only_durations(a, b, names):
                durations += 1
            else:
                other.append(word)
    print("%d of %d words changed: %d only in the stressed e or o, %s%d otherwise" %
          (vowel + durations + len(other), len(words), vowel,
           "%d only in the durations of %s, " % (durations, ", ".join(sorted(names))) if names else "", len(other)))
    for word in other:
        print("  " + word)


if __name__ == "__main__":
    main()
