// The RTF writer of the rich-edit control.
//
// The shape: "{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl...}" CR LF,
// the colour table when a colour is used, "{\*\generator ...}\viewkind4\uc1"
// and the paragraphs, each "\pard" with its words where its format changes,
// the character words where a run's format changes (\b0, \i0, \ulnone,
// \strike0 to switch off, \up/\dn with \up0 for offsets), and "\par" CR LF
// after each paragraph, the last included; then "}" CR LF.
//
// Every character outside ASCII is one escape: "\'hh" in code page 1252
// when the run's font has the ANSI set and the page holds it, else "\uN?".
// Readers that take one character per escape (the label renderer) so stay
// aligned. Embedded items are written back as the bytes they were read as.
#pragma once

#include <string>

#include "platform/richedit/rich_text.h"

namespace qvplatform::richedit {

// The RTF of [from, to) of a text; the whole text's last paragraph takes
// the end mark's paragraph format.
std::string WriteRtf(const RichText& text, int from, int to);

} // namespace qvplatform::richedit
