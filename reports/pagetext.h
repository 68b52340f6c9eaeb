// TPageText: a report page built piece by piece, each piece costing time in
// proportion to its own length.
//
// A DString keeps no length (its storage layout is shared with the host), so
// every append to it measures the whole text first: a page of thousands of
// rows appended to one DString costs time in proportion to the square of its
// length. A TPageText keeps the page in a buffer that knows its length, and
// lends out a short DString, the tail, that the page's lines are appended to
// as they would be to the page itself. Flush moves the tail onto the page
// after each row or section; the tail is never replaced, so its decimals
// setting carries on from piece to piece as it would in one text.
//
//   TPageText built(out.Decimals());
//   DString& page = built.Tail();
//   for (...) { page << "<tr>" << ... << "</tr>" << kCrLf; built.Flush(); }
//   built.AppendTo(out);
//
// Thread rules: one thread at a time.
#pragma once

#include <string>

#include "base/dstring.h"

class TPageText {
public:
    // decimals: the setting of the text the page continues.
    explicit TPageText(int decimals = 1);
    TPageText(const TPageText&) = delete;
    TPageText& operator=(const TPageText&) = delete;

    // The text being added to. REQUIRES: Flush before it grows long.
    DString& Tail() { return tail_; }
    // Moves the tail onto the page and empties it (keeping its decimals).
    void Flush();
    // Flushes, then appends the whole page to out, which takes on the
    // tail's decimals setting.
    void AppendTo(DString& out);
    // Flushes and hands the whole page over as one DString (decimals 1).
    DString Take();

private:
    std::string page_;
    DString tail_;
};
