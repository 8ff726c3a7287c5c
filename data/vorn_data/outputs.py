"""Writing the inputs of the dictionary builder, and checking the written
files against the invariants the builder relies on."""

import math
import os

from .common import MAX_SYLLABLES, syllable_inventory, usable_word, write_lines


def format_syllables(syl):
    return " ".join(syl)


def format_number(x):
    """Plain decimal text (no exponent) of a finite number."""
    if float(x).is_integer():
        return str(int(x))
    return ("%.6f" % x).rstrip("0").rstrip(".")



def write_inputs(out, entries, extra, found, general_found, bigram_rows, st_chars, st_phrases,
                 protect, general_lists, general_model_used):
    """Writes the builder's text inputs into `out`, each sorted (the bigram
    rows as given)."""
    write_lines(os.path.join(out, "entries.tsv"),
                ["text\tpinyin\tfrequency (rime-data-pinyin-simp, Apache-2.0)"],
                ("%s\t%s\t%s" % (t, format_syllables(s), format_number(w))
                 for (t, s), w in sorted(entries.items())))
    write_lines(os.path.join(out, "extra.tsv"),
                ["text\tpinyin\tfrequency (sunpinyin-data, CC BY-SA 3.0)"],
                ("%s\t%s\t%d" % (t, format_syllables(s), w) for (t, s), w in sorted(extra.items())))
    write_lines(os.path.join(out, "corpus_words.tsv"),
                ["text\tpinyin\tfrequency (found in the counted texts: counts only)"],
                ("%s\t%s\t%s" % (t, format_syllables(s), format_number(w))
                 for (t, s), w in sorted(found.items())))
    write_lines(os.path.join(out, "general_words.tsv"),
                ["text\tpinyin\tfrequency (words of the general lists: %s)"
                 % (", ".join(general_lists) or "none")],
                ("%s\t%s\t%s" % (t, format_syllables(s), format_number(w))
                 for (t, s), w in sorted(general_found.items())))
    write_lines(os.path.join(out, "bigrams.tsv"),
                ["prev\tcurr\tweight (sunpinyin-data, CC BY-SA 3.0; %s)"
                 % ("libime-data-language-model, LGPL-2.1+"
                    if general_model_used else "no general model")],
                ("%s\t%s\t%d" % r for r in bigram_rows))
    write_lines(os.path.join(out, "s2t_chars.txt"), [],
                ("%s\t%s" % (c, " ".join(t)) for c, t in sorted(st_chars.items())))
    write_lines(os.path.join(out, "s2t_phrases.txt"), [],
                ("%s\t%s" % (s, " ".join(t)) for s, t in sorted(st_phrases.items())))
    write_lines(os.path.join(out, "s2t_protect.tsv"), [],
                ("%s\t%s" % (s, s) for s in protect))


# Checking the written files against the invariants the builder relies on.

