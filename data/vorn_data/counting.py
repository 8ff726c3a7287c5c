"""Counting the texts: each Han run split into words of the lists, the
words the lists lack found in them, the word pairs counted and the words'
uses raised into their frequencies."""

import math

from .common import round_half_away

MAX_WORD_CHARS = 8  # the longest word the segmenter tries


def segment(run, logp, unknown):
    """Most probable split of a Han run into words of the lists (a character
    of no list is a word of its own at the `unknown` cost)."""
    n = len(run)
    best = [0.0] + [-math.inf] * n
    back = [0] * (n + 1)
    for i in range(1, n + 1):
        for j in range(max(0, i - MAX_WORD_CHARS), i):
            lp = logp.get(run[j:i])
            if lp is None:
                if i - j != 1:
                    continue
                lp = unknown
            score = best[j] + lp
            if score > best[i]:
                best[i] = score
                back[i] = j
    words = []
    i = n
    while i > 0:
        words.append(run[back[i]:i])
        i = back[i]
    words.reverse()
    return words


def segmented_runs(runs, word_freq):
    """Each run split into words of `word_freq` (text -> frequency) by the
    most probable segmentation."""
    total = sum(word_freq.values())
    logp = {w: math.log(f / total) for w, f in word_freq.items() if f > 0}
    unknown = math.log(0.5 / total)
    for run in runs:
        yield segment(run, logp, unknown)


def count_uses(words, uses):
    """Adds the uses of a segmented run's words to `uses`: every word, except
    that a one-character word beside another one-character word is not
    counted (such neighbours are most often pieces of a word the lists lack,
    显 + 式, not uses of the characters)."""
    for k, w in enumerate(words):
        if len(w) > 1 or not ((k and len(words[k - 1]) == 1)
                              or (k + 1 < len(words) and len(words[k + 1]) == 1)):
            uses[w] = uses.get(w, 0) + 1


