#include "run/rows.h"


#if DVISITOR_ROW_HELPERS
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "text/bytes.h"
#endif

namespace dvisitor {

// A function of its own, kept out of the run's stages: there the
// optimiser, the stages being large, leaves the decoder's nextSession a
// call, whose register saves and restores come with every session; here
// it takes it in, and the search, the decoder and the row are one loop.
[[gnu::noinline]] void writeRowsInTurn(SessionDecoder& decoder, LineReader& log,
                                       const RowFormat& rows, ReportTotals& totals,
                                       ReportFile& report, CutNumbers& cuts) {
  Session session;  // seen in the log's buffer until the next session
  while (decoder.nextSession(log, session)) {
    report.layLine(RowFormat::kWidth, [&](char* row) {
      if (rows.layRow(session, row)) [[unlikely]] rows.noteCuts(session, cuts);
      addToTotals(totals, session);  // a row whose sums overflow is not written
    });
  }
}

#if DVISITOR_ROW_HELPERS
namespace {

/// A row and its line end, as the report holds it.
constexpr std::size_t kRowBytes = RowFormat::kWidth + 2;

/// The place after the last line end among the size bytes at bytes that
/// is a line start whatever came before them, or 0: after a CR that does
/// not follow an LF (one that does may be a character) and the one LF
/// right after it. The byte after the CR must be among them.
std::size_t lastSureLineStart(const char* bytes, std::size_t size) {
  for (std::size_t at = size > 0 ? size - 1 : 0; at > 0;) {
    const std::size_t cr = bytes::lastIndexOf(bytes, at, '\r');
    if (cr == std::string_view::npos) return 0;
    if (cr > 0 && bytes[cr - 1] != '\n') return cr + 1 + (bytes[cr + 1] == '\n');
    at = cr;
  }
  return 0;
}

/// The values a session adds to the totals.
struct Sums {
  double upload, download, minutes;
  std::uint64_t uploadWhole, downloadWhole, minutesWhole;
  bool whole;
};

/// Bytes in a buffer that grows, keeping them.
struct Buffer {
  std::unique_ptr<char[]> bytes;
  std::size_t room = 0;
  char* data() { return bytes.get(); }
  const char* data() const { return bytes.get(); }
  /// Room for need bytes at least, the first kept of them as they are.
  void grow(std::size_t need, std::size_t kept) {
    if (need <= room) return;
    const std::size_t more = std::max(need, 2 * room);
    std::unique_ptr<char[]> grown(new char[more]);
    if (kept > 0) std::memcpy(grown.get(), bytes.get(), kept);
    bytes = std::move(grown);
    room = more;
  }
};

/// A piece of the log of whole lines, which a helper reads as the run in
/// turn would read those lines, and what came of it.
struct Chunk {
  // The bytes: a block read at a time, with what the piece before left of
  // its last line at the start (the room grows for a line longer than
  // that), and two bytes of room after them for the reader.
  Buffer bytes;
  std::size_t size = 0;

  // Filled by the helper: a row for each session line with its line end,
  // the values each adds to the totals, the decoder's counts, whether the
  // section ended in this piece, and a failure that stopped it after
  // those rows.
  Buffer rows;
  std::size_t rowCount = 0;
  std::vector<Sums> sums;
  SessionDecoder::Counts counts;
  CutNumbers cuts;
  bool sectionEnded = false;
  std::exception_ptr failure;
  bool done = false;

  /// Room for n bytes.
  void reserve(std::size_t n) { bytes.grow(n + 2, size); }
  void clear() {
    size = rowCount = 0;
    sums.clear();
    counts = {};
    cuts = {};
    sectionEnded = false;
    failure = nullptr;
    done = false;
  }
  /// Room for the next row, 64 of them at first.
  char* nextRow() {
    rows.grow(std::max<std::size_t>((rowCount + 1) * kRowBytes, 64 * kRowBytes),
              rowCount * kRowBytes);
    return rows.data() + rowCount * kRowBytes;
  }

  /// The helper's part: the rows of the piece, as in turn.
  void lay(const SessionDecoder& rules, const RowFormat& format) {
    SessionDecoder decoder = rules.sameRules();
    LineReader log(bytes.data(), size);
    Session session;
    try {
      while (decoder.nextSession(log, session)) {
        char* row = nextRow();
        if (format.layRow(session, row)) [[unlikely]] format.noteCuts(session, cuts);
        row[RowFormat::kWidth] = '\r';
        row[RowFormat::kWidth + 1] = '\n';
        ++rowCount;
        sums.push_back({session.uploadValue, session.downloadValue, session.minutesValue,
                        session.uploadWhole, session.downloadWhole, session.minutesWhole,
                        session.wholeValues});
      }
    } catch (...) {
      failure = std::current_exception();
    }
    counts = decoder.counts();
    sectionEnded = decoder.sectionEnded();
  }

