/*
 * vorn_engine.h: the C interface of the vorn pinyin input engine.
 *
 * Compiles as C99, C11 and C++. Both boundary structures have fixed sizes and
 * offsets shared with front ends on every platform; the assertions at the end
 * of the type section hold the compiler to them.
 *
 * Conventions of every function:
 *  - Every pointer argument may be NULL; the function then does nothing and
 *    returns false, NULL, 0 or nothing.
 *  - Text in is NUL-terminated UTF-8; text that is not valid UTF-8 counts like
 *    NULL (vorn_session_activate and vorn_session_filter_t9_syllable say
 *    otherwise).
 *  - char* results are owned by the caller, who frees each exactly once with
 *    vorn_string_free. They are compact UTF-8 (JSON texts carry no white
 *    space) and NULL when the text would contain a NUL byte.
 *  - The texts of a VornKeyResult and the pairs of a peek answer are borrowed
 *    from the session and never freed by the caller (see VornKeyResult).
 *  - A session function with a VornKeyResult* parameter returns true exactly
 *    when the session and the result pointer are both non-NULL, and then
 *    always fills the result; otherwise it returns false and writes nothing.
 *  - Calls on different sessions may run on different threads; calls on one
 *    session must not overlap.
 */
#ifndef VORN_ENGINE_H
#define VORN_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Symbol visibility: the shared library is built with hidden visibility and
 * exports only what carries VORN_API. Define VORN_ENGINE_BUILDING while
 * building it (needed on Windows to pick dllexport over dllimport). */
#if defined(_WIN32)
#  if defined(VORN_ENGINE_BUILDING)
#    define VORN_API __declspec(dllexport)
#  else
#    define VORN_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define VORN_API __attribute__((visibility("default")))
#else
#  define VORN_API
#endif

/* A compile-time assertion usable at file scope in C99, C11 and C++. */
#define VORN_CONCAT_INNER_(a, b) a##b
#define VORN_CONCAT_(a, b) VORN_CONCAT_INNER_(a, b)
#if defined(__cplusplus)
#  define VORN_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define VORN_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#  define VORN_STATIC_ASSERT(cond, msg) \
    typedef char VORN_CONCAT_(vorn_static_assert_line_, __LINE__)[(cond) ? 1 : -1]
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Key-event numbers                                                         */
/* ------------------------------------------------------------------------ */

/* VornKeyEvent.platform: the family of VornKeyEvent.key_code. Any value other
 * than 1, 2 and 3 is read as macOS. */
typedef enum VornPlatform {
  VORN_PLATFORM_MACOS = 0,       /* macOS virtual key codes (low 16 bits used) */
  VORN_PLATFORM_WINDOWS = 1,     /* Windows virtual-key codes */
  VORN_PLATFORM_OPENHARMONY = 2, /* OpenHarmony key codes */
  VORN_PLATFORM_NORMALIZED = 3   /* VornKeyEventKind numbers 1 to 15; 16 means Caps Lock */
} VornPlatform;

/* VornKeyEvent.phase. Any other value is read as key down. */
typedef enum VornKeyPhase {
  VORN_PHASE_KEY_DOWN = 0,
  VORN_PHASE_KEY_UP = 1,
  VORN_PHASE_FLAGS_CHANGED = 2 /* a modifier key changed the modifier state */
} VornKeyPhase;

/* VornKeyEvent.modifiers bits. Bits above VORN_MODIFIER_MASK are ignored. */
typedef enum VornModifier {
  VORN_MOD_SHIFT = 0x1,
  VORN_MOD_CONTROL = 0x2,
  VORN_MOD_ALT = 0x4,      /* the Option key on macOS */
  VORN_MOD_META = 0x8,     /* Command on macOS, the Windows key */
  VORN_MOD_CAPS_LOCK = 0x10 /* Caps Lock is on */
} VornModifier;
#define VORN_MODIFIER_MASK 0x1Fu

/* The engine's normalised keys. The numbers are fixed: a front end using
 * VORN_PLATFORM_NORMALIZED passes them as key codes. */
