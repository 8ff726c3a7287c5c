"""The packages the script counts or reads beside its installed sources: the
documentation and interface texts, the games and stories, the general word
lists and the general language model, with the files read of each and the
names never counted."""

# Documentation corpus: word pairs counted in Simplified-Chinese Debian
# documentation, segmented with the word lists themselves.

_MO = "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"
# (package, page globs under the unpacked package, page kind)
CORPUS_PACKAGES = [
    ("manpages-zh", ["usr/share/man/zh_CN/man*/*.gz"], "man"),
    ("debian-reference-zh-cn", ["usr/share/debian-reference/*.zh-cn.html"], "html"),
    ("maint-guide-zh-cn", ["usr/share/doc/maint-guide-zh-cn/html/*.zh-cn.html"], "html"),
    ("debian-faq-zh-cn", ["usr/share/doc/debian/FAQ/zh-cn/*.zh-cn.html"], "html"),
    # the package also holds the previous release's manual, mostly the same text
    ("debian-edu-doc-zh-cn",
     ["usr/share/doc/debian-edu-doc-zh-cn/debian-edu-bookworm-manual.html"], "html"),
    # the IT service management, Rosegarden and Audacity manuals
    ("debian-edu-doc-legacy-zh-cn", ["usr/share/doc/debian-edu-doc-legacy-zh-cn/*.html"], "html"),
    # the programs' interface texts (Fluent, properties and DTD files in the
    # language pack); the toolkit's files both share are read once
    ("firefox-esr-l10n-zh-cn", ["usr/lib/firefox-esr/browser/extensions/*.xpi"], "xpi"),
    ("thunderbird-l10n-zh-cn", ["usr/lib/thunderbird/extensions/*.xpi"], "xpi"),
    # Message catalogs of common desktop programs (their Simplified Chinese
    # translations), by kind of program. Nothing of the GNOME project or of
    # desktops built from its programs, nor of GIMP or LibreOffice.
    # graphics and photographs
    ("inkscape", [_MO], "mo"),
    ("krita-l10n", [_MO], "mo"),
    ("mypaint-data", [_MO], "mo"),
    ("libmypaint-common", [_MO], "mo"),
    ("darktable", [_MO], "mo"),
    ("digikam-data", [_MO], "mo"),
    ("gwenview", [_MO], "mo"),
    ("kolourpaint", [_MO], "mo"),
    ("hugin-data", [_MO], "mo"),
    ("tuxpaint-data", [_MO], "mo"),
    ("geeqie-common", [_MO], "mo"),
    ("mtpaint", [_MO], "mo"),
    ("synfigstudio", [_MO], "mo"),
    ("fontforge-common", [_MO], "mo"),
    # sound and video
    ("vlc-l10n", [_MO], "mo"),
    ("audacity-data", [_MO], "mo"),
    ("kdenlive-data", [_MO], "mo"),
    ("audacious", [_MO], "mo"),
    ("handbrake", [_MO], "mo"),
    ("kaffeine", [_MO], "mo"),
    ("elisa", [_MO], "mo"),
    ("parole", [_MO], "mo"),
    ("xfburn", [_MO], "mo"),
    # office and money
    ("gnucash-common", [_MO], "mo"),
    ("homebank-data", [_MO], "mo"),
    ("lyx-common", [_MO], "mo"),
    ("gramps", [_MO], "mo"),
    # the Xfce desktop
    ("xfce4-panel", [_MO], "mo"),
    ("xfce4-session", [_MO], "mo"),
    ("xfce4-settings", [_MO], "mo"),
    ("xfwm4", [_MO], "mo"),
    ("xfdesktop4-data", [_MO], "mo"),
    ("libxfce4ui-common", [_MO], "mo"),
    ("libxfce4util-common", [_MO], "mo"),
    ("thunar-data", [_MO], "mo"),
    ("xfce4-terminal", [_MO], "mo"),
    ("mousepad", [_MO], "mo"),
    ("ristretto", [_MO], "mo"),
    ("xfce4-screenshooter", [_MO], "mo"),
    ("xfce4-notifyd", [_MO], "mo"),
    ("xfce4-taskmanager", [_MO], "mo"),
    ("catfish", [_MO], "mo"),
    # the KDE desktop, its libraries and programs
    ("plasma-workspace-data", [_MO], "mo"),
    ("plasma-desktop-data", [_MO], "mo"),
    ("kwin-data", [_MO], "mo"),
    ("systemsettings", [_MO], "mo"),
    ("kinfocenter", [_MO], "mo"),
    ("kio", [_MO], "mo"),
    ("libkf5xmlgui-data", [_MO], "mo"),
    ("libkf5configwidgets-data", [_MO], "mo"),
    ("libkf5textwidgets-data", [_MO], "mo"),
    ("ktexteditor-data", [_MO], "mo"),
    ("dolphin", [_MO], "mo"),
    ("konsole", [_MO], "mo"),
    ("kate5-data", [_MO], "mo"),
    ("okular", [_MO], "mo"),
    ("kcalc", [_MO], "mo"),
    ("kcharselect", [_MO], "mo"),
    ("ark", [_MO], "mo"),
    ("okteta", [_MO], "mo"),
    ("kfind", [_MO], "mo"),
    ("filelight", [_MO], "mo"),
    ("sweeper", [_MO], "mo"),
    ("kmail", [_MO], "mo"),
    ("akregator", [_MO], "mo"),
    ("korganizer", [_MO], "mo"),
    ("krusader", [_MO], "mo"),
    ("kphotoalbum", [_MO], "mo"),
    # the LXDE desktop
    ("pcmanfm", [_MO], "mo"),
    ("lxterminal", [_MO], "mo"),
    ("lxappearance", [_MO], "mo"),
    ("xarchiver", [_MO], "mo"),
    ("galculator", [_MO], "mo"),
    # network, chat and programming
    ("filezilla-common", [_MO], "mo"),
    ("transmission-gtk", [_MO], "mo"),
    ("hexchat-common", [_MO], "mo"),
    ("pidgin-data", [_MO], "mo"),
    ("geany-common", [_MO], "mo"),
    # system tools
    ("synaptic", [_MO], "mo"),
    ("apt", [_MO], "mo"),
    ("dpkg", [_MO], "mo"),
    ("gdebi-core", [_MO], "mo"),
    ("bleachbit", [_MO], "mo"),
    ("timeshift", [_MO], "mo"),
    ("blueman", [_MO], "mo"),
    ("pavucontrol", [_MO], "mo"),
    ("system-config-printer-common", [_MO], "mo"),
    ("partitionmanager", [_MO], "mo"),
    ("ksystemlog", [_MO], "mo"),
]
# Games and stories: narration, dialogue and description (campaigns, a
# game world's things, the histories of peoples) and a little general prose.
# The software texts above are nearly all one genre; these are counted with
# their own weight (--story-weight) so that a few words of them count.
STORY_PACKAGES = [
    # LaTeX's Chinese dummy text: only its two blocks of real modern prose, a
    # short story of 1924 and an encyclopedia article (the others are random
    # characters or classical Chinese)
    ("texlive-lang-chinese",
     ["usr/share/texlive/texmf-dist/tex/latex/zhlipsum/zhlipsum-utf8.def"], "zhlipsum"),
    # the civilization game's interface, rules, help and the peoples' histories
    ("freeciv-data", [_MO], "mo"),
    # a puzzle game's level descriptions
    ("pingus-data", ["usr/share/games/pingus/data/po/zh_CN.po"], "po"),
    # a block-building game's things (tools, furniture, plants): "key=text" lines
    ("minetest-data", ["usr/share/games/minetest/games/*/mods/*/locale/*.zh_CN.tr"], "raw"),
    # a transport game's interface and news (a compiled language file: the
    # strings' length bytes only break the Han runs)
    ("openttd-data", ["usr/share/games/openttd/lang/simplified_chinese.lng"], "raw"),
]
STORY_NAMES = [name for name, _, _ in STORY_PACKAGES]
# Counted only when named (--story-packages): large downloads for little text
# (the figures in README.md), or classical Chinese (fortunes-zh).
STORY_OPTIONAL = [
    ("warzone2100-data", [_MO], "mo"),
    ("supertux-data", ["usr/share/games/supertux2/locale/zh_CN.po",
                       "usr/share/games/supertux2/levels/*/zh_CN.po"], "po"),
    ("lincity-ng-data", ["usr/share/games/lincity-ng/locale/zh_CN.po",
                         "usr/share/games/lincity-ng/locale/gui/zh_CN.po"], "po"),
    ("widelands-data", ["usr/share/games/widelands/data/locale/zh_CN/LC_MESSAGES/*.mo"], "mo"),
    ("megaglest-data", ["usr/share/games/megaglest/**/*chinese-china.lng"], "raw"),
    ("fortunes-zh", ["usr/share/games/fortunes/chinese"], "raw"),
    # the planetarium's descriptions of the sky cultures and landscapes
    ("stellarium-data", ["usr/share/stellarium/**/description.zh_CN.utf8"], "html"),
]
ALL_PACKAGES = CORPUS_PACKAGES + STORY_PACKAGES + STORY_OPTIONAL
CORPUS_NAMES = [name for name, _, _ in CORPUS_PACKAGES]
# Packages never counted: the development sets' sources (the GIMP manual, the
# GNOME help, the Wesnoth game: devset/make_devset.py), the MATE desktop
# (GNOME 2's programs and help, with their translations) and texts kept for
# evaluation elsewhere. A name matching one of these prefixes is refused.
HELD_OUT_PREFIXES = ("gimp", "gnome", "mate", "wesnoth", "cataclysm", "libreoffice")


