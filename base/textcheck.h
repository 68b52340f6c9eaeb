// Checks on UTF-8 text that comes from outside: a registration list, a typed
// comment.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <string>
#include <string_view>

// Characters (code points) of UTF-8 text.
int CharacterCount(std::string_view text);

// Whether text holds a control character: a line break, a tab, DEL.
bool HoldsControlCharacter(std::string_view text);

// text with the ASCII letters in upper case.
std::string AsciiUpper(std::string text);
