#!/usr/bin/env python3
"""Builds the decoder's development sets in data/devset/.

Three sets, each from pinned Debian packages:
  gimp     clauses.tsv     the GIMP manual (gimp-help-zh-cn, HTML pages),
                           300 clauses of 2..20 characters
  gnome    gnome_help.tsv  the GNOME desktop help (gnome-user-docs, Mallard
                           pages), 600 clauses of 2..30 characters
  wesnoth  narrative.tsv   the story and dialogue of Wesnoth's campaigns
                           (wesnoth-1.16-*, message catalogs), 600 clauses
                           of 2..30 characters

Steps (all scratch files go under build/devset/ of the repository):
  1. apt-get download the pinned packages and unpack them with dpkg-deb -x
     (nothing is installed);
  2. npm install the pinned pinyin-pro into a scratch node_modules;
  3. take the text of every page, split it into clauses at punctuation,
     brackets, quotes, line breaks and block-element boundaries, keep clauses
     of MIN..MAX Han characters (U+4E00..U+9FFF), de-duplicate;
  4. get each clause's toneless pinyin from pinyin-pro (whole clause at once,
     so that it can pick readings of polyphones from context; ü as "v"),
     apply the few reading fixes below, drop clauses with a syllable outside
     the engine's inventory (engine/pinyin/syllable.cpp) and clauses holding
     one of the translation's known misspellings;
  5. pick COUNT clauses spread over the pages: pages and clauses are ordered by
     SHA-256 of "SEED:name", then each page in turn gives its next clause not
     yet chosen, round after round, until COUNT are chosen.

The output is the chosen clauses in the order chosen, one per line:
"clause TAB space-separated syllables". Standard library only; needs
apt-get, dpkg-deb, npm and node on PATH. The message catalogs are read
with the dictionary script's parser (data/vorn_data/texts.py).
"""

import argparse
import hashlib
import html
import json
import re
import shutil
import subprocess
import sys
from collections import Counter
from pathlib import Path

PINYIN_PRO_VERSION = "3.29.5"
INVENTORY_SIZE = 418

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent

# Elements that sit inside running text: their tags are removed without a
# break, so "按<span>下</span>" stays one clause. Every other tag (p, td, li,
# br, img, headings, ...) ends the clause.
HTML_INLINE = {"a", "span", "strong", "em", "b", "i", "u", "code", "tt",
               "acronym", "abbr", "sup", "sub", "small", "big", "font", "q"}
# The same for Mallard (the GNOME help's page format).
MALLARD_INLINE = {"gui", "guiseq", "em", "link", "key", "keyseq", "app", "cmd",
                  "code", "file", "sys", "input", "output", "var", "span"}

# The same for the Wesnoth set (the fixes above are software terms: 命令行事 is
# not 命令行).
WESNOTH_FIXES = {
    "行进": "xing jin",    # pinyin-pro gives hang jin after 中
    "船长": "chuan zhang",  # captain; pinyin-pro gives chang
    # the adverbial 地 is typed de (pinyin-pro gives di)
    "坚定地": "jian ding de", "异议地": "yi yi de", "一意地": "yi yi de",
    "傲慢地": "ao man de", "高兴地": "gao xing de",
    # 得 as "must" is dei (pinyin-pro gives de)
    "我得去": "wo dei qu", "还是得": "hai shi dei", "工程得": "gong cheng dei",
    "我们得回": "wo men dei hui",
}

# The campaigns of Wesnoth 1.16 (the translations of each are in its own package).
WESNOTH_CAMPAIGNS = ("did", "dm", "dw", "ei", "httt", "l", "low", "nr", "sof", "sota",
                     "sotbe", "thot", "trow", "tsg", "ttb", "utbs")

