#include "base/utf8.h"

namespace {

// The bytes a well-formed character starting with lead may have second,
// and its length; length 0 when lead cannot start a character.
struct TLead {
    int length;
    unsigned char low, high;
};

TLead LeadOf(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

bool IsControl(std::string_view character) {
    auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return (first < 0x20 && first != '\t') || first == 0x7F;
    auto second = static_cast<unsigned char>(character[1]);
    return character.size() == 2 && first == 0xC2 && second < 0xA0;
}

// The sequence that starts at text[i]: the bytes a character starting
// there needs (0 when text[i] cannot start one) and how many of them, from
// text[i] on, are there and allowed (at least 1).
struct TSequence {
    size_t needed, allowed;
};

TSequence SequenceAt(std::string_view text, size_t i) {
    const TLead lead = LeadOf(static_cast<unsigned char>(text[i]));
    if (lead.length == 0) return {0, 1};
    size_t end = i + 1;
    for (int k = 1; k < lead.length && end < text.size(); ++k, ++end) {
        auto c = static_cast<unsigned char>(text[end]);
        unsigned char low = k == 1 ? lead.low : 0x80;
        unsigned char high = k == 1 ? lead.high : 0xBF;
        if (c < low || c > high) break;
    }
    return {static_cast<size_t>(lead.length), end - i};
}

// Calls emit with each well-formed character of text, and with
// kReplacementCharacter for each ill-formed part.
template <class Emit>
void ForEachCharacter(std::string_view text, Emit emit) {
    for (size_t i = 0; i < text.size();) {
        const TSequence sequence = SequenceAt(text, i);
        if (sequence.allowed == sequence.needed) {
            emit(text.substr(i, sequence.needed));
        } else {
            emit(kReplacementCharacter);
        }
        i += sequence.allowed;
    }
}

}  // namespace

size_t Utf8SequenceLength(std::string_view bytes, size_t i) {
    const TSequence sequence = SequenceAt(bytes, i);
    return sequence.allowed == sequence.needed ? sequence.needed : 0;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCharacter(text, [&](std::string_view c) { out += c; });
    return out;
}

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCharacter(text,
                     [&](std::string_view c) { out += IsControl(c) ? kReplacementCharacter : c; });
    return out;
}
