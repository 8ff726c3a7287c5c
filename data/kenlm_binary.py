#!/usr/bin/env python3
"""Reader of KenLM's binary language-model format (standard library only).

Reads the quantised "trie" layout of format version 5, with or without
compressed next pointers (model types 3 and 5: `build_binary -q 8 -b 8
[-a 22] trie`), and yields what an n-gram model holds:
the vocabulary, each unigram's log10 probability and backoff, and the
explicit n-grams of the higher orders with their (dequantised) log10
probabilities and backoffs.

Layout (all little-endian; offsets from the start of the file):

- header: the magic "mmap lm http://kheafield.com/code format version 5\\n\\0"
  padded to 56 bytes; a sanity block (0.0f, 1.0f, -0.5f, u32 1, u32
  0xffffffff, u64 1) to 0x58; then order (u8), probing multiplier (f32),
  model type (u32), has vocabulary (bool), search version (u32), the counts
  of each order (u64 each), padded to a multiple of 8;
- vocabulary: u64 count of words without <unk>, then counts[0] u64 slots of
  the words' 64-bit MurmurHash (64A, seed 0) in ascending order; a word's id
  is its slot + 1 (<unk> is 0);
- quantiser (model types 3 and 5): version, probability bits and backoff bits
  (one byte each) in an 8-byte head, then for each middle order a table of
  2^prob_bits probabilities and one of 2^backoff_bits backoffs (f32), then
  the longest order's probability table;
- the trie, keyed by an n-gram's last word first, then by the words before
  it from the nearest one: unigrams as counts[0] + 2 records of (f32 log10
  prob, f32 log10 backoff, u64 index of the first bigram under it); each
  middle order: for compressed pointers (type 5) an 8-byte head (version 0,
  the configured bits), an array of u64 offsets giving the high bits of the
  next pointers and up to 7 bytes of padding, then bit-packed entries of
  (word id, quantised backoff in the low bits and probability above it, the
  low bits of the index of its first child), one more entry holding the
  final index; the last order's entries are (word id, quantised
  probability). The entry of path (c, b, a) holds P(c | a b) and, for a
  middle order, the backoff of the context "a b c";
- the words, NUL-terminated, in id order, after the model.

The reader checks every size against the file and raises KenLMError on a
file it cannot read, never reading past the end.
"""

import bisect
import struct

MAGIC = b"mmap lm http://kheafield.com/code format version 5\n\0"
SANITY = struct.Struct("<56sfffII4xQ")
PARAMS = struct.Struct("<B3xfI?3xI")
HEADER_START = SANITY.size  # 0x58

QUANT_TRIE, QUANT_ARRAY_TRIE = 3, 5

_U64 = struct.Struct("<Q")
_MASK64 = (1 << 64) - 1


class KenLMError(Exception):
    pass


def murmur_hash_64a(data, seed=0):
    """MurmurHash64A of bytes, as KenLM hashes its vocabulary."""
    m = 0xC6A4A7935BD1E995
    r = 47
    length = len(data)
    h = (seed ^ (length * m)) & _MASK64
    end = length - length % 8
    for (k,) in struct.iter_unpack("<Q", data[:end]):
        k = (k * m) & _MASK64
        k ^= k >> r
        k = (k * m) & _MASK64
        h ^= k
        h = (h * m) & _MASK64
    tail = data[end:]
    if tail:
        h ^= int.from_bytes(tail, "little")
        h = (h * m) & _MASK64
    h ^= h >> r
    h = (h * m) & _MASK64
    h ^= h >> r
    return h


def required_bits(max_value):
    return max_value.bit_length()


def _align8(x):
    return (x + 7) & ~7


class _Reader:
    def __init__(self, data):
        self.data = data

    def need(self, offset, size, what):
        if offset < 0 or size < 0 or offset + size > len(self.data):
            raise KenLMError("truncated file: %s needs bytes %d..%d of %d"
                             % (what, offset, offset + size, len(self.data)))


