#pragma once
// Session lines as the BBS writes them, for every test that needs one:
//
//   "  10:05:20 Ivan закончил работу: 15 мин., 120/5"

#include <string>

#include "log/session.h"
#include "support/cp866.h"

namespace dvisitor::testing_support {

/// The line of a session that ended at time (HH:MM:SS) with the text after
/// the phrase (minutes and transfers), in code page 866, without a line end.
inline std::string sessionLine(const std::string& time, const std::string& name,
                               const std::string& tail) {
  return cp866("  " + time + " " + name) + std::string(kSessionPhrase) + " " + cp866(tail);
}

/// The same with the CR LF that ends it in a log.
inline std::string session(const std::string& time, const std::string& name,
                           const std::string& tail) {
  return sessionLine(time, name, tail) + "\r\n";
}

/// A session of the unit tests' usual day: ended at 10:05:20, 15 minutes,
/// 120 down and 5 up unless tail says otherwise; with its CR LF.
inline std::string session(const std::string& name, const std::string& tail = "15 мин., 120/5") {
  return session("10:05:20", name, tail);
}

}  // namespace dvisitor::testing_support
