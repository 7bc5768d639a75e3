#pragma once
// What a run shows on the screen: the banner and the status lines, each
// written once for every test that expects them.

#include <string>

namespace dvisitor::testing_support {

/// The banner, shown in light green above every status line.
inline const std::string kBanner = " Daily Visitors v2.0 for Tornado BBS";

/// The status lines' texts, after the square (FEh).
inline const std::string kSuccessStatus = " dvisitor.txt was successfully created!";
inline const std::string kNoArgumentStatus = " No command line parameters! Exiting...";
inline const std::string kNoControlStatus = " Can't open file dvisitor.ctl! Exiting...";
inline const std::string kNoLogStatus = " Can't open file tornado.log! Exiting...";

/// The banner and one status line as standard output gets them.
inline std::string screenText(const std::string& status) {
  return kBanner + "\r\n \xfe" + status + "\r\n";
}

/// A good run's standard output.
inline const std::string kSuccessScreen = "...ok\r\n" + screenText(kSuccessStatus);

}  // namespace dvisitor::testing_support