class BitPackedTable:
    """One order's bit-packed entries, decoded lazily by index."""

    def __init__(self, data, base, entries, word_bits, quant_bits, next_bits,
                 offsets=None):
        self.data = data
        self.base = base
        self.entries = entries
        self.word_bits = word_bits
        self.quant_bits = quant_bits
        self.next_bits = next_bits
        self.total_bits = word_bits + quant_bits + next_bits
        self.offsets = offsets  # compressed next pointers: high parts

    def fields(self, index):
        """(word id, quantised weights, next index) of entry `index` (the
        entry one past the last holds only the final next index)."""
        bit = index * self.total_bits
        (raw,) = _U64.unpack_from(self.data, self.base + (bit >> 3))
        raw >>= bit & 7
        word = raw & ((1 << self.word_bits) - 1)
        raw >>= self.word_bits
        quant = raw & ((1 << self.quant_bits) - 1)
        raw >>= self.quant_bits
        nxt = raw & ((1 << self.next_bits) - 1)
        if self.offsets is not None:
            high = bisect.bisect_right(self.offsets, index) - 1
            nxt |= high << self.next_bits
        return word, quant, nxt


class KenLMModel:
    """A KenLM binary trie model read into memory.

    Attributes: order, counts (per order, as stored, including the entries
    KenLM inserts for contexts a longer n-gram needs), words (id -> text,
    id 0 <unk>), unigrams (id -> (log10 prob, log10 backoff))."""

    def __init__(self, data):
        if isinstance(data, (bytes, bytearray)):
            data = memoryview(data)
        self.data = data
        r = _Reader(data)
        r.need(0, HEADER_START + PARAMS.size, "the header")
        magic = bytes(data[:len(MAGIC)])
        if magic != MAGIC:
            if bytes(data[:49]) == MAGIC[:49]:
                raise KenLMError("unsupported KenLM format version %r"
                                 % bytes(data[49:52]))
            raise KenLMError("not a KenLM binary model (bad magic)")
        (_, zero, one, minus_half, one_index, max_index, one64) = SANITY.unpack_from(data, 0)
        if (zero, one, minus_half, one_index, max_index, one64) != (0.0, 1.0, -0.5, 1, 0xFFFFFFFF, 1):
            raise KenLMError("KenLM model written on a machine of another byte order or layout")
        order, _mult, model_type, has_vocab, search_version = PARAMS.unpack_from(data, HEADER_START)
        if not 2 <= order <= 6:
            raise KenLMError("unsupported n-gram order %d" % order)
        if model_type not in (QUANT_TRIE, QUANT_ARRAY_TRIE):
            raise KenLMError("unsupported model type %d (only the quantised trie layouts are read)"
                             % model_type)
        if search_version != 1:
            raise KenLMError("unsupported trie version %d" % search_version)
        if not has_vocab:
            raise KenLMError("the model holds no vocabulary strings")
        self.order = order
        self.model_type = model_type
        counts_at = HEADER_START + PARAMS.size
        r.need(counts_at, 8 * order, "the n-gram counts")
        self.counts = list(struct.unpack_from("<%dQ" % order, data, counts_at))
        if self.counts[0] < 3 or any(c > len(data) * 8 for c in self.counts):
            raise KenLMError("implausible n-gram counts %r for a file of %d bytes"
                             % (self.counts, len(data)))
        pos = _align8(counts_at + 8 * order)

        # Vocabulary: sorted hashes.
        n_words = self.counts[0]
        r.need(pos, 8 + 8 * n_words, "the vocabulary")
        (stored,) = _U64.unpack_from(data, pos)
        if stored + 1 != n_words:
            raise KenLMError("vocabulary holds %d words, the counts say %d" % (stored + 1, n_words))
        self.hashes = struct.unpack_from("<%dQ" % stored, data, pos + 8)
        pos += 8 + 8 * n_words

        # Quantiser tables.
        r.need(pos, 8, "the quantiser head")
        version, prob_bits, backoff_bits = data[pos], data[pos + 1], data[pos + 2]
        if version != 2:
            raise KenLMError("unsupported quantiser version %d" % version)
        if not (2 <= prob_bits <= 25 and 2 <= backoff_bits <= 25):
            raise KenLMError("bad quantiser bits %d/%d" % (prob_bits, backoff_bits))
        size = (order - 2) * 4 * ((1 << prob_bits) + (1 << backoff_bits)) + 4 * (1 << prob_bits) + 8
        r.need(pos, size, "the quantiser tables")
        self.prob_tables, self.backoff_tables = [], []
        at = pos + 8
        for _ in range(order - 2):
            self.prob_tables.append(struct.unpack_from("<%df" % (1 << prob_bits), data, at))
            at += 4 << prob_bits
            self.backoff_tables.append(struct.unpack_from("<%df" % (1 << backoff_bits), data, at))
            at += 4 << backoff_bits
        self.prob_tables.append(struct.unpack_from("<%df" % (1 << prob_bits), data, at))
        self.prob_bits, self.backoff_bits = prob_bits, backoff_bits
        pos += size

        # Unigrams.
        r.need(pos, 16 * (n_words + 2), "the unigrams")
        self._unigram_at = pos
        uni = struct.unpack_from("<" + "ffQ" * (n_words + 1), data, pos)
        self.unigrams = [(uni[3 * i], uni[3 * i + 1]) for i in range(n_words)]
        self._unigram_next = uni[2::3]
        pos += 16 * (n_words + 2)

        # Middle orders and the longest.
        compressed = model_type == QUANT_ARRAY_TRIE
        word_bits = required_bits(n_words)
        self.tables = []
        for n in range(2, order + 1):
            entries = self.counts[n - 1]
            longest = n == order
            quant_bits = self.prob_bits if longest else self.prob_bits + self.backoff_bits
            offsets = None
            if longest:
                next_bits = 0
            else:
                max_next = self.counts[n]
                if compressed:
                    r.need(pos, 8, "the %d-gram pointer head" % n)
                    if data[pos] != 0:
                        raise KenLMError("unsupported pointer compression version %d" % data[pos])
                    configured = data[pos + 1]
                    required = required_bits(max_next)
                    chop = self._chop_bits(entries + 1, max_next, configured)
                    count = (max_next >> (required - chop)) + 1
                    size = 8 * (1 + count) + 7
                    r.need(pos, size, "the %d-gram pointer array" % n)
                    offsets = struct.unpack_from("<%dQ" % count, data, _align8(pos) + 8)
                    if any(offsets[i] > offsets[i + 1] for i in range(count - 1)):
                        raise KenLMError("the %d-gram pointer array is not sorted" % n)
                    next_bits = required - chop
                    pos += size
                else:
                    next_bits = required_bits(max_next)
            total = word_bits + quant_bits + next_bits
            if total > 57:
                raise KenLMError("entries of %d bits are not supported" % total)
            size = ((1 + entries) * total + 7) // 8 + 8
            r.need(pos, size, "the %d-grams" % n)
            self.tables.append(BitPackedTable(data, pos, entries, word_bits, quant_bits,
                                              next_bits, offsets))
            pos += size

        # The words, NUL-terminated, in id order.
        end = len(data)
        self.words = []
        at = pos
        for _ in range(n_words):
            nul = bytes(data[at:min(end, at + 4096)]).find(b"\0") if at < end else -1
            if nul < 0:
                raise KenLMError("truncated file: the vocabulary's words end early (%d of %d)"
                                 % (len(self.words), n_words))
            raw = bytes(data[at:at + nul])
            try:
                self.words.append(raw.decode("utf-8"))
            except UnicodeDecodeError:
                raise KenLMError("word %d is not UTF-8" % len(self.words)) from None
            at += nul + 1
        self._check_vocabulary()

    @staticmethod
    def _chop_bits(max_offset, max_next, configured):
        required = required_bits(max_next)
        best_chop, lowest = 0, None
        for chop in range(0, min(required, configured) + 1):
            change = (max_next >> (required - chop)) * 64 - max_offset * chop
            if lowest is None or change < lowest:
                lowest, best_chop = change, chop
        return best_chop

    def _check_vocabulary(self):
        if self.words[0] != "<unk>":
            raise KenLMError("word 0 is %r, not <unk>" % self.words[0])
        # Every word must hash to its own slot (a cheap sample of them, all
        # of them would take seconds).
        step = max(1, len(self.words) // 2000)
        for i in range(1, len(self.words), step):
            if murmur_hash_64a(self.words[i].encode("utf-8")) != self.hashes[i - 1]:
                raise KenLMError("word %d (%r) does not match its hash: the file is damaged"
                                 % (i, self.words[i]))
        self.ids = {w: i for i, w in enumerate(self.words)}

    def _range(self, n, index):
        """Range of the (n+1)-grams following entry `index` of order n."""
        if n == 1:
            nexts = self._unigram_next
            return nexts[index], nexts[index + 1]
        table = self.tables[n - 2]
        return table.fields(index)[2], table.fields(index + 1)[2]

    def _weights(self, n, quant):
        """(log10 prob, log10 backoff or None) of a quantised entry of order n."""
        if n == self.order:
            return self.prob_tables[-1][quant], None
        back = quant & ((1 << self.backoff_bits) - 1)
        prob = quant >> self.backoff_bits
        # backoffs 0 and 1 stand for 0.0 (without and with longer n-grams)
        return self.prob_tables[n - 2][prob], (0.0 if back < 2 else self.backoff_tables[n - 2][back])

    def ngrams(self, n):
        """Yields (word ids tuple in text order, log10 prob of the last word
        given the others, log10 backoff of the whole as a context or None)
        of every stored n-gram of order n >= 2. The trie is keyed by the
        last word first, then the words before it from the nearest: the
        n-grams come sorted by their last word, then by the word before it."""
        if not 2 <= n <= self.order:
            raise ValueError("order %d out of 2..%d" % (n, self.order))
        limit = [len(self.words)] + [t.entries for t in self.tables]

        def walk(level, index, path):
            begin, end = self._range(level, index)
            if not (begin <= end <= limit[level]):
                raise KenLMError("bad successor range %d..%d at order %d" % (begin, end, level + 1))
            table = self.tables[level - 1]
            last = -1
            for j in range(begin, end):
                word, quant, _ = table.fields(j)
                if word <= last or word >= len(self.words):
                    raise KenLMError("entries out of order or an unknown word at order %d"
                                     % (level + 1))
                last = word
                ids = path + (word,)
                if level + 1 == n:
                    prob, backoff = self._weights(n, quant)
                    yield ids[::-1], prob, backoff
                else:
                    yield from walk(level + 1, j, ids)

        for w in range(len(self.words)):
            yield from walk(1, w, (w,))

    def contexts(self, word_id):
        """[(id a, log10 P(word | a), log10 backoff of "a word")] of the
        stored bigrams that end in word_id."""
        begin, end = self._range(1, word_id)
        if not (begin <= end <= self.tables[0].entries):
            raise KenLMError("bad successor range of word %d" % word_id)
        out = []
        for j in range(begin, end):
            word, quant, _ = self.tables[0].fields(j)
            prob, backoff = self._weights(2, quant)
            out.append((word, prob, backoff))
        return out

    def bigram_logprob(self, a, b):
        """log10 P(b | a) of word ids as the model scores it (backing off
        to b's unigram when the pair is not stored)."""
        for word, prob, _ in self.contexts(b):
            if word == a:
                return prob
        return self.unigrams[a][1] + self.unigrams[b][0]


def load(path):
    with open(path, "rb") as f:
        return KenLMModel(f.read())


if __name__ == "__main__":
    import sys
    model = load(sys.argv[1])
    print("order", model.order, "counts", model.counts, "words", len(model.words))
    for w in sys.argv[2:]:
        i = model.ids.get(w)
        if i is None:
            print(w, "unknown")
            continue
        before = sorted(model.contexts(i), key=lambda t: -t[1])[:15]
        print(w, model.unigrams[i], [(model.words[a], round(p, 3)) for a, p, _ in before])
