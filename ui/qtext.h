// Conversions between the module's DString and the toolkit's QString.
//
// DString holds UTF-8 bytes, so both directions are UTF-8. They live on the
// user-interface side so that the core library and the command-line tool
// link no Qt at all.
#pragma once

#include <QString>

#include "base/dstring.h"

QString ToQString(const DString& text);

// A null QString gives an empty DString: the toolkit does not tell the two
// apart where texts come from controls.
DString ToDString(const QString& text);

// Appends text to target, keeping target's decimals setting.
DString& AppendQString(DString& target, const QString& text);
