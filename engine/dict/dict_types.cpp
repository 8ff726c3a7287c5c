// Anchors the dictionary library while its modules are written.
#include "dict/entries.h"
#include "dict/format.h"
