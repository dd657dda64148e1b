// The one policy for a file a sender names: where it is stored, under what
// name, and what happens when that name is taken.  Every receiver opens its
// files here, so a received name never leaves the download folder and an
// existing file is never replaced or appended to unless the user allowed it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orn {

class TransferSession;

// The name a sent name is stored under: its last component (after any
// '/' or '\\', and a DOS drive's "C:"), as sent but for control
// characters (dropped), bytes that are no UTF-8 character (each a '_')
// and leading dots and dashes (dropped), cut on a character's edge to what
// one directory entry holds (the extension kept).  Empty when nothing
// usable is left.  Spaces, quotes, brackets and letters of any script
// stay: no name is ever handed to a shell.
std::string received_name(std::string_view sent);

// What a sender asked for when the name is taken (ZMODEM's ZMCLOB and
// ZMAPND); honoured only when the settings allow it.  kResume (ZMODEM's
// ZCRESUM) opens a regular file under the name for appending whatever the
// settings, since no byte there is lost: the receiver checks that it is
// the start of what comes before it writes (`appended` says it is there).
enum class WhenTaken { kNewName, kReplace, kAppend, kResume };

struct ReceivedFile {
  std::FILE* file = nullptr;  // open for writing; the receiver closes it
  std::string path;           // the host path it was opened at
  std::string name;           // the name stored under, as the panel shows it
  bool renamed = false;       // stored under another name than sent (changed or taken)
  bool appended = false;      // written after what was there
  std::string error;          // why nothing was opened (file is null)
};

// Opens the file for `sent` in `dir` (the download folder; empty: the
// current one).  Tells the session about a rename (a name changed to be
// stored, or taken); on failure the
// session is told nothing: the receiver decides whether the file is
// skipped or failed.
ReceivedFile open_received(TransferSession& s, const std::string& dir, std::string_view sent,
                           WhenTaken asked = WhenTaken::kNewName);

// Closes a received file and looks at it where it was stored: true when
// every byte reached the disk and the file is still there under its name,
// `length` bytes long (-1: as long as the writes made it).  Else false and
// `why` for the user, the system's reason first ("Disk Full: NAME not
// stored"): a folder removed meanwhile keeps the bytes nowhere.
bool close_received(std::FILE* f, const std::string& path, const std::string& name,
                    std::string& why, long length = -1);

// After a receive that failed before any byte came: the empty file it
// opened at `path` goes.
void remove_if_empty(const std::string& path);

// A failed write of a received file (`error` is its errno) for the user.
std::string write_failed(const std::string& path, const std::string& name, int error);

}  // namespace orn