  /// The run's part, in the pieces' order: the totals and the rows; a row
  /// whose sums overflow is not written, nor any after it.
  void takeBack(SessionDecoder& decoder, ReportTotals& totals, ReportFile& report) const {
    decoder.addCounts(counts);
    std::size_t added = 0;
    try {
      Session values;
      for (; added < rowCount; ++added) {
        const Sums& s = sums[added];
        values.uploadValue = s.upload;
        values.downloadValue = s.download;
        values.minutesValue = s.minutes;
        values.uploadWhole = s.uploadWhole;
        values.downloadWhole = s.downloadWhole;
        values.minutesWhole = s.minutesWhole;
        values.wholeValues = s.whole;
        addToTotals(totals, values);
      }
    } catch (...) {
      report.laidLines({rows.data(), added * kRowBytes});
      throw;
    }
    report.laidLines({rows.data(), added * kRowBytes});
    if (failure) std::rethrow_exception(failure);
  }
};

/// The helpers and the pieces in hand.
class Helpers {
 public:
  Helpers(const SessionDecoder& rules, const RowFormat& format, CutNumbers& cuts,
          unsigned count, std::size_t pieceSize)
      : rules_(rules), format_(format), cuts_(cuts), most_(count + 2), pieceSize_(pieceSize) {
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
    } catch (const std::exception&) {
      // as many as could be started; none, and started() says so
    }
  }
  ~Helpers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  bool started() const { return !threads_.empty(); }

  /// An empty piece to fill; the oldest in hand is taken back first when
  /// there are as many as there may be. False when a piece taken back
  /// ended the section: nothing after it counts.
  Chunk* fresh(SessionDecoder& decoder, ReportTotals& totals, ReportFile& report) {
    if (free_.empty() && inHand_.size() >= most_ && !takeBackOldest(decoder, totals, report))
      return nullptr;
    if (free_.empty()) {
      free_.push_back(std::make_unique<Chunk>());
      free_.back()->reserve(pieceSize_ + 4096);
    }
    inHand_.push_back(std::move(free_.back()));
    free_.pop_back();
    return inHand_.back().get();
  }
  /// A piece fresh gave, filled.
  void handOver(Chunk* chunk) {
    std::lock_guard lock(mutex_);
    queue_.push_back(chunk);
    if (idle_ > 0) work_.notify_one();
  }
  /// Takes back the pieces in hand, in order; false when one ended the
  /// section.
  bool finish(SessionDecoder& decoder, ReportTotals& totals, ReportFile& report) {
    while (!inHand_.empty())
      if (!takeBackOldest(decoder, totals, report)) return false;
    return true;
  }

 private:
  bool takeBackOldest(SessionDecoder& decoder, ReportTotals& totals, ReportFile& report) {
    Chunk& oldest = *inHand_.front();
    {
      std::unique_lock lock(mutex_);
      // While the oldest is not done, the run's thread lays pieces that
      // wait for a helper itself.
      while (!oldest.done && !queue_.empty()) layNext(lock);
      ++waiting_;
      done_.wait(lock, [&] { return oldest.done; });
      --waiting_;
    }
    std::unique_ptr<Chunk> chunk = std::move(inHand_.front());
    inHand_.pop_front();
    cuts_.add(chunk->cuts);
    chunk->takeBack(decoder, totals, report);  // may throw: the piece is gone then
    const bool goOn = !chunk->sectionEnded;
    chunk->clear();
    free_.push_back(std::move(chunk));
    return goOn;
  }
  /// A helper: lays pieces until told to stop.
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      --idle_;
      if (stop_) return;
      layNext(lock);
    }
  }
  /// Lays the first piece handed over, with the lock held but for the
  /// laying.
  void layNext(std::unique_lock<std::mutex>& lock) {
    Chunk* chunk = queue_.front();
    queue_.pop_front();
    lock.unlock();
    chunk->lay(rules_, format_);
    lock.lock();
    chunk->done = true;
    if (waiting_ > 0) done_.notify_all();
  }

  const SessionDecoder& rules_;
  const RowFormat& format_;
  CutNumbers& cuts_;
  const std::size_t most_;  ///< pieces in hand at most
  const std::size_t pieceSize_;
  std::deque<std::unique_ptr<Chunk>> inHand_;  ///< handed over or being filled, in order
  std::vector<std::unique_ptr<Chunk>> free_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Chunk*> queue_;  ///< handed over, not yet taken by a helper
  int idle_ = 0;     ///< helpers waiting for work
  int waiting_ = 0;  ///< the run's thread waiting for a piece
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