def frequency_per_use(word_freq, uses):
    """The lists' frequency units per counted use: the median of frequency /
    uses over the words of two or more characters used at least 5 times
    (None when there is none)."""
    ratios = sorted(word_freq[t] / c for t, c in uses.items()
                    if c >= 5 and len(t) > 1 and word_freq.get(t, 0) > 0)
    return ratios[len(ratios) // 2] if ratios else None


NEW_WORD_MAX_CHARS = 4


def corpus_new_words(runs, word_freq, readings, inventory, min_count, stats, min_cohesion=0.5,
                     max_neighbour_share=0.5, clear_reading=0.9, scale_freq=None):
    """Words the lists lack, found in the runs: a string of 2 to 4 characters
    that the segmentation leaves as single characters side by side (笔 + 刷,
    拾 + 色 + 器), and that
    - is seen so at least `min_count` times, with no one word before it or
      after it in more than `max_neighbour_share` of them (else it is most
      often a piece of a longer string: 套接 of 套接字);
    - holds together: at every split of it into a left and a right part, one
      of the parts is seen inside it at least `min_cohesion` of the times the
      part is seen at all (counted as the same run of segments);
    - has a clear reading: each character's most frequent one-syllable
      reading in the lists (`readings`: text -> {syllables: frequency}) holds
      at least `clear_reading` of the character's frequency, and is a
      syllable of `inventory`.
    Returns {(text, syllables): frequency}, the frequency being its count x
    the lists' frequency per use (frequency_per_use of this segmentation), so
    that it weighs what a list word used as often weighs."""
    counts = {}  # runs of one-character segments, 1 to 4 long -> count
    neighbours = {}  # candidate -> (words before, words after)
    uses = {}
    for words in segmented_runs(runs, word_freq):
        count_uses(words, uses)
        for i in range(len(words)):
            for k in range(1, NEW_WORD_MAX_CHARS + 1):
                segments = words[i:i + k]
                if len(segments) < k or len(segments[-1]) != 1:
                    break
                text = "".join(segments)
                counts[text] = counts.get(text, 0) + 1
                if k == 1:
                    continue
                sides = neighbours.get(text)
                if sides is None:
                    sides = neighbours[text] = ({}, {})
                for side, j in ((sides[0], i - 1), (sides[1], i + k)):
                    if 0 <= j < len(words):
                        side[words[j]] = side.get(words[j], 0) + 1
    scale = frequency_per_use(word_freq if scale_freq is None else scale_freq, uses)
    found = {}
    rare = piece = loose = unclear = 0
    for text, (before, after) in sorted(neighbours.items()):
        c = counts[text]
        if c < min_count or text in word_freq or any(ch not in word_freq for ch in text):
            rare += 1
            continue
        if max(list(before.values()) + list(after.values()) + [0]) > max_neighbour_share * c:
            piece += 1
            continue
        if any(max(c / counts[text[:j]], c / counts[text[j:]]) < min_cohesion
               for j in range(1, len(text))):
            loose += 1
            continue
        syllables = []
        for ch in text:
            options = {s: f for s, f in readings.get(ch, {}).items() if len(s) == 1}
            best = max(sorted(options), key=lambda s: options[s], default=None)
            if (best is None or options[best] < clear_reading * sum(options.values())
                    or best[0] not in inventory):
                break
            syllables.extend(best)
        else:
            if scale:
                found[(text, tuple(syllables))] = scale * c
                continue
        unclear += 1
    stats["corpus new words: too rare or known"] = rare
    stats["corpus new words: piece of a longer string"] = piece
    stats["corpus new words: not cohesive"] = loose
    stats["corpus new words: no clear reading"] = unclear
    stats["corpus new words"] = len(found)
    return found


def corpus_pairs(runs, word_freq, known_pairs, min_weight, stats, raise_count=0,
                 story_runs=(), story_weight=1.0):
    """Pair rows counted in the runs: for c(a,b) >= 2, w = 256 x ln(P(b|a) / P(b))
    with P(b|a) = (c(a,b) - 0.5) / c(a) and P(b) = c(b) / N. Pairs in
    `known_pairs` (the model's, pair -> weight) keep their weight, unless seen
    `raise_count` times or more (0: never) with a higher weight here: then the
    row returned replaces the model's. Also
    returns the words' uses: their counts, where a one-character word counts
    only when neither neighbour is one character too; and the uses in `runs`
    alone. A run of `story_runs` counts `story_weight` times in every count;
    the thresholds (seen twice, `raise_count`, a use counted twice) are on the
    times a thing was seen."""
    unigrams = {}
    pairs = {}
    seen = {}  # pair -> times seen, whatever the weight
    uses = {}
    seen_uses = {}
    base_uses = {}
    for first, group, weight in ((True, runs, 1.0), (False, story_runs, story_weight)):
        for words in segmented_runs(group, word_freq):
            for k, w in enumerate(words):
                unigrams[w] = unigrams.get(w, 0) + weight
                if k:
                    key = (words[k - 1], w)
                    pairs[key] = pairs.get(key, 0) + weight
                    seen[key] = seen.get(key, 0) + 1
            used = {}
            count_uses(words, used)
            for w, c in used.items():
                uses[w] = uses.get(w, 0) + c * weight
                seen_uses[w] = seen_uses.get(w, 0) + c
        if first:
            base_uses = dict(uses)  # the measure of a use's weight: see raise_corpus_words
    # a use seen once counts once, whatever its weight (words are raised from 2)
    uses = {w: c if seen_uses[w] >= 2 else min(c, 1) for w, c in uses.items()}
    n = sum(unigrams.values())
    rows = []
    weak = known = raised = 0
    for (a, b), c in pairs.items():
        if seen[(a, b)] < 2 or a not in word_freq or b not in word_freq:
            continue
        w = round_half_away(256.0 * math.log(((c - 0.5) / unigrams[a]) / (unigrams[b] / n)))
        if (a, b) in known_pairs:
            if (raise_count and seen[(a, b)] >= raise_count and w > known_pairs[(a, b)]
                    and abs(w) >= min_weight):
                rows.append((a, b, w))
                raised += 1
            known += 1
            continue
        if abs(w) < min_weight:
            weak += 1
            continue
        rows.append((a, b, w))
    stats["corpus words"] = n
    stats["corpus pairs seen twice or more"] = sum(1 for c in pairs.values() if c >= 2)
    stats["corpus pairs already in the model"] = known
    stats["corpus pairs already in the model, raised"] = raised
    stats["corpus pairs dropped: |w| below minimum"] = weak
    stats["corpus pair rows"] = len(rows)
    return rows, uses, base_uses


def text_frequencies(lists):
    """{text: frequency} summed over the readings of `lists` ((text,
    syllables) -> frequency), as the dictionary finally holds them."""
    total = {}
    for rows in lists:
        for (text, _), weight in rows.items():
            total[text] = total.get(text, 0.0) + weight
    return total




def raise_corpus_words(lists, word_freq, counts, factor, stats, scale_freq=None,
                       scale_counts=None):
    """Adds the documentation's use of a word to its frequency in `lists`
    (word lists, (text, syllables) -> frequency): a word seen c >= 2 times
    gains factor x scale x c, shared among its readings in proportion to their
    frequencies, where scale is the lists' frequency per use (measured on
    `scale_freq`, the lists' own frequencies before anything was blended in,
    default `word_freq`)."""
    scale = frequency_per_use(word_freq if scale_freq is None else scale_freq,
                              counts if scale_counts is None else scale_counts)
    if scale is None:
        return
    raised = 0
    for rows in lists:
        for (text, syl), weight in rows.items():
            c = counts.get(text, 0)
            if c >= 2 and word_freq.get(text, 0) > 0:
                rows[(text, syl)] = weight + factor * scale * c * weight / word_freq[text]
                raised += 1
    stats["corpus word frequency scale"] = "%.4g" % scale
    stats["corpus words raised"] = raised


def reading_frequencies(lists):
    """{text: {syllables: frequency}} summed over the word lists `lists`
    ((text, syllables) -> frequency)."""
    readings = {}
    for rows in lists:
        for (text, syl), weight in rows.items():
            by_reading = readings.setdefault(text, {})
            by_reading[syl] = by_reading.get(syl, 0.0) + weight
    return readings
