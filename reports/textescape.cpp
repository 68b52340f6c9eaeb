#include "reports/textescape.h"

DString EscapeHtmlText(const DString& text) {
    DString escaped = "";
    for (const char* p = text.Text(); *p != '\0'; ++p) {
        char c = *p;
        switch (c) {
            case '&':
                escaped << "&amp;";
                break;
            case '<':
                escaped << "&lt;";
                break;
            case '>':
                escaped << "&gt;";
                break;
            case '"':
                escaped << "&quot;";
                break;
            default:
                escaped << c;
        }
    }
    return escaped;
}

DString QuoteSqlLiteral(const DString& text) {
    DString quoted = "'";
    for (const char* p = text.Text(); *p != '\0'; ++p) {
        char c = *p;
        if (c == '\'') quoted << '\'';
        quoted << c;
    }
    quoted << '\'';
    return quoted;
}
