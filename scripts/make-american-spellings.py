#!/usr/bin/env python3
"""Derives resources/american_spellings.json from Debian's word lists (packages wamerican and
wbritish). A pair is kept when the American word is only in the American list, its British form
is in the British list (the American list may hold it too, as a variant), and the British form
comes from the American one by the usual spelling patterns (-ize/-ise, -yze/-yse, -or/-our,
-er/-re, -og/-ogue, -l/-ll, -ense/-ence, ae/oe, -gment/-gement, gray/grey, plow/plough), at most
two of them at once.

    python3 scripts/make-american-spellings.py > resources/american_spellings.json
"""
import json
import re
import sys

AMERICAN = "/usr/share/dict/american-english"
BRITISH = "/usr/share/dict/british-english"

# (American fragment, British fragment): each occurrence is tried on its own.
RULES = [
    ("ize", "ise"), ("iza", "isa"), ("izi", "isi"),
    ("yze", "yse"), ("yzi", "ysi"),
    ("or", "our"),
    ("er", "re"), ("ered", "red"), ("ering", "ring"),
    ("og", "ogue"), ("ogs", "ogues"), ("oged", "ogued"), ("oging", "oguing"),
    ("led", "lled"), ("ling", "lling"), ("ler", "ller"), ("ll", "l"),
    ("ense", "ence"),
    ("e", "ae"), ("e", "oe"),
    ("gment", "gement"),
    ("ay", "ey"), ("ow", "ough"),
]


def words(path):
    with open(path, encoding="utf-8") as f:
        return {w.strip() for w in f if re.fullmatch(r"[a-z]+", w.strip())}


def variants(word):
    for a, b in RULES:
        start = word.find(a)
        while start != -1:
            yield word[:start] + b + word[start + len(a):]
            start = word.find(a, start + 1)


def main():
    american, british = words(AMERICAN), words(BRITISH)
    only_american = sorted(american - british)
    pairs = {}
    for word in only_american:
        # Every British spelling one or two patterns away; -ise forms win over the Oxford -ize
        # forms the British list also holds, then the fewest changes.
        found = {}
        for first in variants(word):
            if first in british:
                found.setdefault(first, 1)
            for second in variants(first):
                if second in british:
                    found.setdefault(second, 2)
        if found:
            pairs[word] = min(found, key=lambda w: (w.count("z"), found[w], w))
    json.dump(pairs, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")
    print(f"{len(pairs)} pairs", file=sys.stderr)


if __name__ == "__main__":
    main()
