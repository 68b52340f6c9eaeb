#include "reports/textescape.h"

#include <string>

#include "base/utf8.h"

namespace {

// Built in a string that knows its length, then handed over whole: appending
// to a DString measures it first, which for a long text costs time in
// proportion to the square of its length.
DString Handed(const std::string& text) { return DString(text.c_str()); }

}  // namespace

DString EscapeHtmlText(const DString& text) {
    std::string escaped;
    for (char c : ValidUtf8(text.Text())) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return Handed(escaped);
}

DString QuoteSqlLiteral(const DString& text) {
    std::string quoted = "'";
    for (const char* p = text.Text(); *p != '\0'; ++p) {
        char c = *p;
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    return Handed(quoted);
}
