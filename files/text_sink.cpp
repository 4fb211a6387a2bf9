// Text sinks and the block writer behind every structure writer.
#include "files/text_sink.h"

#include <cerrno>
#include <cstring>

namespace {

// Bytes gathered before a hand-over; each TextBlocks without a line sink allocates one block of
// this size.
constexpr size_t kBlockSize = 1 << 20;

} // namespace

TextSink string_sink(std::string *out) {
  TextSink sink;
  sink.context = out;
  sink.write = [](void *context, const char *data, size_t size) {
    static_cast<std::string *>(context)->append(data, size);
    return true;
  };
  return sink;
}

TextSink stream_sink(FILE *file) {
  TextSink sink;
  sink.context = file;
  sink.write = [](void *context, const char *data, size_t size) {
    return fwrite(data, 1, size, static_cast<FILE *>(context)) == size;
  };
  return sink;
}

TextBlocks::TextBlocks(const TextSink &sink) : sink_(sink) {
  // With a line sink block_ stays null, and line() never touches it.
  if (!sink_.line) block_.reset(new char[kBlockSize]);
}

bool TextBlocks::flush() {
  // After the first failure nothing more is written and the first errno is kept; used_ resets
  // either way, so later lines still find room.
  if (used_ > 0 && ok_ && !sink_.write(sink_.context, block_.get(), used_)) {
    ok_ = false;
    error_ = errno;
  }
  used_ = 0;
  return ok_;
}

char *TextBlocks::room(size_t n) {
  // Flushing when a request would overflow keeps each line whole inside one block; because n <=
  // kRoomMax, the emptied block always has room.
  if (used_ + n > kBlockSize) flush();
  return block_.get() + used_;
}

void TextBlocks::line(const char *text, size_t length, const LineTags &tags) {
  if (sink_.line) {
    sink_.line(sink_.context, text, length, tags);
    return;
  }
  // A line longer than a block (kept FEFF cards may be) goes out whole.
  if (length + 1 > kRoomMax) {
    // Earlier lines go out first so the long line keeps its place in the order.
    flush();
    if (ok_ && (!sink_.write(sink_.context, text, length) || !sink_.write(sink_.context, "\n", 1))) {
      ok_ = false;
      error_ = errno;
    }
    return;
  }
  // A line of 10 characters takes 11 bytes: the text, then '\n'.
  char *q = room(length + 1);
  memcpy(q, text, length);
  q[length] = '\n';
  commit(q + length + 1);
}

void TextBlocks::line(const char *text, const LineTags &tags) { line(text, strlen(text), tags); }

bool TextBlocks::finish() {
  if (!sink_.line) flush();
  // errno is set again because calls after the failure may have changed it.
  if (!ok_) errno = error_;
  return ok_;
}
