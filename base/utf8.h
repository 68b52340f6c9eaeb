// Texts from the competition file as the outputs may carry them.
//
// Names and comments in a competition file are whatever bytes the program
// that typed them stored: not always UTF-8, sometimes with control
// characters. Pages, the site and JSON must be valid UTF-8, and a terminal
// must never receive a control character it would act on (ESC starts a
// command that can rewrite the screen or the title).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Bytes of the well-formed UTF-8 character that starts at bytes[i], or 0
// when none does (overlong forms, surrogates and code points above
// U+10FFFF included).
// REQUIRES: i < bytes.size().
size_t Utf8SequenceLength(std::string_view bytes, size_t i);

// text with every ill-formed part replaced by U+FFFD: one replacement for
// each maximal part of a sequence that could have started a character (a
// lead byte with the continuation bytes it allows), and one for each other
// byte that cannot start a character. Well-formed text comes back as it was.
std::string ValidUtf8(std::string_view text);

// ValidUtf8(text) with every control character but tab (C0, DEL and the C1
// controls U+0080 to U+009F) also replaced by U+FFFD: text a terminal shows
// as it is.
std::string TerminalText(std::string_view text);
