"""The stages in their order: the installed sources, the word lists and the
sunpinyin model's pairs, the general word lists, the general language
model, the counted texts, then the written inputs."""

import os
import time

from . import function_words
from .common import PrepareError, round_half_away, syllable_inventory, usable_word
from .counting import (corpus_new_words, corpus_pairs, raise_corpus_words, reading_frequencies,
                       text_frequencies)
from .general_lists import (blend_general, fetch_general_lists, general_new_words, general_scale,
                            mix_char_shares)
from .general_model import fetch_language_model, general_model_context_rows, general_model_pairs
from .outputs import write_inputs
from .packages import GENERAL_MODEL
from .pairs import merge_model_pairs, model_pairs
from .sources import (Sources, convert_chars, default_cache_dir, fetch_corpus, fetch_packages,
                      install_packages, opencc_text)
from .texts import corpus_runs
from .word_lists import (filter_traditional, merge_max, read_pydict, read_rime_dict,
                         traditional_only_chars)


def installed_sources(args):
    """The sources, their missing packages installed (unless --no-install)."""
    sources = Sources(args)
    missing = sources.missing_packages()
    if missing:
        if args.no_install:
            raise PrepareError("missing packages: " + " ".join(missing))
        install_packages(missing)
        sources = Sources(args)
        missing = sources.missing_packages()
        if missing:
            raise PrepareError("still missing after installation: " + " ".join(missing))
    return sources


def secondary_rows(words, readings, entries, stats):
    """(text, syllables, word id, cost) of the sunpinyin readings the main
    list lacks, less one-syllable readings of its characters (their cost is
    unreliable) and unusable texts."""
    entry_texts = {text for text, _ in entries}
    rows = []
    dropped_known = dropped_single = dropped_unusable = 0
    for word_id, syl, cost in readings:
        text = words[word_id]
        if not usable_word(text):
            dropped_unusable += 1
            continue
        if (text, syl) in entries:
            dropped_known += 1
            continue
        if len(syl) == 1 and text in entry_texts:
            dropped_single += 1
            continue
        rows.append((text, syl, word_id, cost))
    stats["extra dropped: reading already in entries"] = dropped_known
    stats["extra dropped: one-syllable reading of an entries character"] = dropped_single
    stats["extra dropped: unusable text"] = dropped_unusable
    return rows


