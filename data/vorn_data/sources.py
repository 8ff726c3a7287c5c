"""The sources: the installed data packages the word lists, the trigram model
and the conversion tables come from (installed with apt-get when missing),
and the download cache of the counted packages (fetched with apt-get
download, unpacked with dpkg-deb, never installed)."""

import concurrent.futures
import glob
import os
import shutil
import subprocess

from .common import PrepareError, log
from .packages import held_out, package_globs, CORPUS_NAMES

# Sources: find the files, install the packages that provide them.

def find_sunpinyin_file(name):
    hits = sorted(glob.glob("/usr/lib/*/sunpinyin/data/" + name))
    return hits[0] if hits else "/usr/lib/x86_64-linux-gnu/sunpinyin/data/" + name


class Sources:
    def __init__(self, args):
        self.rime_dict = args.rime_dict or "/usr/share/rime-data/pinyin_simp.dict.yaml"
        self.pydict = args.pydict or find_sunpinyin_file("pydict_sc.bin")
        self.lm = args.lm or find_sunpinyin_file("lm_sc.t3g")
        self.opencc_dir = args.opencc_dir or "/usr/share/opencc"
        self.tslminfo = args.tslminfo or shutil.which("tslminfo") or "/usr/bin/tslminfo"
        self.opencc_dict = args.opencc_dict or shutil.which("opencc_dict") or "/usr/bin/opencc_dict"

    def ocd2(self, name):
        return os.path.join(self.opencc_dir, name + ".ocd2")

    def missing_packages(self):
        need = [
            (self.rime_dict, "rime-data-pinyin-simp"),
            (self.pydict, "sunpinyin-data"),
            (self.lm, "sunpinyin-data"),
            (self.tslminfo, "sunpinyin-utils"),
            (self.opencc_dict, "opencc"),
        ]
        for table in ("STCharacters", "STPhrases", "TSCharacters"):
            need.append((self.ocd2(table), "libopencc1.1"))
        missing = []
        for path, package in need:
            if not os.path.exists(path) and package not in missing:
                missing.append(package)
        return missing


