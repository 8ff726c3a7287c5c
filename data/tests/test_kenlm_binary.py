#!/usr/bin/env python3
"""Tests of the KenLM binary reader (kenlm_binary.py): small trie models
written here, damaged copies of them, and the invariants of the real model
when the cache or the system holds it (standard library only)."""

import glob
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import kenlm_binary as kb  # noqa: E402
from vorn_data import general_model, pairs  # noqa: E402


def _pack_bits(entries, total_bits):
    """Little-endian bit packing of (value, bit offset within the entry)."""
    acc = 0
    for index, fields in enumerate(entries):
        for value, offset in fields:
            acc |= value << (index * total_bits + offset)
    size = ((len(entries)) * total_bits + 7) // 8 + 8
    return acc.to_bytes(size, "little")


def write_model(words, unigrams, bigrams, trigrams, compressed=True, prob_bits=4, backoff_bits=4):
    """A trie model in KenLM's binary layout (quantised; next pointers
    compressed or not). `words` without <unk>; unigrams {word: (prob,
    backoff)}; bigrams {(a, b): (prob, backoff)}; trigrams {(a, b, c): prob};
    the weights must be values of the tables below so that they survive
    quantisation. Returns the bytes."""
    by_hash = sorted(words, key=lambda w: kb.murmur_hash_64a(w.encode()))
    vocab = ["<unk>"] + by_hash
    ids = {w: i for i, w in enumerate(vocab)}
    n = len(vocab)
    # the trie is keyed by the last word first
    bi = sorted(((ids[b], ids[a]), v) for (a, b), v in bigrams.items())
    tri = sorted(((ids[c], ids[b], ids[a]), v) for (a, b, c), v in trigrams.items())
    counts = [n, len(bi), len(tri)]
    out = bytearray(kb.MAGIC.ljust(56, b"\0"))
    out += struct.pack("<fffII4xQ", 0.0, 1.0, -0.5, 1, 0xFFFFFFFF, 1)
    model_type = kb.QUANT_ARRAY_TRIE if compressed else kb.QUANT_TRIE
    out += kb.PARAMS.pack(3, 1.5, model_type, True, 1)
    out += struct.pack("<3Q", *counts)
    out += b"\0" * (-len(out) % 8)
    hashes = [kb.murmur_hash_64a(w.encode()) for w in by_hash]
    out += struct.pack("<Q", n - 1) + struct.pack("<%dQ" % n, *(hashes + [0]))
    # quantiser: probabilities -k/2 for k = 15..0, backoffs 0, 0, then -k/4
    probs = [-k / 2.0 for k in range(15, -1, -1)]
    backs = [-0.0, 0.0] + [-k / 4.0 for k in range(13, -1, -1)]
    assert prob_bits == backoff_bits == 4
    out += bytes([2, prob_bits, backoff_bits, 0, 0, 0, 0, 0])
    out += struct.pack("<16f", *probs) + struct.pack("<16f", *backs) + struct.pack("<16f", *probs)
    # unigrams: first index of the bigrams keyed by each word
    first = [0] * (n + 2)
    for w in range(n + 1):
        first[w] = sum(1 for (b, _), _ in bi if b < w)
    first[n + 1] = first[n]
    for w in range(n):
        p, bo = unigrams.get(vocab[w], (-99.0, 0.0))
        out += struct.pack("<ffQ", p, bo, first[w])
    out += struct.pack("<ffQ", 0.0, 0.0, first[n]) + struct.pack("<ffQ", 0.0, 0.0, first[n])
    # bigrams: word, backoff (low) and probability, next (into the trigrams)
    nexts = [sum(1 for (c, b, _), _ in tri if (c, b) < key) for key, _ in bi] + [len(tri)]
    word_bits = kb.required_bits(n)
    max_next = counts[2]
    if compressed:
        configured = 1
        required = kb.required_bits(max_next)
        chop = kb.KenLMModel._chop_bits(len(bi) + 1, max_next, configured)
        count = (max_next >> (required - chop)) + 1
        inline = required - chop
        offsets = [0] * count
        for k in range(1, count):
            offsets[k] = next((i for i, v in enumerate(nexts) if (v >> inline) >= k), len(nexts))
        head = bytes([0, configured]) + b"\0" * 6
        out += head + struct.pack("<%dQ" % count, *offsets) + b"\0" * 7
    else:
        inline = kb.required_bits(max_next)
    total = word_bits + 8 + inline
    entries = []
    for index, ((_, a), (p, bo)) in enumerate(bi):
        q = (probs.index(p) << 4) | (backs.index(bo) if bo != 0 else 0)
        entries.append([(a, 0), (q, word_bits), (nexts[index] & ((1 << inline) - 1), word_bits + 8)])
    entries.append([(nexts[-1] & ((1 << inline) - 1), word_bits + 8)])
    out += _pack_bits(entries, total)[: ((1 + len(bi)) * total + 7) // 8 + 8]
    total = word_bits + 4
    entries = [[(a, 0), (probs.index(p), word_bits)] for (_, _, a), p in tri]
    out += _pack_bits(entries + [[]], total)[: ((1 + len(tri)) * total + 7) // 8 + 8]
    for w in vocab:
        out += w.encode() + b"\0"
    return bytes(out)


WORDS = ["我们", "的", "朋友", "他", "靠近", "了", "。"]
UNIGRAMS = {"<unk>": (-5.0, 0.0), "我们": (-2.5, -0.5), "的": (-1.5, -0.25), "朋友": (-3.0, -0.75),
            "他": (-2.0, -0.5), "靠近": (-3.5, -1.0), "了": (-2.0, 0.0), "。": (-1.5, 0.0)}
BIGRAMS = {("我们", "的"): (-0.5, -0.25), ("的", "朋友"): (-2.0, -0.5), ("靠近", "他"): (-1.0, 0.0),
           ("他", "的"): (-1.0, -0.75), ("他", "。"): (-1.5, 0.0), ("靠近", "了"): (-1.5, 0.0),
           ("朋友", "。"): (-1.0, 0.0)}
TRIGRAMS = {("我们", "的", "朋友"): -1.0, ("他", "的", "朋友"): -1.5}


class SmallModel(unittest.TestCase):
    def read(self, compressed):
        data = write_model(WORDS, UNIGRAMS, BIGRAMS, TRIGRAMS, compressed)
        return kb.KenLMModel(data)

    def test_reads_back_what_was_written(self):
        for compressed in (True, False):
            with self.subTest(compressed=compressed):
                m = self.read(compressed)
                self.assertEqual(m.order, 3)
                self.assertEqual(sorted(m.words), sorted(["<unk>"] + WORDS))
                self.assertEqual({m.words[i]: u for i, u in enumerate(m.unigrams)}, UNIGRAMS)
                bigrams = {(m.words[a], m.words[b]): (p, bo) for (a, b), p, bo in m.ngrams(2)}
                self.assertEqual(bigrams, BIGRAMS)
                trigrams = {tuple(m.words[i] for i in ids): p for ids, p, bo in m.ngrams(3)}
                self.assertEqual(trigrams, TRIGRAMS)
                ids = m.ids
                self.assertEqual(m.bigram_logprob(ids["靠近"], ids["他"]), -1.0)
                # unseen pair: backoff of the context + unigram
                self.assertEqual(m.bigram_logprob(ids["我们"], ids["他"]), -0.5 + -2.0)

    def test_damaged_files_give_clear_errors(self):
        data = write_model(WORDS, UNIGRAMS, BIGRAMS, TRIGRAMS)
        cases = [
            ("empty", b""),
            ("bad magic", b"X" + data[1:]),
            ("other version", data[:49] + b"4" + data[50:]),
            ("half the header", data[:100]),
            ("cut in the tables", data[:len(data) // 2]),
            ("cut in the words", data[:-5]),
            ("a word changed", data[:-4] + b"x" + data[-3:]),
            ("bad model type", data[:0x60] + struct.pack("<I", 1) + data[0x64:]),
            ("huge counts", data[:0x6C] + struct.pack("<Q", 1 << 60) + data[0x74:]),
        ]
        for name, bad in cases:
            with self.subTest(name):
                with self.assertRaises(kb.KenLMError):
                    kb.KenLMModel(bad)


class GeneralModelRows(unittest.TestCase):
    """The dictionary script's rows from a general model (the small one)."""

    @classmethod
    def setUpClass(cls):
        cls.m = kb.KenLMModel(write_model(WORDS, UNIGRAMS, BIGRAMS, TRIGRAMS))
        cls.words = set(WORDS) - {"。"}

    def test_pair_weights_pruning_by_significance_and_words(self):
        # w = round(256 ln(P(b|a) / P(b))), kept when P(a) x P(b|a) x
        # |ln(P(b|a) / P(b))| clears the threshold: 我们 的 2.3e-3, 他 的
        # 1.2e-3, 的 朋友 7.3e-4, 靠近 他 7.3e-5, 靠近 了 1.2e-5; pairs with 。
        # are not words of the lists
        cases = [
            (5e-5, {("我们", "的"): 589, ("的", "朋友"): 589, ("他", "的"): 295,
                    ("靠近", "他"): 589}),
            (1e-3, {("我们", "的"): 589, ("他", "的"): 295}),
        ]
        for prune, want in cases:
            with self.subTest(prune=prune):
                stats = {}
                rows = general_model.general_model_pairs(self.m, self.words, prune, 32, stats)
                self.assertEqual(rows, want)
                self.assertEqual(stats["general model pairs dropped: below threshold"],
                                 5 - len(want))
        # a weight under the minimum leaves the pair out
        self.assertEqual(general_model.general_model_pairs(self.m, self.words, 1e-3, 590, {}), {})

    def test_merged_pairs_averaged_where_both_hold_them(self):
        model_rows = [("^", "我们", -40), ("我们", "的", 100), ("的", "$", 50), ("他", "了", 70),
                      ("他", "的", 40)]
        general = {("我们", "的"): 589, ("的", "朋友"): 589, ("他", "的"): -20, ("的", "$"): 90}
        stats = {}
        rows = pairs.merge_model_pairs(model_rows, general, stats)
        weights = {(a, b): w for a, b, w in rows}
        # the start and end rows stay the model's; a pair only the general
        # model holds is added; where both hold it the mean is taken, and a
        # mean under the minimum weight (40 and -20: 10) leaves the pair out
        self.assertEqual(weights, {("^", "我们"): -40, ("的", "$"): 50, ("我们", "的"): 345,
                                   ("他", "了"): 70, ("的", "朋友"): 589})
        self.assertEqual(len(rows), len(weights))
        self.assertEqual(stats["general model pairs also in the model"], 2)
        self.assertEqual(stats["general model pairs dropped: |mean| below minimum"], 1)

    def test_context_rows_add_to_the_stored_pair_by_significance(self):
        pair = {("的", "朋友"): 589}
        # 256 ln(P(朋友 | a 的) / P(朋友)) less the stored 589, kept when
        # P(a) x P(b|a) x P(c|a,b) x |w| / 256 clears the threshold: 我们 的
        # 朋友 2.3e-4, 他 的 朋友 3.6e-5
        cases = [(1e-3, []),
                 (1e-4, [("2:我们|的", "朋友", 590)]),
                 (1e-5, [("2:他|的", "朋友", 295), ("2:我们|的", "朋友", 590)])]
        for prune, want in cases:
            with self.subTest(prune=prune):
                stats = {}
                rows = general_model.general_model_context_rows(self.m, self.words, pair, prune,
                                                                32, stats)
                self.assertEqual(sorted(rows), want)
                self.assertEqual(stats["general model context rows"], len(want))


def _real_model():
    paths = glob.glob("/usr/lib/*/libime/zh_CN.lm")
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    paths += glob.glob(os.path.join(cache, "vorn", "data-packages", "libime-data-language-model",
                                    "usr", "lib", "*", "libime", "zh_CN.lm"))
    return paths[0] if paths else None


@unittest.skipUnless(_real_model(), "libime's model is not at hand")
class RealModel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.m = kb.load(_real_model())

    def test_probabilities_of_a_context_sum_to_at_most_one(self):
        m = self.m
        sums = {}
        for (a, _), p, _ in m.ngrams(2):
            sums[a] = sums.get(a, 0.0) + 10.0 ** p
        self.assertGreater(len(sums), 10000)
        self.assertLessEqual(max(sums.values()), 1.001)

    def test_known_pairs(self):
        m, ids = self.m, self.m.ids
        self.assertGreater(m.bigram_logprob(ids["我们"], ids["的"]), m.unigrams[ids["的"]][0])
        # after 靠近 the model expects 他 more than 它
        self.assertGreater(m.bigram_logprob(ids["靠近"], ids["他"]),
                           m.bigram_logprob(ids["靠近"], ids["它"]))
        self.assertGreater(m.bigram_logprob(ids["中华"], ids["人民"]), -1.5)


if __name__ == "__main__":
    unittest.main()