typedef enum VornKeyEventKind {
  VORN_KEY_CHAR = 0, /* carries a character */
  VORN_KEY_BACKSPACE = 1,
  VORN_KEY_DELETE = 2, /* forward delete */
  VORN_KEY_ENTER = 3,
  VORN_KEY_ESCAPE = 4,
  VORN_KEY_TAB = 5,
  VORN_KEY_SPACE = 6,
  VORN_KEY_LEFT = 7,
  VORN_KEY_RIGHT = 8,
  VORN_KEY_UP = 9,
  VORN_KEY_DOWN = 10,
  VORN_KEY_HOME = 11,
  VORN_KEY_END = 12,
  VORN_KEY_PAGE_UP = 13,
  VORN_KEY_PAGE_DOWN = 14,
  VORN_KEY_SHIFT = 15,
  VORN_KEY_RIGHT_SHIFT = 16, /* not passable on VORN_PLATFORM_NORMALIZED */
  VORN_KEY_CONTROL = 17,     /* not passable on VORN_PLATFORM_NORMALIZED */
  VORN_KEY_ALT = 18,         /* not passable on VORN_PLATFORM_NORMALIZED */
  VORN_KEY_META = 19,        /* not passable on VORN_PLATFORM_NORMALIZED */
  VORN_KEY_CAPS_LOCK = 20,   /* passed as 16 on VORN_PLATFORM_NORMALIZED */
  VORN_KEY_OTHER = 21        /* carries the key code */
} VornKeyEventKind;

/* Key code that means Caps Lock on VORN_PLATFORM_NORMALIZED. */
#define VORN_NORMALIZED_CAPS_LOCK_CODE 16u

/* ------------------------------------------------------------------------ */
/* Settings numbers                                                          */
/* ------------------------------------------------------------------------ */

/* The bits of the settings' "fuzzy_flags": each names a pair of sounds typed
 * as one. The numbers are fixed: stored settings hold them. Bits above
 * VORN_FUZZY_ALL are dropped when the settings are read. */
typedef enum VornFuzzyFlag {
  VORN_FUZZY_Z_ZH = 0x1,
  VORN_FUZZY_C_CH = 0x2,
  VORN_FUZZY_S_SH = 0x4,
  VORN_FUZZY_N_L = 0x8,
  VORN_FUZZY_F_H = 0x10,
  VORN_FUZZY_R_L = 0x20,
  VORN_FUZZY_K_G = 0x40,
  VORN_FUZZY_AN_ANG = 0x80,
  VORN_FUZZY_EN_ENG = 0x100,
  VORN_FUZZY_IN_ING = 0x200,
  VORN_FUZZY_IAN_IANG = 0x400,
  VORN_FUZZY_UAN_UANG = 0x800
} VornFuzzyFlag;
#define VORN_FUZZY_ALL 0xFFFu

/* ------------------------------------------------------------------------ */
/* Boundary structures                                                       */
/* ------------------------------------------------------------------------ */

/* One key press, modifier change or key release (32 bytes, little-endian,
 * natural alignment). Written by the front end, only read by the engine.
 * Zero the whole structure before filling it. */
typedef struct VornKeyEvent {
  uint8_t platform;    /* VornPlatform: family of key_code */
  uint8_t phase;       /* VornKeyPhase */
  uint8_t reserved0[2];
  uint32_t key_code;   /* the platform's key code */
  uint32_t character;  /* Unicode scalar the key produced; a surrogate or a
                          value above 0x10FFFF means none */
  uint32_t modifiers;  /* VornModifier bits; only the low five bits count */
  uint64_t timestamp_ms;      /* event time, ms since the Unix epoch */
  int16_t utc_offset_minutes; /* local offset from UTC at the event */
  uint8_t reserved1[6];
} VornKeyEvent;

/* One candidate as the front end sees it (16 bytes). */
typedef struct VornCandidatePair {
  const char* text;    /* UTF-8, never NULL */
  const char* comment; /* UTF-8, "" when the candidate has none */
} VornCandidatePair;

/* The session's answer to a key event or another session operation
 * (72 bytes). Filled by the engine; the front end should zero it before each
 * call.
 *
 * Lifetime of its texts: commit_text, preedit_text, hud_badge and the
 * candidates array with its texts belong to the session. They stay valid
 * until the next call on the same session that fills a result (process key,
 * activate, select, select at, suppress at, step page, move caret, the three
 * toggles, filter numeric-keypad syllable) or until vorn_session_free. A peek
 * does not touch them. Copy what you need at once; never free them. No text
 * holds an embedded NUL: the engine removes NUL bytes before handing text
 * over. */