# One set: its packages, where its pages lie, how clauses are chosen.
SETS = {
    "gimp": dict(package="gimp-help-zh-cn", version="2.10.34-2",
                 subdir="usr/share/gimp/2.0/help/zh_CN", glob="*.html",
                 inline=HTML_INLINE, min_len=2, max_len=20, seed=9, count=300,
                 out="clauses.tsv"),
    "gnome": dict(package="gnome-user-docs", version="43.0-2",
                  subdir="usr/share/help/zh_CN/gnome-help", glob="*.page",
                  inline=MALLARD_INLINE, min_len=2, max_len=30, seed=9, count=600,
                  out="gnome_help.tsv"),
    # A "page" is one message of a campaign's catalog; only messages holding a
    # sentence (one of the marks in "sentence") are read, which leaves out the
    # names of characters, places and units and the objectives' labels. The
    # ellipsis, dashes and the wave dash end a clause too; the middle dot of
    # transliterated names does not, so a clause holding a full name is dropped.
    "wesnoth": dict(packages=[("wesnoth-1.16-" + c, "1:1.16.9-1") for c in WESNOTH_CAMPAIGNS],
                    subdir="usr/share/games/wesnoth/1.16/locale/zh_CN/LC_MESSAGES",
                    glob="wesnoth-*.mo", kind="mo", sentence="，。！？；",
                    extra_split="…—～~", fixes=WESNOTH_FIXES, min_len=2, max_len=30, seed=9, count=600,
                    out="narrative.tsv"),
}

# Clause boundaries: Chinese and ASCII punctuation, brackets, quotes, line breaks.
SPLIT_CHARS = ("，。！？；：、"
               ",.!?;:"
               "（）()［］[]｛｝{}【】〔〕《》〈〉<>「」『』"
               "“”‘’\"'＂＇"
               "\n\r\u2028\u2029")
SPLIT_RE = re.compile("[" + re.escape(SPLIT_CHARS) + "]+")
HAN_RE = re.compile(r"[\u4e00-\u9fff]+")
DROP_RE = re.compile(r"<!--.*?-->|<(script|style|head)\b.*?</\1\s*>",
                     re.DOTALL | re.IGNORECASE)
# Readings pinyin-pro gets wrong in these pages, found by reading the chosen
# clauses of both sets: the word's syllables replace pinyin-pro's wherever the word occurs.
READING_FIXES = {
    "重置": "chong zhi",        # reset; pinyin-pro gives zhong zhi
    "选择": "xuan ze",          # in 选择菜单 pinyin-pro reads 择菜 as zhai cai
    "命令行": "ming ling hang",  # command line; pinyin-pro gives xing
    "重命名": "chong ming ming",  # rename; pinyin-pro gives zhong
    "粘贴": "zhan tie",          # paste; pinyin-pro gives nian
}

# Misspellings in the translation (帮组 for 帮助, 虑镜 for 滤镜, 杨红 for 洋红):
# the decoder cannot be expected to type them, so clauses holding them go.
SOURCE_TYPOS = ("帮组", "虑镜", "杨红")

TAG_RE = re.compile(r"</?\s*([A-Za-z][A-Za-z0-9]*)\b[^>]*>|<[!?][^>]*>")


def log(msg):
    print(msg, file=sys.stderr)


def run(cmd, cwd=None, **kw):
    log("+ " + " ".join(str(c) for c in cmd))
    try:
        return subprocess.run(cmd, cwd=cwd, check=True, **kw)
    except FileNotFoundError:
        sys.exit(f"{cmd[0]} is not installed")
    except subprocess.CalledProcessError as e:
        if e.stderr:
            log(e.stderr if isinstance(e.stderr, str) else e.stderr.decode(errors="replace"))
        hint = " (run 'apt-get update' first?)" if cmd[0] == "apt-get" else ""
        sys.exit(f"{cmd[0]} failed with status {e.returncode}{hint}")


def packages_of(recipe):
    return recipe.get("packages") or [(recipe["package"], recipe["version"])]


def fetch_package(work, package, version, subdir):
    """Downloads (if absent) and unpacks one package; returns its page dir."""
    # apt writes an epoch's colon as %3a in the file name
    deb = work / f"{package}_{version.replace(':', '%3a')}_all.deb"
    if not deb.is_file():
        run(["apt-get", "download", f"{package}={version}"], cwd=work)
    unpacked = work / f"pkg-{package}"
    if unpacked.exists():
        shutil.rmtree(unpacked)
    run(["dpkg-deb", "-x", str(deb), str(unpacked)])
    return unpacked / subdir


