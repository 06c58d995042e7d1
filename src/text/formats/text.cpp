// Plain text mode: every byte is checked.
#include "formats_internal.h"

void scan_text(format_state&, const scan_input& in, range_sink& sink) { sink.check(0, in.s.size()); }
