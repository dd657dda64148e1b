// Text upload: a file sent to the host as if typed, line by line, with
// the host's output shown meanwhile, its XOFF obeyed, the progress on
// row 1 and Esc to stop it.
#pragma once

#include <cstdio>

namespace orn {

struct Context;

void text_upload(Context& ctx);

// What an upload took from its file, line ends included.
struct UploadResult {
  long sent = 0;
  long total = 0;
  bool stopped = false;  // by Esc
};
// The sending part, on a file already open (the caller closes it).
UploadResult upload_text_file(Context& ctx, std::FILE* f);

}  // namespace orn
