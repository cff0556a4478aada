// Interface strings by id, read from the active language library
// (UiStringLibrary of the language module).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Copies the text of the id into the destination, cut to capacity - 1
// units. When the library holds no text for the id the whole destination is
// cleared.
void LoadUiString(uint32_t id, WideSpan destination);
// The same as UTF-8, cut to the destination's capacity at a character's
// end; the destination stays empty when the temporary text cannot be had.
void LoadUiStringUtf8(uint32_t id, AnsiSpan destination);
// As LoadUiString and LoadUiStringUtf8, from the given library.
void LoadStringFromLibrary(HMODULE library, uint32_t id, WideSpan destination);
void LoadStringFromLibraryUtf8(HMODULE library, uint32_t id, AnsiSpan destination);

// The language module above this layer owns the variable that names the
// active library and switches it with the language; it hands this module
// the variable's address once at start-up. Until then (or with null) every
// id reads as missing.
void SetUiStringLibrarySource(const HMODULE* library);
// The active library (its menus and dialogs); null until it is handed over.
HMODULE ActiveUiStringLibrary();
