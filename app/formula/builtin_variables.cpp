/*
 * Translates between the numbers and names of program facts by searching one table from its start.
 * Number to name accepts each number listed, while name to number accepts only those up to 17 and
 * answers the first match.
 */
#include "app/formula/builtin_variables.h"

#include "app/base/number_format.h"
#include "app/base/string_compare.h"

namespace {

struct BuiltinVariable {
    int32_t Number;
    const char16_t* Name;
};

// Order matters: 1 and 10 share a name and both lie within 17, so 1 must stand first to be the
// answer. A repeated name above 17 is reached by its number only.
constexpr BuiltinVariable kVariables[] = {
    {1, u"QUORVELVERSION"}, {2, u"WINDOWSVERSION"}, {4, u"WINUSER"},     {5, u"OSBITS"},
    {6, u"WOW64"},          {7, u"NETFX40"},        {8, u"CONSOLEWIDTH"}, {9, u"CONSOLEHEIGHT"},
    {10, u"QUORVELVERSION"}, {11, u"TICKCOUNT"},    {12, u"PATH"},       {13, u"PROGPATH"},
    {14, u"PCNAME"},        {15, u"TEMPPATH"},      {16, u"DECIMALSYMBOL"}, {17, u"LISTSEPARATOR"},
    {20, u"WINDOWSVERSION"}, {40, u"WINUSER"},      {50, u"OSBITS"},     {60, u"WOW64"},
    {70, u"NETFX40"},       {100, u"TICKCOUNT"},
};

const char16_t* NameOf(int32_t number)
{
    for (const BuiltinVariable& v : kVariables)
        if (v.Number == number) return v.Name;
    return nullptr;
}

} // namespace

bool GetBuiltinVariableName(int32_t number, WideSpan name)
{
    const char16_t* found = NameOf(number);
    if (found == nullptr) return false;
    CopyString(name, std::u16string_view(found));
    return true;
}

int32_t FindBuiltinVariable(WideView name)
{
    for (const BuiltinVariable& v : kVariables)
        if (v.Number <= 17 && StringsEqualNoCase(name, std::u16string_view(v.Name))) return v.Number;
    return 0;
}

// Number 3 is not in the table, so its text is "3".
void BuiltinVariableText(int32_t number, WideSpan text)
{
    if (!GetBuiltinVariableName(number, text)) IntegerToText(number, text);
}
