/* Layout check of the C interface's boundary structures, compiled as C11.
 * The static assertions fail the build; the run-time checks (offsets, and
 * values written through the fields read back from their fixed byte
 * offsets) make the program exit nonzero. */
#include "vorn_engine.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* These assertions repeat the C++ layout checks under a C compiler, so the header must also
   compile as C11 and produce the same offsets there. */
_Static_assert(sizeof(VornKeyEvent) == 32, "VornKeyEvent size");
_Static_assert(offsetof(VornKeyEvent, platform) == 0, "platform");
_Static_assert(offsetof(VornKeyEvent, phase) == 1, "phase");
_Static_assert(offsetof(VornKeyEvent, key_code) == 4, "key_code");
_Static_assert(offsetof(VornKeyEvent, character) == 8, "character");
_Static_assert(offsetof(VornKeyEvent, modifiers) == 12, "modifiers");
_Static_assert(offsetof(VornKeyEvent, timestamp_ms) == 16, "timestamp_ms");
_Static_assert(offsetof(VornKeyEvent, utc_offset_minutes) == 24, "utc_offset_minutes");

_Static_assert(sizeof(VornCandidatePair) == 16, "VornCandidatePair size");
/* text must sit at offset 0, with comment right after it at 8. */
_Static_assert(offsetof(VornCandidatePair, text) == 0, "text");
_Static_assert(offsetof(VornCandidatePair, comment) == 8, "comment");

_Static_assert(sizeof(VornKeyResult) == 72, "VornKeyResult size");
_Static_assert(offsetof(VornKeyResult, consumed) == 0, "consumed");
_Static_assert(offsetof(VornKeyResult, has_commit) == 1, "has_commit");
_Static_assert(offsetof(VornKeyResult, commit_text) == 8, "commit_text");
_Static_assert(offsetof(VornKeyResult, preedit_text) == 16, "preedit_text");
_Static_assert(offsetof(VornKeyResult, preedit_caret_utf16) == 24, "preedit_caret_utf16");
_Static_assert(offsetof(VornKeyResult, candidates) == 32, "candidates");
_Static_assert(offsetof(VornKeyResult, candidate_count) == 40, "candidate_count");
_Static_assert(offsetof(VornKeyResult, highlighted_index) == 44, "highlighted_index");
_Static_assert(offsetof(VornKeyResult, page_index) == 48, "page_index");
_Static_assert(offsetof(VornKeyResult, total_pages) == 52, "total_pages");
_Static_assert(offsetof(VornKeyResult, has_prev_page) == 56, "has_prev_page");
_Static_assert(offsetof(VornKeyResult, has_next_page) == 57, "has_next_page");
_Static_assert(offsetof(VornKeyResult, ascii_mode) == 58, "ascii_mode");
_Static_assert(offsetof(VornKeyResult, english_punct) == 59, "english_punct");
_Static_assert(offsetof(VornKeyResult, traditional) == 60, "traditional");
_Static_assert(offsetof(VornKeyResult, hud_badge) == 64, "hud_badge");

/* Each failed check increments this counter, and main turns a nonzero count into exit status 1. */
static int failures = 0;

/* A mismatch is printed and counted rather than ending the program, so a single run reports every
   field that is wrong. */
static void check(int ok, const char* what, unsigned long long got, unsigned long long want) {
  if (!ok) {
    fprintf(stderr, "layout mismatch: %s: got %llu, want %llu\n", what, got, want);
    ++failures;
  }
}

/* Both sides are converted to unsigned long long before they are compared and printed, so size_t,
   enum constants and the 64-bit timestamp all compare as plain numbers; each argument is evaluated
   twice. */
#define CHECK_EQ(what, got, want) \
  check((unsigned long long)(got) == (unsigned long long)(want), what, \
        (unsigned long long)(got), (unsigned long long)(want))

/* Reads a little-endian unsigned number of `width` bytes at `offset`. */
static unsigned long long le_at(const void* base, size_t offset, size_t width) {
  const unsigned char* p = (const unsigned char*)base + offset;
  unsigned long long v = 0;
  size_t i;
  /* The number is built byte by byte in little-endian order whatever the host's order, so
     comparing it with the field's value checks that the host actually stores bytes that way; width
     must not exceed 8. */
  for (i = 0; i < width; ++i) v |= (unsigned long long)p[i] << (8 * i);
  return v;
}