typedef struct VornKeyResult {
  uint8_t consumed;   /* 1: the engine handled the key; the client must not see it */
  uint8_t has_commit; /* 1: commit_text holds text to insert (possibly "") */
  uint8_t reserved0[6];
  const char* commit_text;  /* text to insert into the client, NULL when none */
  const char* preedit_text; /* marked text, never NULL; "" without composition */
  uint32_t preedit_caret_utf16; /* caret in preedit_text, in UTF-16 code units */
  uint8_t reserved1[4];
  const VornCandidatePair* candidates; /* the current page, NULL when
                                          candidate_count is 0 */
  uint32_t candidate_count;   /* candidates on the current page (0 to 9) */
  uint32_t highlighted_index; /* highlighted candidate, index within the page */
  uint32_t page_index;        /* current page, 0-based */
  uint32_t total_pages;       /* number of pages, 0 without candidates */
  uint8_t has_prev_page;      /* 1 when page_index > 0 */
  uint8_t has_next_page;      /* 1 when page_index + 1 < total_pages */
  uint8_t ascii_mode;         /* 1 while the session is in English input mode */
  uint8_t english_punct;      /* punctuation setting: 0 Chinese, 1 English */
  uint8_t traditional;        /* charset setting: 0 simplified, 1 traditional */
  uint8_t reserved2[3];
  const char* hud_badge; /* short status text ("中", "英", "大写", "简", "繁",
                            "中标点", "英标点", "已删:" + word), NULL when none */
} VornKeyResult;

/* The boundary layouts need 64-bit pointers. */
VORN_STATIC_ASSERT(sizeof(void*) == 8, "vorn_engine.h needs 64-bit pointers");

VORN_STATIC_ASSERT(sizeof(VornKeyEvent) == 32, "VornKeyEvent is 32 bytes");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, platform) == 0, "VornKeyEvent.platform");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, phase) == 1, "VornKeyEvent.phase");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, reserved0) == 2, "VornKeyEvent.reserved0");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, key_code) == 4, "VornKeyEvent.key_code");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, character) == 8, "VornKeyEvent.character");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, modifiers) == 12, "VornKeyEvent.modifiers");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, timestamp_ms) == 16, "VornKeyEvent.timestamp_ms");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, utc_offset_minutes) == 24,
                   "VornKeyEvent.utc_offset_minutes");
VORN_STATIC_ASSERT(offsetof(VornKeyEvent, reserved1) == 26, "VornKeyEvent.reserved1");

VORN_STATIC_ASSERT(sizeof(VornCandidatePair) == 16, "VornCandidatePair is 16 bytes");
VORN_STATIC_ASSERT(offsetof(VornCandidatePair, text) == 0, "VornCandidatePair.text");
VORN_STATIC_ASSERT(offsetof(VornCandidatePair, comment) == 8, "VornCandidatePair.comment");

VORN_STATIC_ASSERT(sizeof(VornKeyResult) == 72, "VornKeyResult is 72 bytes");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, consumed) == 0, "VornKeyResult.consumed");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, has_commit) == 1, "VornKeyResult.has_commit");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, reserved0) == 2, "VornKeyResult.reserved0");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, commit_text) == 8, "VornKeyResult.commit_text");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, preedit_text) == 16, "VornKeyResult.preedit_text");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, preedit_caret_utf16) == 24,
                   "VornKeyResult.preedit_caret_utf16");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, reserved1) == 28, "VornKeyResult.reserved1");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, candidates) == 32, "VornKeyResult.candidates");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, candidate_count) == 40,
                   "VornKeyResult.candidate_count");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, highlighted_index) == 44,
                   "VornKeyResult.highlighted_index");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, page_index) == 48, "VornKeyResult.page_index");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, total_pages) == 52, "VornKeyResult.total_pages");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, has_prev_page) == 56, "VornKeyResult.has_prev_page");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, has_next_page) == 57, "VornKeyResult.has_next_page");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, ascii_mode) == 58, "VornKeyResult.ascii_mode");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, english_punct) == 59, "VornKeyResult.english_punct");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, traditional) == 60, "VornKeyResult.traditional");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, reserved2) == 61, "VornKeyResult.reserved2");
VORN_STATIC_ASSERT(offsetof(VornKeyResult, hud_badge) == 64, "VornKeyResult.hud_badge");

/* ------------------------------------------------------------------------ */
/* Handles                                                                   */
/* ------------------------------------------------------------------------ */

