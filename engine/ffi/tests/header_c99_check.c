/* The C header must compile as C99 (no _Static_assert there: the header's
 * own assertions fall back to a typedef). Compiled only, never run. */
#include "vorn_engine.h"

VORN_STATIC_ASSERT(sizeof(VornKeyEvent) == 32, "VornKeyEvent size under C99");

int vorn_header_c99_check(void);
int vorn_header_c99_check(void) { return (int)sizeof(VornKeyResult); }