/* memcpy reads the pointer bytes without needing the address to be aligned. */
static const void* pointer_at(const void* base, size_t offset) {
  const void* p;
  memcpy(&p, (const unsigned char*)base + offset, sizeof p);
  return p;
}

static void check_key_event(void) {
  VornKeyEvent ev;
  /* These run-time repeats of the static assertions print the actual value when they fail, rather
     than only stopping the build. */
  CHECK_EQ("sizeof(VornKeyEvent)", sizeof ev, 32);
  CHECK_EQ("platform offset", offsetof(VornKeyEvent, platform), 0);
  CHECK_EQ("phase offset", offsetof(VornKeyEvent, phase), 1);
  CHECK_EQ("key_code offset", offsetof(VornKeyEvent, key_code), 4);
  CHECK_EQ("character offset", offsetof(VornKeyEvent, character), 8);
  CHECK_EQ("modifiers offset", offsetof(VornKeyEvent, modifiers), 12);
  CHECK_EQ("timestamp_ms offset", offsetof(VornKeyEvent, timestamp_ms), 16);
  CHECK_EQ("utc_offset_minutes offset", offsetof(VornKeyEvent, utc_offset_minutes), 24);

  /* memset zeroes the padding too, which lets the padding check at the end expect 0. */
  memset(&ev, 0, sizeof ev);
  ev.platform = VORN_PLATFORM_OPENHARMONY;
  ev.phase = VORN_PHASE_FLAGS_CHANGED;
  ev.key_code = 0x11223344u;
  ev.character = 0x10FFFFu;
  ev.modifiers = VORN_MOD_SHIFT | VORN_MOD_CAPS_LOCK;
  ev.timestamp_ms = 0x0102030405060708ull;
  ev.utc_offset_minutes = -480;
  /* OpenHarmony and flags-changed both read back as the byte 2. */
  CHECK_EQ("platform byte", le_at(&ev, 0, 1), 2);
  CHECK_EQ("phase byte", le_at(&ev, 1, 1), 2);
  CHECK_EQ("key_code bytes", le_at(&ev, 4, 4), 0x11223344u);
  CHECK_EQ("character bytes", le_at(&ev, 8, 4), 0x10FFFFu);
  /* SHIFT combined with CAPS_LOCK must read back as 0x11. */
  CHECK_EQ("modifiers bytes", le_at(&ev, 12, 4), 0x11);
  CHECK_EQ("timestamp_ms bytes", le_at(&ev, 16, 8), 0x0102030405060708ull);
  /* In 16-bit two's complement, -480 is 65536 − 480 = 65056, which is 0xFE20. */
  CHECK_EQ("utc_offset_minutes bytes", le_at(&ev, 24, 2), 0xFE20); /* -480 */
  /* Bytes 2–3, between phase and key_code, and bytes 26–31, after utc_offset_minutes, must still
     be zero after all the field writes. */
  CHECK_EQ("padding untouched", le_at(&ev, 2, 2) | le_at(&ev, 26, 6), 0);
}