def install_pinyin_pro(work):
    npm_dir = work / "npm"
    npm_dir.mkdir(exist_ok=True)
    pkg_json = npm_dir / "node_modules" / "pinyin-pro" / "package.json"
    if not (pkg_json.is_file()
            and json.loads(pkg_json.read_text())["version"] == PINYIN_PRO_VERSION):
        run(["npm", "install", "--no-audit", "--no-fund", "--no-save",
             f"pinyin-pro@{PINYIN_PRO_VERSION}"], cwd=npm_dir)
    return npm_dir / "node_modules"


def load_inventory():
    src = (REPO / "engine/pinyin/syllable.cpp").read_text(encoding="utf-8")
    block = re.search(r"kRows\[[^\]]*\]\s*=\s*\{(.*?)\n\};", src, re.DOTALL)
    if not block:
        sys.exit("cannot find kRows in engine/pinyin/syllable.cpp")
    syllables = re.findall(r'\{"([a-z]+)",\s*\d+,\s*\d+\}', block.group(1))
    if len(syllables) != INVENTORY_SIZE or len(set(syllables)) != INVENTORY_SIZE:
        sys.exit(f"expected {INVENTORY_SIZE} distinct syllables, found {len(syllables)}")
    return set(syllables)


def page_text(markup, inline):
    """Text of a page with clause-ending elements turned into line breaks."""
    markup = DROP_RE.sub("\n", markup)

    def tag(m):
        name = (m.group(1) or "").lower()
        return "" if name in inline else "\n"

    return html.unescape(TAG_RE.sub(tag, markup))


def clauses_of(text, min_len, max_len, extra_split=""):
    split = (re.compile("[" + re.escape(SPLIT_CHARS + extra_split) + "]+")
             if extra_split else SPLIT_RE)
    for piece in split.split(text):
        piece = piece.strip(" \t\u3000\u00a0")
        if min_len <= len(piece) <= max_len and HAN_RE.fullmatch(piece):
            yield piece


def pages_of(help_dir, recipe):
    """(name, text) of each page: a file of markup, or one message of a
    catalog that holds a sentence (named catalog:index)."""
    for path in sorted(help_dir.glob(recipe["glob"])):
        if recipe.get("kind") != "mo":
            yield path.name, page_text(path.read_text(encoding="utf-8"), recipe["inline"])
            continue
        sys.path.insert(0, str(HERE.parent))
        from vorn_data.texts import mo_messages
        for i, message in enumerate(mo_messages(path.read_bytes())):
            if any(mark in message for mark in recipe["sentence"]):
                # markup of the game's rich text and line breaks end a clause
                yield f"{path.stem}:{i}", TAG_RE.sub("\n", message)


def extract(help_dirs, recipe):
    """Returns ({page: [clauses in order of appearance]}, pages_read)."""
    by_page = {}
    count = 0
    for help_dir in help_dirs:
        for name, text in pages_of(help_dir, recipe):
            count += 1
            found = dict.fromkeys(clauses_of(text, recipe["min_len"], recipe["max_len"],
                                             recipe.get("extra_split", "")))
            if found:
                by_page[name] = list(found)
    return by_page, count


def to_pinyin(clauses, node_modules):
    proc = run(["node", str(HERE / "pinyin.cjs"), str(node_modules)],
               input="".join(c + "\n" for c in clauses),
               capture_output=True, text=True, encoding="utf-8")
    rows = [json.loads(line) for line in proc.stdout.splitlines()]
    if len(rows) != len(clauses):
        sys.exit(f"pinyin-pro returned {len(rows)} rows for {len(clauses)} clauses")
    return rows


def fix_readings(clause, syllables, fixes):
    """Applies the set's reading fixes; returns the corrected list (a new one)."""
    out = list(syllables)
    if len(out) != len(clause):
        return out
    for word, reading in fixes.items():
        fixed = reading.split()
        start = clause.find(word)
        while start >= 0:
            out[start:start + len(word)] = fixed
            start = clause.find(word, start + 1)
    return out


def key(seed, name):
    return hashlib.sha256(f"{seed}:{name}".encode("utf-8")).hexdigest()


