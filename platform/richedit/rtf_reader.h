// The RTF reader of the rich-edit control.
//
// Reads the header, the font table (with each font's character set, which
// gives the code page of its \'hh bytes), the colour table, paragraph words
// (\pard, \par, \line, \tab, alignment, indents, tab stops, bullets),
// character words (\plain, \f, \fs, \b, \i, \ul, \strike, \cf, \highlight,
// \up, \dn, \super, \sub, \v, \protect), \uN with its \uc fallback and the
// symbol words. Destinations marked \* that it does not know are skipped.
//
// Embedded content is read in its safe form: a \field shows its result and
// its instruction is never followed; a \pict or \object group becomes one
// object character that keeps the group byte for byte, to be written back
// unchanged; nothing is activated, loaded or run.
//
// Damaged input is read as far as it is sound: a text ending before its
// closing braces counts as closed, groups nested deeper than the reader
// keeps count only, numbers are clamped, \bin never reads past the data,
// bad hex is ignored. Memory stays within a small multiple of the input.
#pragma once

#include <string_view>

#include "platform/richedit/rich_text.h"

namespace qvplatform::richedit {

// Whether bytes are RTF: they start "{\rtf" (the letters in any case).
bool IsRtf(std::string_view bytes);

// The content of an RTF text. The text's last paragraph end is the end
// mark: a text ending "\par" gives no CR at its end.
RichText ReadRtf(std::string_view bytes);
// The same, the formats made in `table` (a control passes its own, so that
// nothing is brought over afterwards); the result's own table stays empty.
// When reading fails (out of memory), `table` is as it was, grown at most.
RichText ReadRtf(std::string_view bytes, FormatTable& table);

// The code page of the 8-bit text of a font character set; ansiCodePage for
// the ANSI and default sets.
UINT CodePageOfCharset(BYTE charset, UINT ansiCodePage);

} // namespace qvplatform::richedit
