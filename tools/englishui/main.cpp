// qvenglishui: sets the user's interface and report languages back to
// English, for a user whose language makes the program unusable.
#include "platform/core.h"
#include "tools/englishui/language_reset.h"

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return setup::RestoreEnglishLanguage();
}
