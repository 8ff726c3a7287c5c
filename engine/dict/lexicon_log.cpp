// The user lexicon's log: appending records and reading them back.
#include "dict/lexicon_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/checked.h"

namespace vorn::user_lexicon {

namespace {

// Reads errno at once, so it must be called right after the failing system call.
DictError io_error_errno() { return DictError::io(std::error_code(errno, std::generic_category())); }

}  // namespace

Status<DictError> LogWriter::open() {
  // Never through a symbolic link, and only into a regular file.
  struct stat st {};
  // O_APPEND makes every write land at the file's end.
  auto opened = file::open_regular_for_writing(path_, O_CREAT | O_APPEND, 0666, st);
  if (!opened) return make_err(DictError::io(path_.filename().string() + ": " + opened.error().message()));
  file::FileDescriptor fd = std::move(opened).value();
  auto size = static_cast<std::uint64_t>(st.st_size);
  // Cut a damaged tail (never extend: a shorter file has no such tail).
  if (cut_to_ && *cut_to_ < size) {
    // Fails when the length does not fit off_t on this platform.
    const auto cut = checked_cast<off_t>(*cut_to_);
    if (!cut) return make_err(DictError::io("log offset out of range"));
    if (::ftruncate(fd.get(), *cut) != 0) return make_err(io_error_errno());
    size = *cut_to_;
  }
  // Reached only on success, so a failed truncate leaves the cut pending for the next open to
  // retry.
  cut_to_.reset();
  fd_ = std::move(fd);
  end_ = size;
  return Ok{};
}

void LogWriter::close(bool sync) {
  if (fd_.is_open()) {
    // fsync runs only when records were appended since the last close; its result and close's are
    // ignored.
    if (sync && unsynced_ > 0) (void)::fsync(fd_.get());
    (void)fd_.close();
  }
  unsynced_ = 0;
}

Status<DictError> LogWriter::append(std::string_view record) {
  if (!fd_.is_open()) {
    if (auto st = open(); !st) return st;
  }
  // Written without adding, so it cannot overflow: max 100, end 90, record 20 gives 90 > 80 and
  // the record is refused.
  if (record.size() > max_bytes_ || end_ > max_bytes_ - record.size()) {
    return make_err(DictError::io(path_.filename().string() + ": the log has reached " + std::to_string(end_) +
                                  " bytes; a record more would take it past what the engine reads back (" +
                                  std::to_string(max_bytes_) + " bytes), so it was not written"));
  }
  if (auto written = file::write_all(fd_.get(), record); !written) {
    const auto end = checked_cast<off_t>(end_);
    // Truncating back to end_ takes back a partial record; if that fails, the cut is remembered
    // and the file closed, so the next append reopens and cuts first.
    if (!end || ::ftruncate(fd_.get(), *end) != 0) {
      cut_to_ = end_;
      close(false);
    }
    return make_err(DictError::io(written.error()));
  }
  end_ += record.size();
  // Saturates instead of wrapping.
  unsynced_ = saturating_add<std::uint64_t>(unsynced_, 1);
  return Ok{};
}

}  // namespace vorn::user_lexicon
