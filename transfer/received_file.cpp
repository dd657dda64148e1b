#include "transfer/received_file.h"

#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_files.h"
#include "transfer/transfer_session.h"

namespace orn {

namespace {

// Characters kept in a stored name: none that a shell expands, quotes,
// redirects or takes for an option at the start.
bool kept(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("._-+,=@", c) != nullptr && c != 0;
}

std::string eight_three(const std::string& raw) {
  size_t dot = raw.find('.');
  if (dot == std::string::npos) return raw.substr(0, 8);
  return raw.substr(0, dot < 8 ? dot : 8) + "." + raw.substr(dot + 1, 3);
}

// The name with the character before its first '.' (or its last) set to
// '0' .. '9' in turn until `taken` says no; empty when all ten are taken.
template <typename Taken>
std::string unused_name(const std::string& name, Taken taken) {
  std::string n = name;
  size_t dot = n.find('.');
  size_t at = dot == std::string::npos ? n.size() - 1 : dot == 0 ? 0 : dot - 1;
  for (char d = '0'; d <= '9'; ++d) {
    n[at] = d;
    if (!taken(n)) return n;
  }
  return {};
}

}  // namespace

std::string received_name(std::string_view sent) {
  std::string raw;
  for (char ch : sent) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\' || c == ':')
      raw.clear();
    else if (kept(c))
      raw += ascii_upper(static_cast<char>(c));
  }
  size_t start = raw.find_first_not_of(".-");
  if (start == std::string::npos) return {};
  std::string name = eight_three(raw.substr(start));
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

ReceivedFile open_received(TransferSession& s, const std::string& dir, std::string_view sent,
                           WhenTaken asked) {
  ReceivedFile r;
  r.name = received_name(sent);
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
  r.file = open_for_writing(r.path, mode);
  if (!r.file) {
    r.error = "Unable to create " + r.name;
    r.renamed = r.appended = false;
    return r;
  }
  if (r.renamed) s.renamed(r.name);
  return r;
}

}  // namespace orn
