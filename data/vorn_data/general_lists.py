"""General word lists: words with their frequencies in general text (the
Rime essay, jieba's dictionary), without readings, read into the lists'
scale: the new words they give, the frequencies they add and the shares of
homophones they move."""

import math
import os

from .packages import GENERAL_LISTS
from .sources import fetch_packages
from .counting import segment
from .texts import _HAN_RUN


def read_general_list(path, layout, stats, label):
    """{text: frequency} of a general word list: Han words only (every
    character in the CJK Unified Ideographs block); a word listed twice keeps
    the sum. Malformed lines are skipped and counted."""
    freq = {}
    bad = 0
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split("\t") if layout == "tab" else line.split()
            if len(fields) < 2:
                bad += 1
                continue
            text = fields[0].strip()
            try:
                value = float(fields[1])
            except ValueError:
                bad += 1
                continue
            if not (math.isfinite(value) and value > 0) or not _HAN_RUN.fullmatch(text):
                bad += 1
                continue
            freq[text] = freq.get(text, 0.0) + value
    stats["general %s words" % label] = len(freq)
    stats["general %s lines skipped" % label] = bad
    return freq


def merge_general_lists(lists):
    """One {text: frequency} from several general lists: each list rescaled to
    the first one's scale (the median ratio over the words of two or more
    characters both hold), then averaged over the lists that hold the word
    (a word one list lacks is not pulled down by it)."""
    if not lists:
        return {}
    base = lists[0]
    scaled = [base]
    for other in lists[1:]:
        ratios = sorted(base[t] / f for t, f in other.items() if len(t) > 1 and t in base)
        k = ratios[len(ratios) // 2] if ratios else 1.0
        scaled.append({t: f * k for t, f in other.items()})
    total = {}
    count = {}
    for freq in scaled:
        for t, f in freq.items():
            total[t] = total.get(t, 0.0) + f
            count[t] = count.get(t, 0) + 1
    return {t: total[t] / count[t] for t in total}


def general_scale(word_freq, general):
    """The lists' frequency units per general-list unit: the median of list
    frequency / general frequency over the words of two or more characters
    both hold (None when they share none)."""
    ratios = sorted(word_freq[t] / g for t, g in general.items()
                    if len(t) > 1 and word_freq.get(t, 0) > 0)
    return ratios[len(ratios) // 2] if ratios else None


def mix_char_shares(lists, general, mix, stats, max_chars=1, only_known=False, min_chars=1):
    """Among the words of one reading (homophones) of up to `max_chars`
    characters, moves each word's share of the group's frequency `mix` of
    the way to its share in the general list, the group's total unchanged: the
    counted texts' genre then decides less which of 他 and 它 comes first, and
    no word gains against longer words. With `only_known` the words the
    general list lacks keep their frequency and stay out of the group; words
    of fewer than `min_chars` characters are left as they are."""
    groups = {}
    for index, rows in enumerate(lists):
        for (text, syl), weight in rows.items():
            if only_known and text not in general:
                continue
            if min_chars <= len(text) <= max_chars and len(syl) == len(text):
                groups.setdefault(syl, []).append((index, text, weight))
    # a text's general weight shared among its readings as in the lists
    text_total = {}
    for members in groups.values():
        for _, text, weight in members:
            text_total[text] = text_total.get(text, 0.0) + weight
    moved = 0
    for syl, members in groups.items():
        total = sum(w for _, _, w in members)
        gen = [general.get(t, 0.0) * (w / text_total[t] if text_total[t] else 0.0)
               for _, t, w in members]
        gtotal = sum(gen)
        if total <= 0 or gtotal <= 0 or len(members) < 2:
            continue
        for (index, text, weight), g in zip(members, gen):
            new = (1 - mix) * weight + mix * total * g / gtotal
            lists[index][(text, syl)] = max(new, 1.0)
            moved += 1
    stats["general mix: words re-weighed among homophones"] = moved


def blend_general(lists, word_freq, general, factor, scale, stats):
    """Adds the general frequency of each word to its frequency in `lists`
    (word lists, (text, syllables) -> frequency): factor x scale x g, shared
    among the word's readings in proportion to their frequencies."""
    blended = 0
    for rows in lists:
        for (text, syl), weight in rows.items():
            g = general.get(text)
            if g and word_freq.get(text, 0) > 0:
                rows[(text, syl)] = weight + factor * scale * g * weight / word_freq[text]
                blended += 1
    stats["general words blended"] = blended


def general_new_words(general, word_freq, readings, inventory, factor, scale, min_freq, stats,
                      max_chars=4, clear_reading=0.9):
    """Words of the general list that the word lists lack: 2 to `max_chars`
    characters, general frequency at least `min_freq`, with a clear reading:
    the word splits into words of the lists by the most probable segmentation,
    and each part's most frequent reading holds at least `clear_reading` of
    its frequency (so 衣柜 reads yi gui from 衣 and 柜; a word with 长 or 行
    alone in it is left out). Frequency = factor x scale x its general one.
    Returns {(text, syllables): frequency}."""
    total = sum(word_freq.values())
    logp = {w: math.log(f / total) for w, f in word_freq.items() if f > 0}
    found = {}
    rare = unclear = 0
    for text, g in sorted(general.items()):
        if not 2 <= len(text) <= max_chars or text in word_freq:
            continue
        if g < min_freq:
            rare += 1
            continue
        parts = segment(text, logp, -math.inf)
        syllables = []
        for part in parts:
            options = readings.get(part, {})
            best = max(sorted(options), key=lambda s: options[s], default=None)
            if (best is None or options[best] < clear_reading * sum(options.values())
                    or any(x not in inventory for x in best)):
                break
            syllables.extend(best)
        else:
            if len(syllables) == len(text):
                found[(text, tuple(syllables))] = factor * scale * g
                continue
        unclear += 1
    stats["general new words: too rare"] = rare
    stats["general new words: no clear reading"] = unclear
    stats["general new words"] = len(found)
    return found


def to_simplified(freq, ts_phrases, ts_chars):
    """A general list in traditional characters turned into simplified ones:
    a word OpenCC's TSPhrases lists takes its target, any other word is
    converted character by character (TSCharacters, first target); words that
    meet keep the sum of their frequencies."""
    out = {}
    for text, f in freq.items():
        target = ts_phrases.get(text)
        simple = target[0] if target else "".join(ts_chars.get(c, [c])[0] for c in text)
        if len(simple) == len(text):
            out[simple] = out.get(simple, 0.0) + f
    return out

def fetch_general_lists(cache_dir, no_install, names, stats, ts_phrases, ts_chars):
    """The general lists of the packages `names` (downloaded into cache_dir
    and unpacked, never installed), in simplified characters, merged into one
    {text: frequency}."""
    lists = []
    for package, _, root in fetch_packages(cache_dir, no_install, names):
        path, layout, traditional = GENERAL_LISTS[package]
        freq = read_general_list(os.path.join(root, path), layout, stats, package)
        lists.append(to_simplified(freq, ts_phrases, ts_chars) if traditional else freq)
    return merge_general_lists(lists)
