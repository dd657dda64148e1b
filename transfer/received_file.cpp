#include "transfer/received_file.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/file_status.h"
#include "platform/host_dir.h"
#include "platform/host_files.h"
#include "platform/utf8.h"
#include "transfer/transfer_session.h"

namespace orn {

namespace {

constexpr size_t kExtensionMax = 32;
constexpr int kRenameTries = 99;

bool ascii_letter(char c) { return ascii_upper(c) >= 'A' && ascii_upper(c) <= 'Z'; }

// What follows the last separator any sender uses; a DOS drive ("C:")
// counts only at the start, since ':' is an ordinary character here.
std::string_view last_component(std::string_view sent) {
  if (sent.size() >= 2 && ascii_letter(sent[0]) && sent[1] == ':') sent.remove_prefix(2);
  size_t cut = sent.find_last_of("/\\");
  return cut == std::string_view::npos ? sent : sent.substr(cut + 1);
}

// C0, DEL and the C1 controls (U+0080..U+009F, C2 80..C2 9F) act on
// whatever terminal shows the name, so none is kept.
bool control_char(std::string_view s, size_t i, size_t len) {
  auto c = static_cast<unsigned char>(s[i]);
  if (len == 1) return c < 0x20 || c == ascii::kDel;
  return len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
}

// The component without control characters, each byte that starts no
// valid UTF-8 character shown as '_'.
std::string cleaned(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t len = utf8_char_length(s, i);
    if (len == 0) {
      out += '_';
      ++i;
      continue;
    }
    if (!control_char(s, i, len)) out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

// Where a name's extension starts, which a cut and a renaming number
// leave whole: at its last '.' (or the ".tar" before it) when that leaves
// a stem and a short extension; else at the end.
size_t extension_at(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kExtensionMax) return name.size();
  if (dot >= 5 && ascii_equal_nocase(name.substr(dot - 4, 4).c_str(), ".tar")) dot -= 4;
  return dot == 0 ? name.size() : dot;
}

// `stem` cut so that it, `middle` and `tail` fit in one directory entry.
std::string fitted(const std::string& stem, const std::string& middle, const std::string& tail) {
  size_t room = kHostNameMax - middle.size() - tail.size();
  return stem.substr(0, utf8_cut(stem, room)) + middle + tail;
}

// The name with "-1" .. "-99" before its extension, the first that
// `taken` says no to; empty when all are taken.
template <typename Taken>
std::string unused_name(const std::string& name, Taken taken) {
  size_t at = extension_at(name);
  std::string stem = name.substr(0, at), tail = name.substr(at);
  for (int k = 1; k <= kRenameTries; ++k) {
    std::string n = fitted(stem, "-" + std::to_string(k), tail);
    if (!taken(n)) return n;
  }
  return {};
}

}  // namespace

std::string received_name(std::string_view sent) {
  std::string raw = cleaned(last_component(sent));
  size_t start = raw.find_first_not_of(".-");
  if (start == std::string::npos) return {};
  std::string name = raw.substr(start);
  if (name.size() <= kHostNameMax) return name;
  size_t at = extension_at(name);
  return fitted(name.substr(0, at), "", name.substr(at));
}

ReceivedFile open_received(TransferSession& s, const std::string& dir, std::string_view sent,
                           WhenTaken asked) {
  ReceivedFile r;
  r.name = received_name(sent);
  // A name stored otherwise than sent is told, as a taken one is.
  bool changed = r.name != sent;
  if (r.name.empty()) {
    r.error = "No usable file name";
    return r;
  }
  const std::string base = dir.empty() ? std::string() : dir + "\\";
  auto host = [&](const std::string& n) { return s.ctx.plat.dos_path(base + n); };
  WriteMode mode = WriteMode::kNew;
  if (file_exists(host(r.name))) {
    bool allowed = s.ctx.settings.allow_overwrite != 0;
    if (allowed && asked == WhenTaken::kReplace) {
      mode = WriteMode::kReplace;
    } else if ((allowed && asked == WhenTaken::kAppend) ||
               (asked == WhenTaken::kResume && absent_or_regular(host(r.name)))) {
      mode = WriteMode::kAppend;
      r.appended = true;
    } else {
      std::string other =
          unused_name(r.name, [&](const std::string& n) { return file_exists(host(n)); });
      if (other.empty()) {
        r.error = r.name + " exists";
        return r;
      }
      r.name = other;
      r.renamed = true;
    }
  }
  r.path = host(r.name);
  std::string why;
  r.file = open_for_writing(r.path, mode, &why);
  if (!r.file) {
    std::string folder = create_failure(r.path);
    r.error = (folder.empty() ? why : folder) + ": " + r.name + " not created";
    r.renamed = r.appended = false;
    return r;
  }
  r.renamed = r.renamed || changed;
  if (r.renamed) s.renamed(r.name);
  return r;
}

void remove_if_empty(const std::string& path) {
  std::optional<FileStatus> st = file_status(path);
  if (st && st->regular && st->size == 0) remove_regular_file(path);
}

std::string write_failed(const std::string& path, const std::string& name, int error) {
  return storing_failure(path, error) + ": " + name + " not stored";
}

bool close_received(std::FILE* f, const std::string& path, const std::string& name,
                    std::string& why, long length) {
  bool flushed = std::fflush(f) == 0;
  int error = errno;
  if (length < 0) length = std::ftell(f);
  bool closed = std::fclose(f) == 0;
  if (flushed && !closed) error = errno;
  if (!flushed || !closed) {
    why = write_failed(path, name, error);
    return false;
  }
  std::string problem = stored_file_problem(path, length);
  if (problem.empty()) return true;
  why = problem + ": " + name + " not stored";
  return false;
}

}  // namespace orn