def _read_rows(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.endswith("\r"):
                line = line[:-1]
            line = line.strip()
            if line and not line.startswith("#"):
                yield line


def check_outputs(out_dir, min_weight, trad_only_source):
    problems = []

    def problem(msg):
        if len(problems) < 50:
            problems.append(msg)

    lists = {}
    for name in ("entries.tsv", "extra.tsv", "general_words.tsv", "corpus_words.tsv"):
        keys = []
        for line in _read_rows(os.path.join(out_dir, name)):
            fields = line.split("\t")
            if len(fields) != 3:
                problem("%s: not three fields: %r" % (name, line))
                continue
            text, pinyin, freq = (x.strip() for x in fields)
            syl = tuple(p for p in pinyin.split(" ") if p)
            if not usable_word(text):
                problem("%s: unusable text %r" % (name, text))
            if not 1 <= len(syl) <= MAX_SYLLABLES or any(s not in syllable_inventory() for s in syl):
                problem("%s: bad pinyin %r" % (name, line))
            try:
                value = float(freq)
            except ValueError:
                value = -1.0
            if not math.isfinite(value) or value < 0:
                problem("%s: bad frequency %r" % (name, line))
            keys.append((text, syl, value))
        if [k[:2] for k in keys] != sorted(set(k[:2] for k in keys)):
            problem("%s: rows not sorted or not unique" % name)
        lists[name] = keys
    entries = {(t, s): f for t, s, f in lists["entries.tsv"]}
    entry_texts = {t for t, _ in entries}
    for t, s, _ in lists["extra.tsv"]:
        if (t, s) in entries:
            problem("extra.tsv: reading already in entries: %s" % t)
        if len(s) == 1 and t in entry_texts:
            problem("extra.tsv: one-syllable reading of an entries character: %s" % t)
    trad_only = trad_only_source()
    for t, s, f in lists["entries.tsv"]:
        if any(c in trad_only for c in t):
            if ("".join(trad_only.get(c, c) for c in t), s) in entries:
                problem("entries.tsv: traditional row with a simplified twin: %s" % t)
            if len(t) == 1 and f < 50:
                problem("entries.tsv: rare traditional single character: %s" % t)
    words = entry_texts | {t for t, _, _ in lists["extra.tsv"]}
    for name in ("general_words.tsv", "corpus_words.tsv"):
        for t, s, _ in lists[name]:
            if t in words or len(s) < 2 or len(s) != len(t):
                problem("%s: a word of the lists or of one syllable: %s" % (name, t))
        words |= {t for t, _, _ in lists[name]}

    keys = []
    for line in _read_rows(os.path.join(out_dir, "bigrams.tsv")):
        fields = line.split("\t")
        if len(fields) != 3:
            problem("bigrams.tsv: not three fields: %r" % line)
            continue
        prev, curr, weight = (x.strip() for x in fields)
        try:
            w = int(weight)
        except ValueError:
            problem("bigrams.tsv: weight not an integer: %r" % line)
            continue
        if w == 0 or abs(w) < min_weight or not -16384 <= w <= 32767:
            problem("bigrams.tsv: weight out of range: %r" % line)
        context = prev[2:].split("|") if prev.startswith("2:") else None
        if context is not None:
            if len(context) != 2 or not all(t in words for t in context):
                problem("bigrams.tsv: bad two-word context: %r" % line)
        elif prev != "^" and prev not in words:
            problem("bigrams.tsv: unknown previous word: %r" % line)
        if curr != "$" and curr not in words:
            problem("bigrams.tsv: unknown current word: %r" % line)
        if prev == "^" and curr == "$":
            problem("bigrams.tsv: bad start row: %r" % line)
        keys.append((prev, curr))
    if keys != sorted(set(keys)):
        problem("bigrams.tsv: rows not sorted or not unique")

    for name, single in (("s2t_chars.txt", True), ("s2t_phrases.txt", False),
                         ("s2t_protect.tsv", False)):
        sources = []
        for line in _read_rows(os.path.join(out_dir, name)):
            if "\t" not in line:
                problem("%s: no tab: %r" % (name, line))
                continue
            source, target = line.split("\t", 1)
            source = source.strip()
            targets = target.split()
            if not source or not targets or (single and len(source) != 1):
                problem("%s: bad line %r" % (name, line))
            if name == "s2t_protect.tsv" and (targets[:1] != [source] or len(source) < 2):
                problem("%s: not an identity phrase: %r" % (name, line))
            sources.append(source)
        if sources != sorted(set(sources)):
            problem("%s: rows not sorted or not unique" % name)

    figures = {
        "entries rows": len(lists["entries.tsv"]),
        "extra rows": len(lists["extra.tsv"]),
        "general_words rows": len(lists["general_words.tsv"]),
        "corpus_words rows": len(lists["corpus_words.tsv"]),
        "bigram rows": len(keys),
        "bigram ^ rows": sum(1 for p, _ in keys if p == "^"),
        "bigram $ rows": sum(1 for _, c in keys if c == "$"),
    }
    return problems, figures


EXPECTED = [
    # (statistic, figure measured on bookworm's packages) for a drift report
    ("rime rows", 65123),
    ("entries rows", 62000),
    ("pydict words", 84154),
    ("pydict readings", 88305),
    ("pydict readings not decoded", 0),
    ("extra rows", 21000),
    ("model unigrams", 71759),
    ("model bigrams", 2500000),
    ("entries multi-character words", 47953),
    ("entries multi-character words in the model", 47934),
    ("s2t chars (source != target)", 3883),
    ("s2t phrases (source != target)", 40000),
    ("s2t protect rows changed by the char table", 1663),
    ("general model pairs kept", 1328137),
    ("general model pairs added", 1057045),
    ("general model new words", 27985),
    ("general model context rows", 335302),
]
