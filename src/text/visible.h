#pragma once
// Text from the log and the control file as it may be shown on a terminal:
// a caller chooses their own name, so no byte of it is sent as it is when
// the terminal would act on it instead of showing it.

#include <string_view>

#include "text/text.h"

namespace dvisitor {

/// text with every control byte written as an escape: \e for ESC, \r, \n
/// and \t, \xNN for the others, DEL and the no-break space FFh included. A
/// backslash is doubled where it would read as an escape (before e, x, r,
/// n, t, a backslash or an escaped byte), so that no escape is mistaken for
/// text and a Windows path reads as it is. The result holds no byte below 20h.
Text visible(std::string_view text);

/// The byte c as \xNN, whatever it is.
Text hexEscape(unsigned char c);

}  // namespace dvisitor
