"""The pair tables and their pruning: the sunpinyin trigram model's word
pairs (streamed from tslminfo), the threshold every pair of a model clears,
and the joining of the general model's pairs with the sunpinyin model's."""

import math
import subprocess

from .common import PrepareError, round_half_away

# The trigram model, streamed from tslminfo.


class ModelReader:
    """Streams `tslminfo -v -p` and stops after the bigram section."""

    def __init__(self, tslminfo, lm_path):
        self.proc = subprocess.Popen([tslminfo, "-v", "-p", lm_path], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, bufsize=1 << 20)
        self.declared = {}

    def sections(self):
        """Yields (order, None) at each section header "\\N-gram\\count",
        then (order, line) for its lines."""
        order = None
        for line in self.proc.stdout:
            if line.startswith(b"\\"):
                head, _, count = line[1:].strip().partition(b"\\")
                order = int(head.split(b"-")[0]) if head.endswith(b"-gram") else None
                self.declared[order] = int(count) if count.isdigit() else -1
                yield order, None
                continue
            yield order, line

    def close(self, finished):
        """Ends the dump; `finished` says whether it was read to its end."""
        self.proc.stdout.close()
        err = self.proc.stderr.read().decode("utf-8", "replace").strip()
        self.proc.stderr.close()
        status = self.proc.wait()
        if finished and status != 0:
            raise PrepareError("tslminfo failed (status %d): %s" % (status, err))


def pair_kept(joint, ln_ratio, prune, by):
    """Whether a pair of joint probability P(a) x P(b|a) whose weight is
    ln_ratio = ln(P(b|a) / P(b)) clears the threshold: by "joint", P(a,b)
    >= prune; by "significance", P(a,b) x |ln_ratio| >= prune (what leaving
    the pair out costs: the decoder then takes b's own probability after a,
    off by ln_ratio, as often as the pair is seen)."""
    if prune <= 0:
        return True
    if by == "significance":
        return joint * abs(ln_ratio) >= prune
    return joint >= prune