def install_packages(packages):
    prefix = []
    if os.geteuid() != 0:
        if shutil.which("sudo") is None:
            raise PrepareError("missing packages (install them as root): " + " ".join(packages))
        prefix = ["sudo", "-n"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    install = prefix + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + packages
    log("installing: " + " ".join(packages))
    if subprocess.run(install, env=env, stdout=subprocess.DEVNULL).returncode == 0:
        return
    # The package lists may be missing or stale: refresh them once and retry.
    subprocess.run(prefix + ["apt-get", "update", "-qq"], env=env, check=False)
    if subprocess.run(install, env=env, stdout=subprocess.DEVNULL).returncode != 0:
        raise PrepareError("apt-get could not install: " + " ".join(packages))


def package_versions(packages):
    out = {}
    for p in packages:
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", p],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        out[p] = r.stdout.strip() if r.returncode == 0 and r.stdout.strip() else "?"
    return out


# ---------------------------------------------------------------------------
# OpenCC tables

def opencc_text(sources, name, work_dir):
    """Dumps one .ocd2 table to text and returns its lines (source, [targets])."""
    out = os.path.join(work_dir, name + ".txt")
    r = subprocess.run([sources.opencc_dict, "-i", sources.ocd2(name), "-o", out,
                        "-f", "ocd2", "-t", "text"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise PrepareError("opencc_dict failed on %s: %s" % (name, r.stderr.strip()))
    rows = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if "\t" not in line:
                continue
            source, targets = line.split("\t", 1)
            source = source.strip()
            targets = targets.split()
            if source and targets and not any(c.isspace() for c in source):
                rows[source] = targets
    os.remove(out)
    return rows


def convert_chars(text, table):
    return "".join(table.get(c, c) for c in text)

# ---------------------------------------------------------------------------
# The download cache of the counted packages.

def default_cache_dir():
    """Where downloaded packages are kept between builds: outside any build
    folder, so that a new or rebuilt one does not fetch them again."""
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "vorn", "data-packages")


def candidate_versions(packages):
    """{package: version apt would download} for the packages apt knows."""
    r = subprocess.run(["apt-cache", "policy"] + list(packages), stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    versions = {}
    package = None
    for line in r.stdout.splitlines():
        if line and not line[0].isspace() and line.endswith(":"):
            package = line[:-1].split(":")[0]
        elif package and line.strip().startswith("Candidate:"):
            version = line.split(":", 1)[1].strip()
            if version and version != "(none)":
                versions[package] = version
    return versions


def deb_file_version(version):
    """A version as apt-get download spells it in the file name."""
    return version.replace(":", "%3a")


def download_debs(cache_dir, packages, no_install):
    """The .deb of each package in cache_dir, keyed by package and version:
    the version apt would download now is fetched (apt-get download, into a
    folder of this process, then moved in) unless the cache holds it; older
    versions of it are removed then. Without an answer from apt (no package
    lists) the newest cached file serves. Returns {package: path}."""
    os.makedirs(cache_dir, exist_ok=True)

    def cached(package, version=None):
        pattern = "%s_%s_*.deb" % (package, deb_file_version(version) if version else "*")
        return sorted(glob.glob(os.path.join(cache_dir, pattern)))

    wanted = candidate_versions(packages)
    missing = [p for p in packages
               if not (cached(p, wanted[p]) if p in wanted else cached(p))]
    if missing:
        if no_install:
            raise PrepareError("packages not downloaded in %s: %s" % (cache_dir, " ".join(missing)))
        tmp = os.path.join(cache_dir, ".download%d" % os.getpid())
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        try:
            # one apt-get for them all: each run costs a reading of the package lists
            download = ["apt-get", "download", "-qq"] + [
                "%s=%s" % (p, wanted[p]) if p in wanted else p for p in missing]
            r = subprocess.run(download, cwd=tmp, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
            if r.returncode != 0:
                subprocess.run(["apt-get", "update", "-qq"], check=False,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                download = ["apt-get", "download", "-qq"] + missing
                r = subprocess.run(download, cwd=tmp, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
            for path in glob.glob(os.path.join(tmp, "*.deb")):
                os.replace(path, os.path.join(cache_dir, os.path.basename(path)))
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        still = [p for p in missing if not cached(p)]
        if r.returncode != 0 or still:
            raise PrepareError("apt-get download %s failed: %s"
                               % (" ".join(still or missing), r.stderr.strip()))
    debs = {}
    for p in packages:
        have = cached(p, wanted.get(p)) or cached(p)
        debs[p] = have[-1]
        for old in cached(p):
            if old != debs[p] and p in wanted:
                try:
                    os.remove(old)
                except OSError:
                    pass
    return debs


def fetch_corpus(corpus_dir, no_install, names=None):
    """Downloads (apt-get download, when absent) and unpacks (dpkg-deb -x) the
    documentation packages (those of `names`, default all) into corpus_dir;
    nothing is installed. Returns [(package, version, unpacked directory)]."""
    return fetch_packages(corpus_dir, no_install, CORPUS_NAMES if names is None else names)


def fetch_packages(corpus_dir, no_install, names):
    """Downloads and unpacks the counted packages `names` into corpus_dir,
    keeping only the files read. Returns [(package, version, unpacked directory)]."""
    refused = [p for p in names if held_out(p)]
    if refused:
        raise PrepareError("held-out packages are never counted: " + " ".join(refused))
    debs = download_debs(corpus_dir, names, no_install)

    def unpack(package):
        deb = debs[package]
        version = os.path.basename(deb)[len(package) + 1:].rsplit("_", 1)[0]
        unpacked = os.path.join(corpus_dir, package)
        stamp = os.path.join(unpacked, ".unpacked-from")

        def unpacked_already():
            try:
                with open(stamp, encoding="utf-8") as f:
                    return f.read() == os.path.basename(deb)
            except OSError:
                return False

        if not unpacked_already():
            # unpacked beside, stamped, then renamed: a stamped folder is complete
            tmp = "%s.tmp%d" % (unpacked, os.getpid())
            shutil.rmtree(tmp, ignore_errors=True)
            r = subprocess.run(["dpkg-deb", "-x", deb, tmp],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if r.returncode != 0:
                shutil.rmtree(tmp, ignore_errors=True)
                raise PrepareError("dpkg-deb -x %s failed: %s" % (deb, r.stderr.strip()))
            # only the pages read are kept (the packages unpack to over 1 GB)
            kept = tmp + ".kept"
            shutil.rmtree(kept, ignore_errors=True)
            for pattern in package_globs(package):
                for path in glob.glob(os.path.join(tmp, pattern), recursive=True):
                    if not os.path.isfile(path):
                        continue
                    target = os.path.join(kept, os.path.relpath(path, tmp))
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    shutil.copyfile(path, target)  # a link's target, not the link
            os.makedirs(kept, exist_ok=True)
            shutil.rmtree(tmp, ignore_errors=True)
            with open(os.path.join(kept, ".unpacked-from"), "w", encoding="utf-8") as f:
                f.write(os.path.basename(deb))
            shutil.rmtree(unpacked, ignore_errors=True)
            try:
                os.replace(kept, unpacked)
            except OSError:
                shutil.rmtree(kept, ignore_errors=True)
                if not unpacked_already():  # another run unpacked it meanwhile
                    raise
        return package, version, unpacked

    # unpacking is mostly decompression: a few at a time
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(unpack, names))