static void check_key_result(void) {
  static const char commit[] = "commit";
  static const char preedit[] = "preedit";
  static const char badge[] = "badge";
  VornCandidatePair pairs[2];
  VornKeyResult r;

  CHECK_EQ("sizeof(VornCandidatePair)", sizeof pairs[0], 16);
  /* The address difference between the two array elements must be 16, meaning no extra gap between
     pairs. */
  CHECK_EQ("pair stride", (const char*)&pairs[1] - (const char*)&pairs[0], 16);
  CHECK_EQ("comment offset", offsetof(VornCandidatePair, comment), 8);
  CHECK_EQ("sizeof(VornKeyResult)", sizeof r, 72);
  CHECK_EQ("commit_text offset", offsetof(VornKeyResult, commit_text), 8);
  CHECK_EQ("preedit_text offset", offsetof(VornKeyResult, preedit_text), 16);
  CHECK_EQ("preedit_caret_utf16 offset", offsetof(VornKeyResult, preedit_caret_utf16), 24);
  CHECK_EQ("candidates offset", offsetof(VornKeyResult, candidates), 32);
  CHECK_EQ("candidate_count offset", offsetof(VornKeyResult, candidate_count), 40);
  CHECK_EQ("highlighted_index offset", offsetof(VornKeyResult, highlighted_index), 44);
  CHECK_EQ("page_index offset", offsetof(VornKeyResult, page_index), 48);
  CHECK_EQ("total_pages offset", offsetof(VornKeyResult, total_pages), 52);
  CHECK_EQ("has_prev_page offset", offsetof(VornKeyResult, has_prev_page), 56);
  CHECK_EQ("has_next_page offset", offsetof(VornKeyResult, has_next_page), 57);
  CHECK_EQ("ascii_mode offset", offsetof(VornKeyResult, ascii_mode), 58);
  CHECK_EQ("english_punct offset", offsetof(VornKeyResult, english_punct), 59);
  CHECK_EQ("traditional offset", offsetof(VornKeyResult, traditional), 60);
  CHECK_EQ("hud_badge offset", offsetof(VornKeyResult, hud_badge), 64);

  memset(&r, 0, sizeof r);
  r.consumed = 1;
  r.has_commit = 1;
  r.commit_text = commit;
  r.preedit_text = preedit;
  /* The four bytes of the caret value all differ, so any byte order or width slip shows up in the
     read-back. */
  r.preedit_caret_utf16 = 0xA1B2C3D4u;
  r.candidates = pairs;
  r.candidate_count = 9;
  r.highlighted_index = 8;
  r.page_index = 0x01020304u;
  r.total_pages = 0x05060708u;
  r.has_prev_page = 1;
  /* The five flags get the distinct values 1 to 5, so reading five bytes from 56 gives
     0x0504030201 only when they lie in declaration order. */
  r.has_next_page = 2;
  r.ascii_mode = 3;
  r.english_punct = 4;
  r.traditional = 5;
  r.hud_badge = badge;
  CHECK_EQ("consumed byte", le_at(&r, 0, 1), 1);
  CHECK_EQ("has_commit byte", le_at(&r, 1, 1), 1);
  /* Pointer checks pass 0 as both got and want, because only the match matters and the message
     names the field. */
  check(pointer_at(&r, 8) == (const void*)commit, "commit_text pointer", 0, 0);
  check(pointer_at(&r, 16) == (const void*)preedit, "preedit_text pointer", 0, 0);
  CHECK_EQ("preedit_caret_utf16 bytes", le_at(&r, 24, 4), 0xA1B2C3D4u);
  check(pointer_at(&r, 32) == (const void*)pairs, "candidates pointer", 0, 0);
  CHECK_EQ("candidate_count bytes", le_at(&r, 40, 4), 9);
  CHECK_EQ("highlighted_index bytes", le_at(&r, 44, 4), 8);
  CHECK_EQ("page_index bytes", le_at(&r, 48, 4), 0x01020304u);
  CHECK_EQ("total_pages bytes", le_at(&r, 52, 4), 0x05060708u);
  CHECK_EQ("flag bytes", le_at(&r, 56, 5), 0x0504030201ull);
  check(pointer_at(&r, 64) == (const void*)badge, "hud_badge pointer", 0, 0);
  /* The padding checked here is bytes 2–7 before commit_text, 28–31 after the caret, and 61–63
     before hud_badge. */
  CHECK_EQ("padding untouched", le_at(&r, 2, 6) | le_at(&r, 28, 4) | le_at(&r, 61, 3), 0);
}

static void check_numbers(void) {
  /* The check fixes Char at 0, Shift at 15, CapsLock at 20 and Other at 21; together with the C++
     enum checks this fixes the engine's numbering as well. */
  CHECK_EQ("VORN_KEY_CHAR", VORN_KEY_CHAR, 0);
  CHECK_EQ("VORN_KEY_SHIFT", VORN_KEY_SHIFT, 15);
  CHECK_EQ("VORN_KEY_CAPS_LOCK", VORN_KEY_CAPS_LOCK, 20);
  CHECK_EQ("VORN_KEY_OTHER", VORN_KEY_OTHER, 21);
  CHECK_EQ("VORN_MODIFIER_MASK", VORN_MODIFIER_MASK,
           VORN_MOD_SHIFT | VORN_MOD_CONTROL | VORN_MOD_ALT | VORN_MOD_META | VORN_MOD_CAPS_LOCK);
}

/* All three groups run before the failure count is checked, so every mismatch is printed before
   the exit status is set. */
int main(void) {
  check_key_event();
  check_key_result();
  check_numbers();
  if (failures != 0) {
    fprintf(stderr, "%d layout checks failed\n", failures);
    return 1;
  }
  puts("vorn_engine.h layout OK");
  return 0;
}
