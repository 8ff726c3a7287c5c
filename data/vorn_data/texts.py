"""Reading the counted texts: the pages of each kind (man pages, HTML,
language packs, message catalogs, gettext sources, raw text) cut into runs
of Han characters, less the development sets' clauses."""

import glob
import gzip
import hashlib
import html
import os
import re
import struct
import zipfile

from .common import PrepareError
from .packages import ALL_PACKAGES

# The development sets, whose clauses are never counted.
DEVSET_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "devset")

_HAN_RUN = re.compile("[\u4e00-\u9fff]+")
# A line break between two Han characters is only the source's wrapping.
_HAN_WRAP = re.compile("(?<=[\u4e00-\u9fff])[ \t]*\r?\n[ \t]*(?=[\u4e00-\u9fff])")
_HTML_DROP = re.compile(r"<!--.*?-->|<(script|style|head)\b.*?</\1\s*>", re.DOTALL | re.IGNORECASE)
_HTML_TAG = re.compile(r"<[^>]*>")
# Font and size changes and the zero-width mark sit inside running text;
# other escapes (special characters, strings, hyphens, spaces) break it.
_MAN_INLINE = re.compile(r"\\(f[BIRP1-4]|f\(..|f\[[^]]*\]|s[-+]?\d|&)")
_MAN_ESCAPE = re.compile(r"\\(\(..|\*.|[-e ])")


_XPI_TEXT = (".ftl", ".properties", ".dtd")


# Messages whose translation is the translators' names, not the program's text.
_MO_CREDITS = {b"translator-credits", b"NAME OF TRANSLATORS", b"Your names",
               b"EMAIL OF TRANSLATORS", b"Your emails"}


def mo_messages(data):
    """The translations (msgstr) of a compiled gettext catalog, in the file's
    order; plural forms are separate texts. The header (empty msgid) and the
    translators' credits are left out. Raises ValueError on a malformed file."""
    if len(data) < 20:
        raise ValueError("too short for a message catalog")
    magic = struct.unpack_from("<I", data)[0]
    order = "<" if magic == 0x950412DE else ">" if magic == 0xDE120495 else None
    if order is None:
        raise ValueError("not a message catalog")
    count, originals, translations = struct.unpack_from(order + "3I", data, 8)
    if max(originals, translations) + 8 * count > len(data):
        raise ValueError("string tables beyond the end of the file")

    def string(table, i):
        length, offset = struct.unpack_from(order + "2I", data, table + 8 * i)
        if offset + length > len(data):
            raise ValueError("string beyond the end of the file")
        return data[offset:offset + length]

    texts = []
    for i in range(count):
        msgid = string(originals, i).split(b"\0", 1)[0].rpartition(b"\x04")[2]
        if not msgid or msgid in _MO_CREDITS:
            continue
        texts.extend(t.decode("utf-8", "replace") for t in string(translations, i).split(b"\0"))
    return texts


def page_texts(path, kind):
    """The texts of one corpus file: a language pack (a zip archive) gives
    each of its text files in name order, a message catalog its translations
    (one page, a blank line after each), any other file its one page."""
    if kind == "mo":
        try:
            with open(path, "rb") as f:
                messages = mo_messages(f.read())
        except ValueError as e:
            raise PrepareError("%s: unreadable message catalog: %s" % (path, e))
        yield "".join(m + "\n\n" for m in messages)
        return
    if kind != "xpi":
        yield page_text(path, kind)
        return
    try:
        with zipfile.ZipFile(path) as pack:
            for name in sorted(pack.namelist()):
                if name.endswith(_XPI_TEXT):
                    yield pack.read(name).decode("utf-8", "replace")
    except (zipfile.BadZipFile, OSError) as e:
        raise PrepareError("%s: unreadable language pack: %s" % (path, e))


