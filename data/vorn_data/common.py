"""What every stage of the dictionary's data script shares: the syllables
(asked of the engine's vorn-dict), the error type, rounding, the test of a
usable word text and the writing of text files."""

import math
import os
import subprocess
import unicodedata

# Syllables. The engine's syllable module owns the inventory and the reading
# of imported pinyin tokens ("lu:e" -> "lve"); the script asks it through
# `vorn-dict syllables` instead of keeping a copy of either.

class Syllables:
    """The inventory (`vorn-dict syllables`) and the spelling of tokens, each
    distinct token asked once of a running `vorn-dict syllables --spell`."""

    def __init__(self, tool):
        self._tool = tool
        r = subprocess.run([tool, "syllables"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, encoding="utf-8")
        if r.returncode != 0:
            raise PrepareError("%s syllables failed: %s" % (tool, r.stderr.strip()))
        self.inventory = frozenset(r.stdout.split())
        if len(self.inventory) != 418:
            raise PrepareError("%s syllables: %d syllables, expected 418" % (tool, len(self.inventory)))
        self._speller = None
        self._spelled = {}

    def spell(self, token):
        """Inventory spelling of a token, or None."""
        if token in self.inventory:
            return token
        if token in self._spelled:
            return self._spelled[token]
        if "\n" in token or "\r" in token:
            raise PrepareError("a pinyin token with a line break: %r" % token)
        if self._speller is None:
            self._speller = subprocess.Popen(
                [self._tool, "syllables", "--spell"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                text=True, encoding="utf-8", errors="surrogateescape")
        self._speller.stdin.write(token + "\n")
        self._speller.stdin.flush()
        answer = self._speller.stdout.readline()
        if not answer.endswith("\n"):
            raise PrepareError("%s syllables --spell stopped answering" % self._tool)
        spelling = answer[:-1] or None
        self._spelled[token] = spelling
        return spelling

    def close(self):
        if self._speller is not None:
            self._speller.stdin.close()
            self._speller.wait()
            self._speller = None


_syllables = None


def use_syllables(tool):
    """Reads the inventory and spellings through this vorn-dict program."""
    global _syllables
    if _syllables is not None:
        _syllables.close()
    _syllables = Syllables(tool)


def syllable_inventory():
    return _syllables.inventory


def lookup_syllable(token):
    """Inventory spelling of a token, or None (as the engine reads it)."""
    return _syllables.spell(token)


# Helpers

MAX_SYLLABLES = 16


class PrepareError(Exception):
    pass


def round_half_away(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


def usable_word(text):
    """A word text the word-list parser reads back unchanged as one field."""
    if not text or text[0] == "#" or all(ord(c) < 128 for c in text):
        return False
    for c in text:
        if c.isspace() or unicodedata.category(c) in ("Cc", "Cf", "Cs", "Zl", "Zp"):
            return False
    return True


def write_lines(path, header, lines):
    """Writes a text file atomically (temporary file, then rename)."""
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        for h in header:
            f.write("# " + h + "\n")
        for line in lines:
            f.write(line)
            f.write("\n")
    os.replace(tmp, path)


def log(msg):
    print(msg, flush=True)

