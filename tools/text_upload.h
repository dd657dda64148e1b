// Text upload: a file sent to the host as if typed, line by line, with
// the host's output shown meanwhile and its XOFF obeyed.
#pragma once

#include <cstdio>

namespace orn {

struct Context;

void text_upload(Context& ctx);
// The sending part, on a file already open (the caller closes it).
void upload_text_file(Context& ctx, std::FILE* f);

}  // namespace orn
