// Where a writer's text goes: a file, a string or the text page. Writers
// gather whole lines into blocks (TextBlocks) and hand each block to the
// sink when it is nearly full and at the end, so a large model's text is
// never held whole. The text page takes lines one by one with their tags
// instead (the line function).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// The tags the text page keeps with a line: colours of its first word and
// of the rest, whether it can be picked, and its data tags.
struct LineTags {
  int colour = 5, colour2 = -1, selectable = 0;
  int data1 = 0, data2 = 0;
};

struct TextSink {
  void *context = nullptr;
  // size bytes of whole lines, each ending in '\n'. false (errno set) when
  // they cannot be taken: the writer stops and reports it.
  bool (*write)(void *context, const char *data, size_t size) = nullptr;
  // When set, every line goes here on its own (text without its end)
  // instead of into blocks.
  void (*line)(void *context, const char *text, size_t length, const LineTags &tags) = nullptr;
};

// Appends to *out.
TextSink string_sink(std::string *out);
// Writes to an open stream.
TextSink stream_sink(FILE *file);

// A writer's block of lines on its way to a sink.
class TextBlocks {
public:
  explicit TextBlocks(const TextSink &sink);
  // Room for at least n more bytes (n <= kRoomMax), handing the block to
  // the sink first when it is too full. Write there, then commit the end.
  char *room(size_t n);
  void commit(char *end) { used_ = (size_t)(end - block_.get()); }
  // One line without its end, with its tags for a line sink.
  void line(const char *text, size_t length, const LineTags &tags = LineTags{});
  void line(const char *text, const LineTags &tags = LineTags{});
  // Hands over what is left; false when any hand-over failed (errno set).
  bool finish();
  bool ok() const { return ok_; }

  static constexpr size_t kRoomMax = 64 * 1024;

private:
  bool flush();
  TextSink sink_;
  std::unique_ptr<char[]> block_;
  size_t used_ = 0;
  bool ok_ = true;
  int error_ = 0;
};
