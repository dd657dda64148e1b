// Files that the program reads and writes by name in directories it does
// not own (the current one, the help directory, wherever a transfer puts
// what it receives): opened only when they are regular files, so a FIFO
// or a device can neither hang nor flood a reader nor swallow a writer,
// and never written through a link planted under the name.  Every open is
// non-blocking until the file is known to be regular, so nothing planted
// under a name holds the program in open().
//
// Where a failure is told to the user, `why` gets it in words that follow
// the file's name: "a FIFO, not a file", "Disk Full", the system's reason.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace orn {

// For reading, or null when `path` is not a regular file.  Without
// `follow_links` a symbolic link is refused too.
std::FILE* open_regular_file(const std::string& path, bool follow_links = true,
                             std::string* why = nullptr);

// The program's own files that it reads whole, each with a size fitting
// its kind, so an endless or huge file under the name cannot fill memory.
enum class OwnFile { kConfiguration, kLoginScript, kPhoneDirectory, kHelp };

size_t own_file_limit(OwnFile kind);

// Opens one of the program's own files: a regular file, no link at the
// last component, no bigger than its kind's limit.
std::FILE* open_own_file(const std::string& path, OwnFile kind, std::string* why = nullptr);

// Reads one of them whole into `text`; false, with `text` empty, when it
// cannot be opened, read, or holds more than its limit.
bool read_own_file(const std::string& path, OwnFile kind, std::string& text,
                   std::string* why = nullptr);

enum class WriteMode {
  kReplace,  // a file there is emptied first
  kAppend,   // a file there is written at its end
  kNew,      // fails when anything is there
};

// For writing, created when nothing is there, or null when the name holds
// a link, a FIFO, a device or a directory.
std::FILE* open_for_writing(const std::string& path, WriteMode mode = WriteMode::kReplace,
                            std::string* why = nullptr);

// A failed write's errno in words: "Disk Full" or the system's reason.
std::string write_failure(int error);

// Why a file could not be created or written at `path`, in words:
// "Disk Full", "Read-only folder", "No such folder", "Permission denied",
// or the system's reason.
std::string storing_failure(const std::string& path, int error);

// Why no file can be made at `path` for its folder's sake ("No such
// folder", "Read-only folder"), or empty when the folder would take one.
std::string create_failure(const std::string& path);

// Empty when the file just written and closed at `path` is still there, a
// regular file of `length` bytes; else why not ("No such folder", "File
// gone", "Short by N bytes").  A folder or file removed while it was
// written leaves the bytes nowhere the user can find them.
std::string stored_file_problem(const std::string& path, long length);
// The same for a file still open (flushed), whose name the caller keeps:
// gone when no name leads to it any more.
std::string stored_file_problem(std::FILE* f, long length);

// True when anything is under the name, a link even when it leads nowhere.
bool file_exists(const std::string& path);

// What stands under the name when a reader that follows links finds no
// regular file there, in `why`'s words ("a FIFO, not a file", "a link that
// leads nowhere"); empty when nothing is there or a regular file is.
std::string what_is_there(const std::string& path);

// True when nothing is there, or a regular file (not a link).
bool absent_or_regular(const std::string& path);

// Cuts an open file to `length` bytes (flushed first).
bool truncate_file(std::FILE* f, long length);

// Writes `path` whole or not at all: a temporary file in the same directory
// is written, synced and renamed over it, so a link under the name is
// replaced itself instead of the file it points at.  A replaced file keeps
// its mode.  A FIFO, device or directory under the name is left alone, so
// is a file the user may not write, and a failed write (a full disk)
// leaves the old file and no temporary.
bool replace_file(const std::string& path, const void* data, size_t n, std::string* why = nullptr);

// Removes `path` only when it is a regular file.
void remove_regular_file(const std::string& path);

}  // namespace orn
