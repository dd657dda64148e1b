/*
 * Reduces a sender's path to its last component, shortens it, then returns an empty string if the
 * result cannot be used as a file name.
 */
#include "transfer/zmodem/zm_names.h"

#include <cstring>

namespace orn::zm {

namespace {

// Cuts at the first dot: "longfilename.text" becomes "longfile.tex" and "a.tar.gz" becomes
// "a.tar".
std::string short_form(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return name.substr(0, 8);
  return name.substr(0, dot < 8 ? dot : 8) + "." + name.substr(dot + 1, 3);
}

}  // namespace

std::string receive_name(const char* sent, bool has_info) {
  const char* base = sent;
  for (const char* p = sent; *p; ++p)
    if (std::strchr("/]\\:", *p)) base = p + 1;
  std::string name = short_form(base);
  if (!has_info) {
    for (char& c : name)
      if (c == '/') c = '_';
    if (!name.empty() && name.back() == '.') name.pop_back();
  }
  // Only dots ("." or "..") would name a directory; control bytes make
  // names nobody can type.
  bool only_dots = true;
  for (char c : name) {
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    if (c != '.') only_dots = false;
  }
  // An empty name, as from "dir/", also ends here.
  return only_dots ? std::string() : name;
}

}  // namespace orn::zm
