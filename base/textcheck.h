// Checks on UTF-8 text that comes from outside: a registration list, a typed
// comment.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes of the UTF-8 sequence that starts at bytes[i], or 0 when it is not
// one (overlong forms, surrogates and code points above U+10FFFF included).
// REQUIRES: i < bytes.size().
size_t Utf8SequenceLength(std::string_view bytes, size_t i);

// Characters (code points) of UTF-8 text.
int CharacterCount(std::string_view text);

// Whether text holds a control character: a line break, a tab, DEL.
bool HoldsControlCharacter(std::string_view text);

// text with the ASCII letters in upper case.
std::string AsciiUpper(std::string text);
