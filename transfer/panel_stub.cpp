// Placeholder until the transfer dialogs and panel land.
#include "transfer/file_list.h"
#include "transfer/panel.h"
#include "transfer/transfer_state.h"

namespace orn {
// Does nothing for each panel call, so no text is drawn and a TransferMessage passed in keeps its
// old text, shown flag and mark.
void panel_file_name(Context&, const char*) {}
void panel_counts(Context&, long, long) {}
void panel_clear_message(Context&) {}
void panel_message(Context&, TransferMessage&, long, const char*, int, int) {}
void panel_message_age(Context&, TransferMessage&, long) {}
// Both leave the FileList as it was.
bool file_list_first(Context&, FileList&, const char*) { return false; }
bool file_list_next(Context&, FileList&) { return false; }
}  // namespace orn