def po_messages(text):
    """The translations (msgstr) of a gettext source catalog, in the file's
    order; plural forms are separate texts. The header, the translators'
    credits, obsolete (#~) and untranslated messages are left out."""
    texts = []
    msgid = msgstr = None
    current = None

    def finish():
        if msgid and msgstr is not None and msgid.encode("utf-8") not in _MO_CREDITS:
            texts.extend(t for t in msgstr if t)

    def unquote(s):
        s = s.strip()
        if len(s) < 2 or s[0] != '"' or s[-1] != '"':
            return ""
        return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)),
                      s[1:-1])

    for line in text.split("\n"):
        line = line.strip()
        if line.startswith("msgid ") or line.startswith("msgctxt "):
            if current == "msgstr":
                finish()
                msgid = msgstr = None
            if line.startswith("msgid "):
                msgid, current = unquote(line[6:]), "msgid"
            else:
                current = "msgctxt"
        elif line.startswith("msgid_plural "):
            current = "msgid_plural"
        elif line.startswith("msgstr"):
            if msgstr is None:
                msgstr = []
            msgstr.append(unquote(line.partition(" ")[2]))
            current = "msgstr"
        elif line.startswith('"'):
            if current == "msgid":
                msgid += unquote(line)
            elif current == "msgstr":
                msgstr[-1] += unquote(line)
        elif not line or line.startswith("#"):
            if current == "msgstr":
                finish()
                msgid = msgstr = None
                current = None
    if current == "msgstr":
        finish()
    return texts


# The blocks of LaTeX's Chinese dummy text that are real modern prose.
_ZHLIPSUM_BLOCKS = ("zhufu", "aspirin")


def page_text(path, kind):
    if kind in ("po", "raw", "zhlipsum"):
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        if kind == "po":
            return "".join(m + "\n\n" for m in po_messages(text))
        if kind == "zhlipsum":
            blocks = re.split(r"^\+newzhlipsum\s*<\s*(\w+)\s*>", text, flags=re.MULTILINE)
            return "\n\n".join(body for name, body in zip(blocks[1::2], blocks[2::2])
                                if name in _ZHLIPSUM_BLOCKS)
        return text
    if kind == "man":
        with gzip.open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        lines = []
        for line in text.split("\n"):
            if line.startswith(".\\\"") or line.startswith("'\\\""):
                continue  # comment
            macro = line.startswith(".")
            if macro:
                line = line.partition(" ")[2]  # a macro's arguments stay, on their own
            lines.append(_MAN_ESCAPE.sub(" ", _MAN_INLINE.sub("", line)))
            if macro:
                lines.append("")
        return "\n".join(lines)
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return html.unescape(_HTML_TAG.sub("\n", _HTML_DROP.sub("\n", text)))


def devset_clauses():
    """The clauses of the development sets: never counted."""
    clauses = set()
    for path in sorted(glob.glob(os.path.join(DEVSET_DIR, "*.tsv"))):
        with open(path, encoding="utf-8") as f:
            for line in f:
                clause = line.split("\t", 1)[0].strip()
                if clause:
                    clauses.add(clause)
    return clauses


def corpus_runs(packages, stats):
    """The Han runs of every page, in a fixed order, less those that equal or
    contain a development-set clause."""
    held_out = devset_clauses()
    long_held = sorted((c for c in held_out if len(c) >= 6), key=lambda c: (-len(c), c))
    held_re = re.compile("|".join(map(re.escape, long_held))) if long_held else None
    runs = []
    seen = set()  # digests of the pages read: a page found twice counts once
    dropped = chars = repeated = 0
    for package, _, root in packages:
        patterns = next(p for name, p, _ in ALL_PACKAGES if name == package)
        kind = next(k for name, _, k in ALL_PACKAGES if name == package)
        for pattern in patterns:
            for path in sorted(glob.glob(os.path.join(root, pattern), recursive=True)):
                for page in page_texts(path, kind):
                    digest = hashlib.sha256(page.encode("utf-8")).digest()
                    if digest in seen:
                        repeated += 1
                        continue
                    seen.add(digest)
                    for run in _HAN_RUN.findall(_HAN_WRAP.sub("", page)):
                        if run in held_out or (held_re and held_re.search(run)):
                            dropped += 1
                            continue
                        runs.append(run)
                        chars += len(run)
    stats["corpus Han runs"] = len(runs)
    stats["corpus Han characters"] = chars
    stats["corpus runs dropped: development-set clause"] = dropped
    stats["corpus pages read twice (skipped)"] = repeated
    return runs

