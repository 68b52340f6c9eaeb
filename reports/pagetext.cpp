/*
 * Collects page text in a std::string that knows its length, and moves the reusable tail DString
 * onto it on each Flush.
 */
#include "reports/pagetext.h"

#include <cstring>

TPageText::TPageText(int decimals) : tail_("") { tail_.SetDecimals(static_cast<int8_t>(decimals)); }

void TPageText::Flush() {
    page_.append(tail_.Text(), static_cast<size_t>(tail_.Length()));
    tail_ = "";
}

void TPageText::AppendTo(DString& out) {
    Flush();
    out << page_.c_str();
    out.SetDecimals(static_cast<int8_t>(tail_.Decimals()));
}

DString TPageText::Take() {
    Flush();
    DString whole("");
    char* room = whole.Buffer(static_cast<int>(page_.size()));
    // Copies size plus one bytes so that the terminating null comes along.
    std::memcpy(room, page_.c_str(), page_.size() + 1);
    return whole;
}
