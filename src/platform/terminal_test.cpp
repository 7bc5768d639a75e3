/*
 * Runs terminalStyle over a table of TERM and NO_COLOR values, null standing for unset, and checks
 * both resulting flags. The rows pin down that only the exact word "dumb" stops escapes, and that
 * colours go with them.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

namespace dvisitor {
namespace {

TEST(TerminalStyle, DumbTakesNoEscapesAndNoColorNoColours) {
  struct Case {
    const char* term;
    const char* noColor;
    bool escapes, colours;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, true, true},
      {nullptr, nullptr, true, true},
      {"dumb", nullptr, false, false},
      {"dumb", "1", false, false},
      {"xterm", "1", true, false},
      {"xterm", "0", true, false},  // any value but the empty one
      {"xterm", "", true, true},
      {"dumber", nullptr, true, true},
  };
  for (const Case& c : cases) {
    TerminalStyle s = terminalStyle(c.term, c.noColor);
    // Null is replaced before streaming, since a null char pointer must not be passed to an
    // ostream.
    EXPECT_EQ(s.escapes, c.escapes) << (c.term ? c.term : "(unset)");
    EXPECT_EQ(s.colours, c.colours) << (c.term ? c.term : "(unset)") << " "
                                    << (c.noColor ? c.noColor : "(unset)");
  }
}

}  // namespace
}  // namespace dvisitor
