"""The word lists: the main list (Rime's pinyin_simp), the secondary list
(sunpinyin's pydict_sc.bin) and the filter of traditional-only characters."""

import math
import struct

from .common import MAX_SYLLABLES, PrepareError, lookup_syllable, usable_word

# Main word list: the Rime pinyin_simp dictionary.

def read_rime_dict(path, stats):
    """Rows (text, syllables tuple, weight) of a Rime dictionary, header skipped."""
    rows = []
    bad_pinyin = unusable = 0
    in_header = False
    header_done = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f):
            line = line.rstrip("\r\n").strip()
            if not header_done and number < 120:
                if line == "---":
                    in_header = True
                    continue
                if line == "...":
                    in_header = False
                    header_done = True
                    continue
                if in_header:
                    continue
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) < 2:
                unusable += 1
                continue
            text = fields[0].strip()
            tokens = fields[1].split()
            if not usable_word(text) or not 1 <= len(tokens) <= MAX_SYLLABLES:
                unusable += 1
                continue
            syllables = tuple(lookup_syllable(t) for t in tokens)
            if None in syllables:
                bad_pinyin += 1
                continue
            try:
                weight = float(fields[2].strip()) if len(fields) > 2 else 10.0
            except ValueError:
                weight = 10.0
            if not math.isfinite(weight):
                weight = 10.0
            rows.append((text, syllables, weight))
    stats["rime rows"] = len(rows) + bad_pinyin + unusable
    stats["rime rows with unknown pinyin"] = bad_pinyin
    stats["rime rows unusable"] = unusable
    return rows


def traditional_only_chars(st_chars, ts_chars):
    """Characters OpenCC maps to a simplified form that are no simplified source,
    and targets of the simplified-to-traditional table that are no source
    themselves (TSCharacters lacks a few of them, such as 暱 for 昵)."""
    trad = {c: t[0] for c, t in ts_chars.items()
            if len(c) == 1 and len(t[0]) == 1 and t[0] != c and c not in st_chars}
    for s, targets in sorted(st_chars.items()):
        for t in targets:
            if len(s) == 1 and len(t) == 1 and t != s and t not in st_chars:
                trad.setdefault(t, s)
    return trad


def filter_traditional(rows, trad_only, stats, label, known=()):
    """Drops rows with a traditional-only character whose simplified twin (same
    reading) exists among the rows or the `known` keys, and traditional-only
    single characters of weight below 50."""
    keys = {(text, syl) for text, syl, _ in rows}
    keys.update(known)
    kept = []
    twin = single = 0
    for text, syl, weight in rows:
        if any(c in trad_only for c in text):
            simplified = "".join(trad_only.get(c, c) for c in text)
            if (simplified, syl) in keys:
                twin += 1
                continue
            if len(text) == 1 and weight < 50:
                single += 1
                continue
        kept.append((text, syl, weight))
    stats[label + " dropped: traditional with simplified twin"] = twin
    stats[label + " dropped: rare traditional single chars"] = single
    return kept


def merge_max(rows):
    merged = {}
    for text, syl, weight in rows:
        key = (text, syl)
        if key not in merged or weight > merged[key]:
            merged[key] = weight
    return merged


# ---------------------------------------------------------------------------
# Secondary list: the sunpinyin word list pydict_sc.bin.

_PY_INITIALS = ["", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x",
                "zh", "ch", "sh", "r", "z", "c", "s", "y", "w"]
_PY_FINALS = ([""] + ("a o e ai ei ao ou an en ang eng er i ia ie iao iu ian in iang ing "
                     "u ua uo uai ui uan un uang ong v").split() + ["ve", "ue", "iong", "ng"])


def sunpinyin_syllable(code):
    """Inventory spelling of a packed sunpinyin syllable; "" for an initial
    alone (abbreviation paths), None when it is no syllable."""
    initial = code >> 12
    final = (code >> 4) & 0xFF
    if final == 0:
        return ""
    if initial >= len(_PY_INITIALS) or final >= len(_PY_FINALS):
        return None
    return lookup_syllable(_PY_INITIALS[initial] + _PY_FINALS[final])


def read_pydict(path, stats):
    """Words (list indexed by word id) and readings [(word id, syllables, cost)]."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12:
        raise PrepareError("%s: truncated header" % path)
    word_count, node_count, string_offset = struct.unpack_from("<III", data, 0)
    if not 12 <= string_offset <= len(data) or (len(data) - string_offset) % 4:
        raise PrepareError("%s: bad string offset" % path)
    try:
        texts = data[string_offset:].decode("utf-32-le").split("\0")
    except UnicodeDecodeError as e:
        raise PrepareError("%s: bad word strings: %s" % (path, e))
    if len(texts) < word_count:
        raise PrepareError("%s: %d word strings, header says %d" % (path, len(texts), word_count))
    words = texts[:word_count]

    readings = []
    bad_syllables = bad_ids = 0
    visited = 0
    stack = [(12, ())]
    while stack:
        offset, path_syl = stack.pop()
        visited += 1
        if visited > node_count + 1:
            raise PrepareError("%s: trie has more nodes than its header says" % path)
        if offset + 4 > string_offset:
            raise PrepareError("%s: trie node outside the trie" % path)
        (head,) = struct.unpack_from("<I", data, offset)
        n_words = head & 0xFFF
        n_children = (head >> 12) & 0xFFF
        words_at = offset + 4 + 8 * n_children
        if words_at + 4 * n_words > string_offset:
            raise PrepareError("%s: trie node passes the end of the trie" % path)
        for k in range(n_children):
            code, child = struct.unpack_from("<II", data, offset + 4 + 8 * k)
            text = sunpinyin_syllable(code)
            if text == "":
                continue  # initial-only path: abbreviations, not readings
            if text is None or len(path_syl) >= MAX_SYLLABLES:
                bad_syllables += 1
                continue
            stack.append((child, path_syl + (text,)))
        if path_syl:
            for (value,) in struct.iter_unpack("<I", data[words_at:words_at + 4 * n_words]):
                word_id = value & 0xFFFFFF
                if word_id >= word_count:
                    bad_ids += 1
                    continue
                readings.append((word_id, path_syl, (value >> 26) & 0x1F))
    stats["pydict words"] = word_count
    stats["pydict readings"] = len(readings)
    stats["pydict readings not decoded"] = bad_syllables + bad_ids
    return words, readings