def held_out(package):
    return package.startswith(HELD_OUT_PREFIXES)


# General word lists: words with their frequencies in general text (news,
# fiction, everyday prose), without readings. They balance the documentation's
# counts, which are nearly all software text.

# package -> (the list's file in it, how its lines read, traditional characters)
GENERAL_LISTS = {
    # "word TAB weight", the Rime project's word frequencies (LGPL-3), in
    # traditional characters
    "rime-essay": ("usr/share/rime-data/essay.txt", "tab", True),
    # "word SPACE count SPACE part of speech", jieba's dictionary (MIT)
    "python3-jieba": ("usr/lib/python3/dist-packages/jieba/dict.txt", "space", False),
}
GENERAL_NAMES = list(GENERAL_LISTS)


# Word n-gram models over general text, in KenLM's binary format.
LANGUAGE_MODELS = {
    # libime's Simplified Chinese word trigram model (LGPL-2.1+)
    "libime-data-language-model": "usr/lib/*/libime/zh_CN.lm",
}

# The model the script reads (the only one known).
GENERAL_MODEL = "libime-data-language-model"


def package_globs(package):
    """The files read of a counted package (a corpus package or a general list)."""
    if package in GENERAL_LISTS:
        return [GENERAL_LISTS[package][0]]
    if package in LANGUAGE_MODELS:
        return [LANGUAGE_MODELS[package]]
    return next(p for name, p, _ in ALL_PACKAGES if name == package)