def pick(by_page, seed, count):
    """Round-robin over pages in hashed order, each page offering its clauses
    in hashed order; a clause already chosen from another page is skipped."""
    pages = sorted(by_page, key=lambda p: key(seed, p))
    queues = {p: sorted(by_page[p], key=lambda c: key(seed, c)) for p in pages}
    chosen = {}  # clause -> page it was taken for
    while len(chosen) < count:
        took = False
        for p in pages:
            q = queues[p]
            while q and q[0] in chosen:
                q.pop(0)
            if q:
                chosen[q.pop(0)] = p
                took = True
                if len(chosen) == count:
                    break
        if not took:
            sys.exit(f"only {len(chosen)} clauses available, {count} wanted")
    return chosen


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--set", choices=sorted(SETS), action="append",
                    help="the set to build (repeatable; default: all)")
    ap.add_argument("--work", type=Path, default=REPO / "build" / "devset",
                    help="scratch directory (default: build/devset)")
    ap.add_argument("--out", type=Path, help="output file (only with one --set)")
    ap.add_argument("--seed", type=int, help="the set's seed instead of its own")
    ap.add_argument("--count", type=int, help="clauses to choose instead of the set's number")
    args = ap.parse_args()
    names = args.set or sorted(SETS)
    if args.out and len(names) != 1:
        sys.exit("--out needs exactly one --set")

    args.work.mkdir(parents=True, exist_ok=True)
    work = args.work.resolve()
    inventory = load_inventory()
    node_modules = install_pinyin_pro(work)
    for name in names:
        recipe = SETS[name]
        build_set(name, recipe, work, inventory, node_modules,
                  out=args.out or HERE / recipe["out"],
                  seed=recipe["seed"] if args.seed is None else args.seed,
                  count=recipe["count"] if args.count is None else args.count)


def build_set(name, recipe, work, inventory, node_modules, out, seed, count):
    packages = packages_of(recipe)
    log(f"=== set {name}: " + ", ".join(f"{p} {v}" for p, v in packages))
    help_dirs = [fetch_package(work, p, v, recipe["subdir"]) for p, v in packages]
    by_page, page_count = extract(help_dirs, recipe)
    clauses = list(dict.fromkeys(c for cs in by_page.values() for c in cs))
    raw = dict(zip(clauses, to_pinyin(clauses, node_modules)))
    readings = {c: fix_readings(c, raw[c], recipe.get("fixes", READING_FIXES)) for c in clauses}
    fixed = [c for c in clauses if readings[c] != raw[c]]

    typos = [c for c in clauses if any(t in c for t in SOURCE_TYPOS)]
    dropped = [c for c in clauses
               if len(readings[c]) != len(c)
               or any(s not in inventory for s in readings[c])]
    bad = set(dropped) | set(typos)
    usable = {p: [c for c in cs if c not in bad] for p, cs in by_page.items()}
    usable = {p: cs for p, cs in usable.items() if cs}

    chosen = pick(usable, seed, count)
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for c in chosen:
            f.write(f"{c}\t{' '.join(readings[c])}\n")

    lengths = Counter(len(c) for c in chosen)
    log(f"pages read: {page_count}, pages with a clause: {len(by_page)}")
    log(f"distinct Han clauses of {recipe['min_len']}..{recipe['max_len']} characters: {len(clauses)}")
    log(f"dropped for a syllable outside the inventory: {len(dropped)}")
    for c in dropped:
        log(f"  {c}\t{' '.join(readings[c])}")
    log(f"dropped for a misspelling in the source: {len(typos)}")
    for c in typos:
        log(f"  {c}")
    log(f"readings corrected: {len(fixed)}")
    for c in fixed:
        log(f"  {c}\t{' '.join(raw[c])} -> {' '.join(readings[c])}")
    log(f"kept: {len(clauses) - len(bad)} on {len(usable)} pages")
    log(f"chosen: {len(chosen)} from {len(set(chosen.values()))} pages, "
        f"{sum(len(c) for c in chosen)} characters")
    log("length histogram: " + " ".join(f"{k}:{lengths[k]}" for k in sorted(lengths)))
    log(f"wrote {out}")


if __name__ == "__main__":
    main()
