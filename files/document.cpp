// The program's one document and the names its parts go by.
#include "files/document.h"

#include "files/text_sink.h"
#include "model/naming.h"
#include "text/page.h"

Document g_document;
ModelTables &g_model = g_document.model;
InpHeader &g_inp_header = g_document.header;
PdbReadReport &g_pdb_report = g_document.reports.pdb;

namespace {

// Lines into text page p with their tags; the page's defaults are set only
// where the tags change.
struct PageSink {
  int page;
  LineTags last;
  bool fresh = true;
};

TextSink page_sink(PageSink *page) {
  TextSink sink;
  sink.context = page;
  sink.line = [](void *context, const char *text, size_t, const LineTags &tags) {
    PageSink &s = *static_cast<PageSink *>(context);
    if (s.fresh || tags.colour != s.last.colour || tags.colour2 != s.last.colour2 ||
        tags.selectable != s.last.selectable)
      page_set_defaults(s.page, tags.colour, tags.colour2, tags.selectable);
    if (s.fresh || tags.data1 != s.last.data1 || tags.data2 != s.last.data2)
      page_set_data_defaults(s.page, tags.data1, tags.data2);
    s.last = tags;
    s.fresh = false;
    page_add_line(s.page, text);
  };
  return sink;
}

} // namespace

void inp_compose() {
  const ModelTables &m = g_document.model;
  // Room for the whole text at once: a line per potential, atom, bond and
  // (mostly) group, at most about this many characters each.
  page_reserve(kInpPage, 64 + m.potentials.count + m.atoms.count + m.bonds.count + m.groups.count,
               4096 + 32L * m.potentials.count + 60L * m.atoms.count +
                   (16L + 2 * kDisplayNameMax) * m.bonds.count + 40L * m.groups.count);
  PageSink page{kInpPage, LineTags{}};
  inp_write(g_document, page_sink(&page));
}

int inp_atom_line(int atom, char *out, int size) { return inp_atom_line(g_document.model, atom, out, size); }
