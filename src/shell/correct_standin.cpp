// Stands in for the correction library while it is not part of the build:
// every segment is passed on unchanged.
#include "correct.h"

bool menu_request = false;
pair_record* replace_list = nullptr;

void correct_segment(list_node** head) { (void)head; }
