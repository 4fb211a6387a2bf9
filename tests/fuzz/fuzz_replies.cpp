// The line reader and velmora_open's command handling on arbitrary bytes:
// the reader splits them into lines in chunks of varying size (the first
// byte sets the buffer size), each line goes through the protocol with a
// dialog that confirms every second request.
#include "process/child.h"
#include "process/open_protocol.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Source {
  const uint8_t *data;
  size_t size, at;
  static int read(void *context, char *buffer, int room) {
    Source *s = static_cast<Source *>(context);
    if (s->at >= s->size) return -1;
    // Chunk sizes vary with the data so that lines split across reads.
    int n = 1 + s->data[s->at] % 61;
    if (n > room) n = room;
    if (size_t(n) > s->size - s->at) n = int(s->size - s->at);
    memcpy(buffer, s->data + s->at, size_t(n));
    s->at += size_t(n);
    return n;
  }
};

int g_calls = 0;
int confirm_every_second(OpenDialogRequest *r, char *path, int size, void *) {
  assert(r->selected >= 0 && r->selected < r->filter_count);
  snprintf(path, size_t(size), "/tmp/%s.%s", r->proposed_name, r->extension);
  return ++g_calls % 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  int capacity = 2 + data[0] * 8;
  std::vector<char> buffer(static_cast<size_t>(capacity));
  LineReader reader;
  line_reader_init(&reader, buffer.data(), capacity);
  Source source{data + 1, size - 1, 0};
  OpenState state;
  open_state_init(&state);
  FILE *out = fopen("/dev/null", "w");
  for (int guard = 0; guard < 100000; ++guard) {
    if (line_reader_next(&reader, Source::read, &source)) {
      size_t length = strlen(buffer.data());
      assert(int(length) < capacity);
      for (size_t i = 0; i < length; ++i) assert(static_cast<unsigned char>(buffer[i]) >= 32);
      if (open_handle_line(&state, buffer.data(), confirm_every_second, nullptr, out)) break;
    } else if (reader.ended) {
      break;
    }
    assert(reader.pending >= 0 && reader.pending <= capacity);
  }
  fclose(out);
  return 0;
}
