// Lines of romweld.ini that are plainly a keyword or an AT entry typed
// almost right. They are reported as malformed lines and never read as what
// they almost are: an image someone has burned must come out the same.
#pragma once

#include "common/text.h"

// True for a line (as read, with its newline) that is no keyword line and
// no "AT " line, but a keyword or an entry with a slip: after leading blanks,
// with blanks removed, letters in either case, and Cyrillic letters that
// look like Latin ones (А В Е К М Н О Р С Т Х, either case) read as those,
//   - OUTNAME, HideAreaBegin, HideAreaEnd or HideArea<letters>, then the
//     line's end, ":" or "=" (a value after them included);
//   - AT, then blanks, tabs, no-break spaces, ":" or "=", then four
//     hexadecimal digits, or fewer ended by "h" or the line's end; or AT
//     and four hexadecimal digits at once.
// A comment line (";") is never one; neither is a keyword line exactly
// right, with or without its newline.
bool IsNearMiss(const char* line, TextEncoding encoding);