/* An engine: the system dictionary, the user lexicon, the settings and the
 * custom phrases, shared by its sessions. Sessions may outlive the handle:
 * the shared state is released with the last of them. */
typedef struct VornEngine VornEngine;

/* One input session (one per client), with its composition, its modes and
 * the buffers that own the texts of its results. */
typedef struct VornSession VornSession;

/* ------------------------------------------------------------------------ */
/* Engine functions                                                          */
/* ------------------------------------------------------------------------ */

/* Maps and checks the system dictionary (a regular file). The mapping holds
 * a read lease on the file: when another program opens it for writing or
 * cuts it short, the engine copies what it mapped into memory of its own
 * first, so that a running engine keeps its words and never reads a page
 * that is gone. For this the engine handles the real-time signal
 * SIGRTMIN+5, where the program left that signal at its default. Where it
 * did not, or no lease can be had (only a file's owner may take one, as for
 * a dictionary installed by another user), the engine maps instead a copy
 * of the file that only it can reach: an unnamed file in $TMPDIR, /var/tmp
 * or /tmp, gone with the engine; where no copy can be made, the file is
 * read into memory of the engine's own. Opens the user directory (creating
 * it), loads the user lexicon, the custom phrases and the settings file.
 * The files in the user directory are read only as regular files, never
 * through a symbolic link, and within bounds: user_lexicon.wal and
 * user_lexicon.wal.compact 64 MiB, user_lexicon.vusr 256 MiB (any other
 * kind or size of these fails creation and is left as it is), config.json
 * 1 MiB and custom_phrases.tsv 16 MiB (the defaults and no phrases
 * instead). The engine never writes a lexicon file past its bound: an
 * import that could take the snapshot past 240 MiB is refused whole. NULL on any failure, errno then
 * EWOULDBLOCK when the cause was the user directory's lock (below) and
 * another value for any other cause.
 * The engine holds an exclusive flock(2) on the user directory itself (no
 * lock file) until it and every session made from it have been freed, or
 * the process ends: while it does, creating another engine on the same
 * directory, in this process or another, fails and changes no file. A
 * front end tells this cause from the others by errno right after the call;
 * a shared flock on the directory with LOCK_NB (EWOULDBLOCK: held) tells
 * whether it is still held. */
VORN_API VornEngine* vorn_engine_new(const char* dict_path, const char* user_dir);

/* Why the calling thread's last vorn_engine_new failed, as one sentence
 * that names the file or directory at fault (for example
 * "the user directory /home/u/.local/share/VornInput: user_lexicon.wal:
 * not a regular file"), owned; NULL when that call succeeded or none was
 * made on this thread. */
VORN_API char* vorn_engine_creation_error(void);

/* What the engine's creation could not use and runs without: one line per
 * file, each ended by a line feed, naming the file, why, and what is in
 * force instead (for example "config.json: not a regular file; the default
 * settings are in force"); "" when every file present was used. Owned. */
VORN_API char* vorn_engine_get_load_warnings(VornEngine* engine);

/* Flushes the user lexicon (its error dropped) and releases the handle. */
VORN_API void vorn_engine_free(VornEngine* engine);

/* The current settings as JSON (owned). */
VORN_API char* vorn_engine_get_config_json(VornEngine* engine);

/* Replaces the whole configuration from settings JSON: unknown keys are
 * ignored, missing keys take their defaults. False on a parse error, the
 * configuration then unchanged. */
VORN_API bool vorn_engine_set_config_json(VornEngine* engine, const char* json);

/* The statistics JSON (owned): "customPhrases", "suppressedWords",
 * "systemBigrams", "systemEntries", "userBigrams", "userCommits",
 * "userWords". */
VORN_API char* vorn_engine_get_stats_json(VornEngine* engine);

/* Imports a word list into the user lexicon, its kind chosen by the file
 * extension ("scel", "yaml"/"yml", anything else tab-separated text).
 * timestamp_ms is now in ms since the Unix epoch. Returns the result JSON
 * (owned): {"category","importedCount","ok":true,"title"} or
 * {"error","ok":false}. NULL only for NULL or non-UTF-8 arguments. */
VORN_API char* vorn_engine_import_file(VornEngine* engine, const char* path,
                                       uint64_t timestamp_ms);

/* The user lexicon as exported text (owned). */
VORN_API char* vorn_engine_export_user_tsv(VornEngine* engine);