def model_frequency_scale(entries, unigram, word_index, stats):
    """The main list's frequency per unit of the model's unigram probability:
    the median ratio weight / P(w) over the multi-character words both share."""
    weights_by_text = text_frequencies((entries,))
    ratios = sorted(weights_by_text[t] / unigram[word_index[t]]
                    for t in weights_by_text
                    if len(t) > 1 and weights_by_text[t] > 0 and t in word_index
                    and unigram.get(word_index[t], 0.0) > 0)
    if not ratios:
        raise PrepareError("the word lists share no word with the model")
    stats["entries multi-character words in the model"] = len(ratios)
    stats["entries multi-character words"] = sum(1 for t in weights_by_text if len(t) > 1)
    return ratios[len(ratios) // 2]


def general_list_words(args, general, lists, list_freq, stats):
    """The general lists' words the lists lack ({(text, syllables):
    frequency}), on the lists' scale."""
    gscale = general_scale(list_freq, general)
    if not gscale:
        return {}
    stats["general frequency scale"] = "%.4g" % gscale
    if args.general_new_words <= 0:
        return {}
    return general_new_words(general, list_freq, reading_frequencies(lists),
                             set(syllable_inventory()), args.general_new_factor, gscale,
                             args.general_new_words, stats)


def general_model_words(args, model_prob, model_scale, lists, general_found, stats):
    """Adds to `general_found` the general model's words the lists and the
    general lists lack, read like the general lists' new words; frequency =
    factor x scale x P(w)."""
    known_freq = text_frequencies(lists + (general_found,))
    model_stats = {}
    model_found = general_new_words(model_prob, known_freq, reading_frequencies(lists),
                                    set(syllable_inventory()), args.general_model_new_factor,
                                    model_scale, args.general_model_new_words, model_stats)
    for key, value in model_stats.items():
        stats[key.replace("general new", "general model new")] = value
    for key, freq in model_found.items():
        general_found[key] = general_found.get(key, 0.0) + freq


def count_texts(args, lists, list_freq, bigram_rows, stats, everyday):
    """The counted texts' stage: the words the lists lack found in them
    ({(text, syllables): frequency}), their pairs joined with `bigram_rows`
    (a counted row for a model pair replaces it), and the words' uses raised
    into the frequencies of `lists` and of the found words, a function word
    kept below a homophone that general text (`everyday`: {text: frequency}
    dicts) clearly prefers. Returns (found, bigram rows)."""
    cache_dir = args.corpus_dir or default_cache_dir()
    word_freq = text_frequencies(lists)
    packages = fetch_corpus(cache_dir, args.no_install, args.corpus_packages)
    stats["corpus packages"] = ", ".join("%s %s" % (p, v) for p, v, _ in packages)
    known = {(a, b): w for a, b, w in bigram_rows}
    runs = corpus_runs(packages, stats)
    story_runs = []
    if args.story_packages and args.story_weight > 0:
        story = fetch_packages(cache_dir, args.no_install, args.story_packages)
        stats["story packages"] = ", ".join("%s %s" % (p, v) for p, v, _ in story)
        story_stats = {}
        story_runs = corpus_runs(story, story_stats)
        for key, value in story_stats.items():
            stats[key.replace("corpus", "story")] = value
    found = {}
    if args.corpus_new_words:
        found = corpus_new_words(runs + story_runs, word_freq, reading_frequencies(lists),
                                 set(syllable_inventory()), args.corpus_new_words, stats,
                                 scale_freq=list_freq)
        # counted and raised below like any word of the lists
        for (text, _), freq in found.items():
            word_freq[text] = word_freq.get(text, 0.0) + freq
    rows, counts, base_counts = corpus_pairs(runs, word_freq, known, args.min_weight, stats,
                                             args.corpus_raise_pairs, story_runs,
                                             args.story_weight)
    # a corpus row for a model pair replaces it
    replace = {(a, b): w for a, b, w in rows}
    bigram_rows = [(a, b, replace.pop((a, b), w)) for a, b, w in bigram_rows]
    bigram_rows.extend((a, b, w) for (a, b), w in replace.items())
    if args.corpus_freq > 0:
        before_rows = function_words.row_frequencies(lists + (found,))
        raise_corpus_words(lists + (found,), word_freq, counts, args.corpus_freq, stats,
                           list_freq, base_counts)
        if args.function_word_order:
            function_words.keep_function_word_order(
                lists + (found,), before_rows,
                function_words.fetch_function_words(cache_dir, args.no_install, stats),
                everyday, stats)
    return found, bigram_rows


def build(args):
    started = time.monotonic()
    stats = {}
    sources = installed_sources(args)
    os.makedirs(args.out_dir, exist_ok=True)
    work_dir = args.out_dir
    cache_dir = args.corpus_dir or default_cache_dir()

    # Conversion tables.
    st_chars = opencc_text(sources, "STCharacters", work_dir)
    st_phrases = opencc_text(sources, "STPhrases", work_dir)
    ts_chars = opencc_text(sources, "TSCharacters", work_dir)
    trad_only = traditional_only_chars(st_chars, ts_chars)
    char_table = {c: t[0] for c, t in st_chars.items() if len(c) == 1}

    # Main list.
    rime_rows = read_rime_dict(sources.rime_dict, stats)
    rime_rows = filter_traditional(rime_rows, trad_only, stats, "rime")
    entries = merge_max(rime_rows)
    entry_texts = {text for text, _ in entries}
    stats["entries rows"] = len(entries)

    # Secondary list.
    words, readings = read_pydict(sources.pydict, stats)
    word_index = {w: i for i, w in enumerate(words) if w}
    extra_rows = secondary_rows(words, readings, entries, stats)

    # Model: unigrams give the secondary list its frequencies, bigrams the pairs.
    word_set = entry_texts | {text for text, _, _, _ in extra_rows}
    word_ids = {i for i, w in enumerate(words) if w in word_set}
    punct_ids = {word_index[p] for p in "，。！？；：、" if p in word_index}
    if len(punct_ids) != 7:
        raise PrepareError("the sunpinyin word list lacks some punctuation marks")
    bigram_rows, unigram = model_pairs(sources, words, word_ids, punct_ids,
                                       args.prune, args.min_weight, stats)

    # Frequencies of the secondary list on the main list's scale: the model's
    # unigram probability times that scale; a reading of cost c gets 2^-c of
    # it (the word list's cost is a log2 penalty of rarer readings).
    scale = model_frequency_scale(entries, unigram, word_index, stats)
    extra_rows = [(text, syl, max(1, round_half_away(scale * unigram.get(wid, 0.0) * 2.0 ** -cost)))
                  for text, syl, wid, cost in extra_rows]
    extra_rows = filter_traditional(extra_rows, trad_only, stats, "extra", entries.keys())
    extra = merge_max(extra_rows)
    stats["extra rows"] = len(extra)
    # Main-list rows whose simplified twin only the secondary list holds.
    entries = merge_max(filter_traditional([(t, s, w) for (t, s), w in entries.items()],
                                           trad_only, stats, "rime (twin in extra)", extra.keys()))
    entry_texts = {text for text, _ in entries}
    stats["entries rows"] = len(entries)
    stats["extra frequency scale"] = "%.4g" % scale

    # Bigram texts must be words of the final lists ("^"/"$" aside).
    final_words = entry_texts | {text for text, _ in extra}
    before = len(bigram_rows)
    bigram_rows = [r for r in bigram_rows
                   if (r[0] == "^" or r[0] in final_words) and (r[1] == "$" or r[1] in final_words)]
    stats["bigrams dropped: not a word of the lists"] += before - len(bigram_rows)
    lists = (entries, extra)
    list_freq = text_frequencies(lists)  # the lists' own frequencies: the scale of the counts

    # General word lists: the words the lists lack.
    general_found = {}
    general = None
    if args.general_lists:
        general = fetch_general_lists(cache_dir, args.no_install, args.general_lists, stats,
                                      opencc_text(sources, "TSPhrases", work_dir), ts_chars)
        general_found = general_list_words(args, general, lists, list_freq, stats)
        if not (args.corpus and args.function_word_order):
            general = None

    # The general language model: its words, word probabilities and pairs.
    general_model = model_prob = None
    if args.general_model_used:
        general_model = fetch_language_model(cache_dir, args.no_install, GENERAL_MODEL, stats)
        # P(w) of its words in simplified characters
        model_prob = {w: 10.0 ** p for w, (p, _) in
                      zip(general_model.words, general_model.unigrams)
                      if all("\u4e00" <= c <= "\u9fff" and c not in trad_only for c in w)}
        # the lists' frequency per unit of the model's probability
        model_scale = general_scale(list_freq, model_prob)
        if model_scale is None:
            raise PrepareError("%s shares no word of two or more characters with the lists"
                               % GENERAL_MODEL)
        stats["general model frequency scale"] = "%.4g" % model_scale
        if args.general_model_new_words > 0:
            general_model_words(args, model_prob, model_scale, lists, general_found, stats)
        if args.general_model_freq > 0:
            model_stats = {}
            blend_general(lists, text_frequencies(lists), model_prob, args.general_model_freq,
                          model_scale, model_stats)
            stats["general model words blended"] = model_stats["general words blended"]
        general_pairs = general_model_pairs(general_model,
                                            final_words | {t for t, _ in general_found},
                                            args.general_model_prune, args.min_weight, stats)
        bigram_rows = merge_model_pairs(bigram_rows, general_pairs, stats, args.min_weight)
        general_pairs = None
        if args.general_model_context_prune is None:
            general_model = None

    # The counted texts.
    found = {}  # words the lists lack, found in the corpus
    if args.corpus:
        found, bigram_rows = count_texts(args, lists + (general_found,), list_freq, bigram_rows,
                                         stats, [general or {}, model_prob or {}])
        general = None
    if model_prob is not None and args.general_model_char_mix > 0:
        model_stats = {}
        mix_char_shares(lists + (general_found, found), model_prob, args.general_model_char_mix,
                        model_stats, args.general_mix_chars, only_known=True)
        stats["general model mix: words re-weighed among homophones"] = model_stats[
            "general mix: words re-weighed among homophones"]
    if general_model is not None:
        weights = {(a, b): w for a, b, w in bigram_rows}
        bigram_rows.extend(general_model_context_rows(
            general_model, final_words | {t for t, _ in general_found} | {t for t, _ in found},
            weights, args.general_model_context_prune, args.min_weight, stats))
        general_model = None
    bigram_rows.sort(key=lambda r: (r[0], r[1]))
    stats["bigrams rows"] = len(bigram_rows)
    stats["bigrams rows: ^ (start of input)"] = sum(1 for r in bigram_rows if r[0] == "^")
    stats["bigrams rows: $ (end of input)"] = sum(1 for r in bigram_rows if r[1] == "$")

    # Conversion tables, and the identity phrases that keep phrases unconverted.
    protect = sorted(s for s, t in st_phrases.items() if t[0] == s and len(s) >= 2)
    stats["s2t chars (source != target)"] = sum(
        1 for c, t in st_chars.items() if len(c) == 1 and t[0][:1] != c)
    stats["s2t phrases (source != target)"] = sum(
        1 for s, t in st_phrases.items() if len(s) >= 2 and t[0] != s)
    stats["s2t protect rows"] = len(protect)
    stats["s2t protect rows changed by the char table"] = sum(
        1 for s in protect if convert_chars(s, char_table) != s)

    write_inputs(args.out_dir, entries, extra, found, general_found, bigram_rows,
                 st_chars, st_phrases, protect, args.general_lists, args.general_model_used)
    stats["seconds"] = "%.1f" % (time.monotonic() - started)
    return sources, stats
