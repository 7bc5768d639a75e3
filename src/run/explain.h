#pragma once
// The lines the run writes on standard error besides its failures: why no
// bulletin is left, that it waits for another run, and the hints that
// point a failure at the line of the control file to mend.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/date.h"
#include "control/control.h"
#include "log/session.h"
#include "log/survey.h"
#include "report/report.h"

namespace dvisitor {

/// How long a run waits for another one's lock, or for a log that another
/// program holds, before it says so: both are mostly held for milliseconds.
inline constexpr std::chrono::milliseconds kWaitNotice{500};

/// "waiting for another dvisitor run, which holds PATH, for up to 30 s ...".
std::string waitingLine(std::string_view lockPath, std::chrono::milliseconds bound);

/// "waiting for PATH, which another program holds open, for up to 30 s ...":
/// the log, on Windows, while another program has it open and shuts readers out.
std::string heldLogLine(std::string_view logPath, std::chrono::milliseconds bound);

/// Why a run leaves no bulletin for day although the day's separator is
/// in the log: no session line follows it, or none of the unreadable ones
/// that do can be read.
std::string noSessionLine(const Date& day, std::string_view logPath, std::uint64_t unreadable = 0);

/// "line 12 of logs/tornado.log"; "a line of logs/tornado.log" where its
/// number is not known (0).
std::string logLineName(std::uint64_t line, std::string_view logPath);

/// The warning of a run that passed over session lines it cannot read: the
/// first one (line, its number or 0), its caller and what it lacks, and how
/// many there are in all.
std::string unreadableLinesLine(const UnreadableLines& lines, std::uint64_t line,
                                std::string_view logPath);

/// The warning of a run that read the transfer counts of session lines
/// whose "ми" is not followed by the rest of "мин., ": the first one (line,
/// its number or 0), its caller, what follows its "ми" and the texts read as
/// its counts, and how many there are in all.
std::string otherMinutesFormLine(const OtherMinutesForms& forms, std::uint64_t line,
                                 std::string_view logPath);

/// The warning of a run for a day that is not today whose section another
/// day's separator ended (line endLine, or 0 where not known) and a later
/// separator of the day opened again (line reopenLine, or 0): its session
/// lines after that are not in the bulletin.
std::string reopenedDayLine(const Reopening& reopening, std::uint64_t endLine,
                            std::uint64_t reopenLine, std::string_view logPath);

/// The warning of a run whose day holds lines with sessions hidden behind
/// an LF without a CR: the first such line (line, its number or 0), the
/// byte of its LF and the callers it hides, and how many lines and
/// sessions there are in all.
std::string hiddenSessionsLine(const HiddenSessions& hidden, std::uint64_t line,
                               std::string_view logPath);

/// The warning of a run whose rows show bytes below 20h: the first one
/// (its session's line, its number or 0), its caller, field and byte, and
/// how many rows there are in all.
std::string controlBytesLine(const ControlBytes& controls, std::uint64_t line,
                             std::string_view logPath);

/// A failure of the day's line numbered line (or 0), the session of caller:
/// "total out of range at line 12 of logs/tornado.log, the session of "Ivan"".
std::string failureInDay(std::string_view what, std::uint64_t line, std::string_view logPath,
                         std::string_view caller);

/// Why a run leaves no bulletin for day when no separator of it is in the
/// log; form is what the log holds, or null where it could not be looked
/// at again (a pipe).
std::string noSeparatorLine(const Date& day, std::string_view logPath, const LogForm* form);

/// What a log that ends at a Ctrl-Z (1Ah) with lines after it is told:
/// "ends at a Ctrl-Z (1Ah) after line 29, and the 5 lines after it are not
/// read"; line is the number of the line the 1Ah follows (0: it stands
/// first), after how many lines follow it.
std::string ctrlZWords(std::uint64_t line, std::uint64_t after);

/// The warning of a run whose log so ends: "warning: LOG " and ctrlZWords.
std::string ctrlZLine(std::uint64_t line, std::uint64_t after, std::string_view logPath);

/// The failure of a log in the wrong form; why as wrongForm gives it.
std::string wrongFormLine(const Date& day, std::string_view logPath, const std::string& why);

/// The warning of a run whose rows show numbers other than the log's, as
/// their columns cut them: the first one, its caller and its whole text,
/// and how many there are in all.
std::string cutNumbersLine(const CutNumbers& cuts);

/// What to add to a failure to delete or create the report: the warning
/// about line 1 where there is one, else the line that names the report's
/// directory; empty for a report in the current directory.
std::string reportDirHint(const ControlSettings& settings);

}  // namespace dvisitor
