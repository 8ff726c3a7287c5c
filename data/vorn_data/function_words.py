"""Function words among homophones: the counted texts' raise keeps their
everyday order.

The documentation's word uses raise the words software text repeats; for a
content word (模板 over 模版) that is the point, but a function word is
repeated by every text of one genre alike: the manuals' "it" raised 它的
3.7 times past 他的, which flipped what ta de reads as everywhere.
Here a function word is what jieba's dictionary (package python3-jieba)
tags as a pronoun, an auxiliary, a preposition, a conjunction or a modal
particle, or two such words written together (它 + 的). Among the
homophones of one reading that are function words, the raise may bring a
word up to one that stood above it before and that general text clearly
prefers, never past it.
"""

import os
import re

from .packages import GENERAL_LISTS
from .sources import fetch_packages

# jieba's part-of-speech tags of function words: pronouns (r, rr, rz ...),
# auxiliaries (u, uj, ud, uv, ul, uz, ug), prepositions (p), conjunctions (c)
# and modal particles (y).
FUNCTION_TAG_PREFIXES = ("r", "u", "p", "c", "y")

# The package whose dictionary ("word SPACE count SPACE tag" per line) tags
# the words.
JIEBA_PACKAGE = "python3-jieba"

# A raised word that would pass the homophone above it stays this far below
# it (about 13 points of the decoder's score).
BELOW = 0.95
# How much more often general text must use the homophone above for the
# order to count as the everyday one (他的 is 2.9 times 它的 in the Rime
# essay; 她们 and 它们 are level).
EVERYDAY_RATIO = 2.0

_HAN = re.compile("[\u4e00-\u9fff]+")


def read_function_words(path):
    """The Han words a jieba-style dictionary ("word count tag" per line)
    tags with a function word's part of speech; malformed lines are skipped."""
    words = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split()
            if len(fields) < 3 or not _HAN.fullmatch(fields[0]):
                continue
            if fields[2].startswith(FUNCTION_TAG_PREFIXES):
                words.add(fields[0])
    return words


def is_function_word(text, words):
    """Whether `text` is a function word of `words` or two of them side by
    side."""
    if text in words:
        return True
    return any(text[:i] in words and text[i:] in words for i in range(1, len(text)))


def row_frequencies(lists):
    """{(text, syllables): frequency} summed over `lists` ((text, syllables)
    -> frequency each)."""
    total = {}
    for rows in lists:
        for key, weight in rows.items():
            total[key] = total.get(key, 0.0) + weight
    return total


def everyday_above(a, b, everyday):
    """Whether general text uses `a` at least EVERYDAY_RATIO times as often
    as `b`: the first of the `everyday` lists ({text: frequency}) that holds
    both decides; none: no."""
    for freq in everyday:
        fa, fb = freq.get(a, 0.0), freq.get(b, 0.0)
        if fa > 0 and fb > 0:
            return fa >= EVERYDAY_RATIO * fb
    return False


def keep_function_word_order(lists, before, words, everyday, stats):
    """Among the function words of each reading in `lists` ((text, syllables)
    -> frequency each, changed in place), a word raised past a homophone
    that stood above it in `before` (row_frequencies of the lists before the
    raise) and that general text (`everyday`, see everyday_above) clearly
    prefers is lowered to BELOW x that homophone's frequency; the others
    keep theirs. Only words of two or more characters that the lists held
    before the raise are compared (the shares of one-character homophones
    are mix_char_shares' in general_lists.py); a word's rows in every
    list are scaled alike."""
    now = row_frequencies(lists)
    groups = {}
    for key in now:
        text, syl = key
        if key in before and len(text) >= 2 and is_function_word(text, words):
            groups.setdefault(syl, []).append(key)
    lowered = []
    for keys in groups.values():
        if len(keys) < 2:
            continue
        # the order before the raise (ties by text: the result does not
        # depend on the lists' order); a word is compared with those above
        # it once they are settled
        keys.sort(key=lambda k: (-before[k], k[0]))
        settled = []
        for key in keys:
            f = now[key]
            caps = [g * BELOW for other, g in settled
                    if before[other] > before[key] and g <= f
                    and everyday_above(other[0], key[0], everyday)]
            if caps:
                target = min(caps)
                for rows in lists:
                    if key in rows:
                        rows[key] = max(rows[key] * target / f, 1.0)
                lowered.append("%s %.0f -> %.0f" % (key[0], f, target))
                f = target
            settled.append((key, f))
    stats["function words kept below a homophone"] = len(lowered)
    if lowered:
        stats["function words lowered"] = ", ".join(sorted(lowered)[:16])
    return lowered


def fetch_function_words(cache_dir, no_install, stats):
    """The function words of jieba's dictionary, its package downloaded into
    cache_dir and unpacked (never installed)."""
    (_, version, root), = fetch_packages(cache_dir, no_install, [JIEBA_PACKAGE])
    words = read_function_words(os.path.join(root, GENERAL_LISTS[JIEBA_PACKAGE][0]))
    stats["function words"] = "%d (%s %s)" % (len(words), JIEBA_PACKAGE, version)
    return words