def model_pairs(sources, words, word_ids, punct_ids, prune, min_weight, stats):
    """Bigram rows (prev, curr, weight) from the model; `word_ids` are the ids
    of the words the lists hold. Pairs are kept when P(a) x P(b|a) >= prune
    (see pair_kept). The start rows ("^") come from the pairs after
    punctuation (the model's context 0 mixes sentence starts with "after an
    unknown token"), the end rows ("$") from the punctuation that follows a
    word. Returns the rows and the model's unigram probabilities."""
    unigram = {}
    backoff = {}
    rows = []
    punct_exp = {}      # a -> sum of explicit P(p|a) over punctuation p
    punct_uni = {}      # a -> sum of P(p) over those punctuation p
    start_exp = {}      # b -> sum of P(p) x P(b|p) over punctuation p with a pair (p, b)
    start_bow = {}      # b -> sum of P(p) x bow(p) over those punctuation p
    counts = dict(pairs=0, pruned=0, weak=0, no_word=0)
    reader = ModelReader(sources.tslminfo, sources.lm)
    read = {1: 0, 2: 0}
    finished = False
    try:
        for order, line in reader.sections():
            if line is None:
                if order is not None and order > 2:
                    break  # the trigrams are not needed
                continue
            if order == 1:
                f = line.split()
                if len(f) >= 3:
                    pu = float(f[1])
                    bow = float(f[2])
                    if not (0.0 <= pu <= 1.0 and 0.0 < bow < math.inf):
                        raise ValueError("probability out of range: %r" % line)
                    unigram[int(f[0])] = pu
                    backoff[int(f[0])] = bow
                    read[1] += 1
            elif order == 2:
                f = line.split()
                if len(f) < 3:
                    continue
                read[2] += 1
                a = int(f[0])
                b = int(f[1])
                p = float(f[2])
                counts["pairs"] += 1
                pa = unigram.get(a, 0.0)
                if b in punct_ids and a != 0:
                    punct_exp[a] = punct_exp.get(a, 0.0) + p
                    punct_uni[a] = punct_uni.get(a, 0.0) + unigram.get(b, 0.0)
                    continue
                if a in punct_ids:
                    if b in word_ids:
                        start_exp[b] = start_exp.get(b, 0.0) + pa * p
                        start_bow[b] = start_bow.get(b, 0.0) + pa * backoff.get(a, 1.0)
                    continue
                if b not in word_ids or (a != 0 and a not in word_ids):
                    counts["no_word"] += 1
                    continue
                pb = unigram.get(b, 0.0)
                if not (0.0 < p <= 1.0 and 0.0 < pb <= 1.0):
                    continue
                if not pair_kept(pa * p, math.log(p / pb), prune, "joint"):
                    counts["pruned"] += 1
                    continue
                w = round_half_away(256.0 * math.log(p / pb))
                if abs(w) < min_weight:
                    counts["weak"] += 1
                    continue
                if a == 0:
                    continue  # the start rows come from the pairs after punctuation
                rows.append((words[a], words[b], w))
        else:
            finished = True
    except (ValueError, IndexError) as e:
        raise PrepareError("malformed line in the dump of %s: %s" % (sources.lm, e))
    finally:
        reader.close(finished)
    for order in (1, 2):
        if read[order] == 0 or reader.declared.get(order) != read[order]:
            raise PrepareError("incomplete dump of %s: %d %d-grams read, %s declared"
                               % (sources.lm, read[order], order, reader.declared.get(order)))

    # End of input: P(punctuation | a) / P(punctuation), with the backed-off
    # probability for the punctuation marks the model has no pair for.
    p_punct = sum(unigram.get(i, 0.0) for i in punct_ids)
    end_pruned = 0

    def ratio_weight(p, base, mass):
        """round(256 x ln(p / base)), or None when p is no probability, the
        row's mass is below the pruning threshold or the weight is weak."""
        nonlocal end_pruned
        if not (p > 0.0 and math.isfinite(p)):
            return None
        if not pair_kept(mass, math.log(p / base), prune, "joint"):
            end_pruned += 1
            return None
        w = round_half_away(256.0 * math.log(p / base))
        return w if abs(w) >= min_weight else None

    if p_punct > 0:
        for a, pa in unigram.items():
            if a == 0 or a not in word_ids:
                continue
            p = punct_exp.get(a, 0.0) + backoff.get(a, 1.0) * (p_punct - punct_uni.get(a, 0.0))
            w = ratio_weight(p, p_punct, pa * p)
            if w is not None:
                rows.append((words[a], "$", w))
    # Start of input, taken as the start of a clause: P(b | punctuation) /
    # P(b), over the punctuation marks in proportion to their frequency, with
    # the backed-off probability for the marks the model has no pair (p, b) for.
    start_rows = 0
    if p_punct > 0:
        all_bow = sum(unigram.get(i, 0.0) * backoff.get(i, 1.0) for i in punct_ids)
        for b in sorted(word_ids):
            pb = unigram.get(b, 0.0)
            if b == 0 or not 0.0 < pb <= 1.0:
                continue
            p = (start_exp.get(b, 0.0) + (all_bow - start_bow.get(b, 0.0)) * pb) / p_punct
            w = ratio_weight(p, pb, p_punct * p)
            if w is not None:
                rows.append(("^", words[b], w))
                start_rows += 1
    stats["model unigrams"] = len(unigram)
    stats["model bigrams"] = counts["pairs"]
    stats["bigrams dropped: P(a) x P(b|a) below threshold"] = counts["pruned"] + end_pruned
    stats["bigrams dropped: |w| below minimum"] = counts["weak"]
    stats["bigrams rows: ^ from the pairs after punctuation"] = start_rows
    stats["bigrams dropped: not a word of the lists"] = counts["no_word"]
    return rows, unigram



def merge_model_pairs(bigram_rows, general, stats, min_weight=32):
    """The sunpinyin model's rows joined with a general model's pairs: the
    general pairs the model lacks are added, and where both hold the pair the
    mean of the two weights is taken (a mean weaker than min_weight leaves
    the pair out). The model's "^" and "$" rows stay as they are."""
    out = []
    both = 0
    weak = set()  # pairs whose mean is too weak: left out, not added again
    for a, b, w in bigram_rows:
        g = general.get((a, b))
        if a == "^" or b == "$" or g is None:
            out.append((a, b, w))
            continue
        both += 1
        mean = round_half_away((w + g) / 2.0)
        if abs(mean) >= min_weight:
            out.append((a, b, mean))
        else:
            weak.add((a, b))
    have = {(a, b) for a, b, _ in out} | weak
    added = [(a, b, w) for (a, b), w in general.items() if (a, b) not in have]
    stats["general model pairs also in the model"] = both
    stats["general model pairs dropped: |mean| below minimum"] = len(weak)
    stats["general model pairs added"] = len(added)
    out.extend(added)
    return out