/* Compacts the user lexicon into its snapshot; true on success. */
VORN_API bool vorn_engine_flush_user_dict(VornEngine* engine);

/* Empties the user lexicon and deletes its files; true on success. */
VORN_API bool vorn_engine_reset_user_dict(VornEngine* engine);

/* Replaces the custom phrases from the custom-phrase file's text (its
 * content, not a path). False only for NULL or invalid UTF-8. */
VORN_API bool vorn_engine_reload_custom_phrases(VornEngine* engine, const char* tsv_text);

/* ------------------------------------------------------------------------ */
/* Session functions                                                         */
/* ------------------------------------------------------------------------ */

/* A fresh session of the engine. */
VORN_API VornSession* vorn_session_new(VornEngine* engine);

/* Releases the session and every text it lent out. */
VORN_API void vorn_session_free(VornSession* session);

/* The session now serves the client with this identifier (a bundle
 * identifier or program path); resets the composition and picks the input
 * mode. A NULL or non-UTF-8 identifier is taken as "". */
VORN_API bool vorn_session_activate(VornSession* session, const char* client_id,
                                    VornKeyResult* out);

/* Ends the composition; returns the pending text to insert (owned), NULL
 * when nothing was pending. */
VORN_API char* vorn_session_deactivate(VornSession* session);

/* Drops the composition without committing anything. */
VORN_API void vorn_session_reset(VornSession* session);

/* Handles one key event. False when any of the three pointers is NULL. */
VORN_API bool vorn_session_process_key(VornSession* session, const VornKeyEvent* event,
                                       VornKeyResult* out);

/* Chooses a candidate of the current page by its index within the page. */
VORN_API bool vorn_session_select_candidate(VornSession* session, uint32_t index_in_page,
                                            VornKeyResult* out);

/* Commits the candidate at a global index of the candidate list. */
VORN_API bool vorn_session_select_candidate_at(VornSession* session, uint32_t global_index,
                                               VornKeyResult* out);

/* Deletes (suppresses) the candidate at a global index. */
VORN_API bool vorn_session_suppress_candidate_at(VornSession* session, uint32_t global_index,
                                                 VornKeyResult* out);

/* Moves one page forward or backward. */
VORN_API bool vorn_session_step_page(VornSession* session, bool forward, VornKeyResult* out);

/* Moves the caret by delta characters, or syllables when by_syllable. */
VORN_API bool vorn_session_move_caret(VornSession* session, int32_t delta, bool by_syllable,
                                      VornKeyResult* out);

/* Switches between Chinese and English input. */
VORN_API bool vorn_session_toggle_input_mode(VornSession* session, VornKeyResult* out);

/* Switches simplified/traditional output for the whole engine. */
VORN_API bool vorn_session_toggle_charset(VornSession* session, VornKeyResult* out);

/* Switches Chinese/English punctuation for the whole engine. */
VORN_API bool vorn_session_toggle_punctuation(VornSession* session, VornKeyResult* out);

/* Turns the numeric-keypad mode on or off; resets the composition. */
VORN_API void vorn_session_set_t9(VornSession* session, bool enabled);

/* The numeric-keypad syllables of the composition as a JSON array of
 * strings (owned); "[]" when there are none. */
VORN_API char* vorn_session_get_t9_syllables_json(VornSession* session);

/* Puts candidates starting with this syllable first in numeric-keypad mode;
 * a NULL or non-UTF-8 syllable removes the filter. */
VORN_API bool vorn_session_filter_t9_syllable(VornSession* session, const char* syllable,
                                              VornKeyResult* out);

/* Up to count candidates from global index start. *out_count (when not
 * NULL) receives the number returned; the result is NULL when it is 0. The
 * pairs and their texts belong to the session and stay valid until the next
 * peek on it or its release; filling a result does not touch them. */
VORN_API const VornCandidatePair* vorn_session_peek_candidates(VornSession* session,
                                                               uint32_t start, uint32_t count,
                                                               uint32_t* out_count);

/* Number of candidates of the current composition. */
VORN_API uint32_t vorn_session_total_candidates(VornSession* session);

/* ------------------------------------------------------------------------ */
/* Owned strings                                                             */
/* ------------------------------------------------------------------------ */

/* Frees a string returned as char* by a function above; NULL is ignored.
 * Never pass it a text of a VornKeyResult or of a peek answer. */
VORN_API void vorn_string_free(char* text);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VORN_ENGINE_H */
