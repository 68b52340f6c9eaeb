// Checks on UTF-8 text that comes from outside: a registration list, a typed
// comment.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Characters (code points) of UTF-8 text.
int CharacterCount(std::string_view text);

// Whether text holds a control character: a line break, a tab, DEL.
bool HoldsControlCharacter(std::string_view text);

// text with the ASCII letters in upper case.
std::string AsciiUpper(std::string text);

// A decimal number as people write one: an optional sign, digits, and a
// point with more digits ("12", "-0.5", "4549.800"); nullopt for anything
// else: blanks, an exponent ("1e1"), hexadecimal ("0x1A"), "inf", "nan", a
// comma for the point. Read the same under every locale.
std::optional<double> DecimalNumber(std::string_view text);
