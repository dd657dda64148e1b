#include "transfer/kermit/kermit_names.h"

#include "platform/ascii.h"

namespace orn::kermit {

std::string announced_name(const std::string& path) {
  size_t cut = path.find_last_of("\\:/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  for (char& c : name) c = ascii_lower(c);
  return name;
}

std::string local_name(const uint8_t* data, size_t n) {
  std::string raw;
  for (size_t i = 0; i < n; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '\\' || c == '/' || c == ':')
      raw.clear();
    else if (data[i] > 0x20 && data[i] != 0x7F)
      raw += ascii_upper(c);
  }
  // Leading dots would make "." or ".." of a name like "..".
  size_t start = raw.find_first_not_of('.');
  raw = start == std::string::npos ? std::string() : raw.substr(start);
  if (raw.empty()) raw = "NONAME";
  size_t dot = raw.find('.');
  if (dot == std::string::npos) return raw.substr(0, 8);
  return raw.substr(0, dot < 8 ? dot : 8) + "." + raw.substr(dot + 1, 3);
}

std::string unused_path(const std::string& dir, const std::string& name,
                        const std::function<bool(const std::string&)>& exists) {
  std::string base = dir.empty() ? std::string() : dir + "\\";
  std::string n = name;
  if (!exists(base + n)) return base + n;
  size_t dot = n.find('.');
  size_t at = dot == std::string::npos ? n.size() - 1 : dot == 0 ? 0 : dot - 1;
  for (char d = '0'; d <= '9'; ++d) {
    n[at] = d;
    if (!exists(base + n)) return base + n;
  }
  return {};
}

}  // namespace orn::kermit
