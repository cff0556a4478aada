// What the layer's own controls ask of the text code beyond the calls.
#pragma once

#include "platform/gdi.h"

namespace qvplatform::gdi {

// The extents GetTextExtentExPointW answers for the text in the context's
// font (extents[i]: the widths of units 0 to i laid out one by one, with
// the character extra), without the whole text's shaped size that the call
// also works out: a rich edit measures its lines this way.
bool CharacterExtents(HDC dc, const char16_t* text, int length, int* extents);

} // namespace qvplatform::gdi
