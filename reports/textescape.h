// Escaping of outside texts for the two languages the reports write.
#pragma once

#include "base/dstring.h"

// The text with &, <, > and " replaced by their HTML entities, and every
// ill-formed UTF-8 part by U+FFFD (base/utf8.h): a page is UTF-8 whatever
// bytes the competition file holds.
DString EscapeHtmlText(const DString& text);

// The text as an SQL string literal: in single quotes, with every single
// quote doubled.
DString QuoteSqlLiteral(const DString& text);