/// The bytes held, then the source's.
class HeldThenSource : public ByteSource {
 public:
  HeldThenSource(std::string_view held, ByteSource& source) : held_(held), source_(source) {}
  std::size_t read(char* buf, std::size_t size) override {
    if (const std::size_t n = held_.read(buf, size)) return n;
    return source_.read(buf, size);
  }

 private:
  StringSource held_;
  ByteSource& source_;
};

}  // namespace

bool writeRowsWithHelpers(SessionDecoder& decoder, LineReader& log, ByteSource& source,
                          const RowFormat& rows, ReportTotals& totals, ReportFile& report,
                          CutNumbers& cuts, unsigned count, std::size_t pieceSize) {
  pieceSize = std::max<std::size_t>(pieceSize, 1);
  Helpers helpers(decoder, rows, cuts, std::max(count, 1u), pieceSize);
  if (!helpers.started()) return false;
  // From the reader's place on, the log goes to the helpers in pieces of
  // whole lines: each piece ends at the last sure line start of what was
  // read, and what follows it begins the next.
  const LineReader::Rest rest = log.takeRest();
  Chunk* chunk = helpers.fresh(decoder, totals, report);
  chunk->reserve(rest.bytes.size() + pieceSize);
  if (!rest.bytes.empty()) std::memcpy(chunk->bytes.data(), rest.bytes.data(), rest.bytes.size());
  chunk->size = rest.bytes.size();
  for (bool ended = rest.ended; !ended;) {
    chunk->reserve(chunk->size + pieceSize);
    char* fresh = chunk->bytes.data() + chunk->size;
    std::size_t n;
    try {
      n = source.read(fresh, pieceSize);
    } catch (...) {
      // The lines read whole before the error are the report's, as in
      // turn, and a row's failure among them comes first; past the end
      // of the section the run in turn would not have read at all.
      chunk->size = lastSureLineStart(chunk->bytes.data(), chunk->size);
      helpers.handOver(chunk);
      if (!helpers.finish(decoder, totals, report)) return true;
      throw;
    }
    // The file ends at its first 1Ah.
    const void* eof = n > 0 ? std::memchr(fresh, '\x1a', n) : nullptr;
    chunk->size += eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - fresh) : n;
    ended = n == 0 || eof;
    if (ended) break;
    const std::size_t split = lastSureLineStart(chunk->bytes.data(), chunk->size);
    if (split == 0) {
      if (chunk->size < 4 * pieceSize) continue;
      // No sure line start in a MiB: a line that long, or LF and CR bytes
      // by turns. Read in turn from here on, after the pieces before.
      const std::string held(chunk->bytes.data(), chunk->size);
      chunk->size = 0;
      helpers.handOver(chunk);
      if (!helpers.finish(decoder, totals, report)) return true;
      HeldThenSource heldThenLog(held, source);
      LineReader inTurn(heldThenLog, pieceSize);
      writeRowsInTurn(decoder, inTurn, rows, totals, report, cuts);
      return true;
    }
    Chunk* next = helpers.fresh(decoder, totals, report);
    if (!next) return true;  // the section has ended
    next->size = chunk->size - split;
    next->reserve(next->size + pieceSize);
    std::memcpy(next->bytes.data(), chunk->bytes.data() + split, next->size);
    chunk->size = split;
    helpers.handOver(chunk);
    chunk = next;
  }
  helpers.handOver(chunk);
  helpers.finish(decoder, totals, report);
  return true;
}

unsigned rowHelpers(unsigned processors) {
  // One for each processor beside the run's own, three at most: beyond,
  // what the rows wait for is the run's own reading.
  return processors <= 1 ? 0 : std::min(processors - 1, 3u);
}

#else  // no threads: the rows are laid in turn

bool writeRowsWithHelpers(SessionDecoder&, LineReader&, ByteSource&, const RowFormat&,
                          ReportTotals&, ReportFile&, CutNumbers&, unsigned, std::size_t) {
  return false;
}

unsigned rowHelpers(unsigned) { return 0; }

#endif

}  // namespace dvisitor
