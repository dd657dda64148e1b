/*
 * Finds the row of the host's table that a SPEC belongs to and hands the rest of the SPEC to that
 * row's functions. Checking and opening both choose the row through line_kind_of, so they agree on
 * the kind, and the text builders walk the same table in its own order.
 */
#include "platform/line_kinds.h"

#include <algorithm>
#include <cstring>

namespace orn {

namespace {

bool has_prefix(const LineKind& k) { return k.prefix[0] != '\0'; }

}  // namespace

const LineKind& line_kind_of(std::string_view spec) {
  const LineKind* rest = nullptr;
  for (const LineKind& k : line_kinds()) {
    if (!has_prefix(k))
      rest = &k;
    else if (spec.starts_with(k.prefix))
      return k;
  }
  // `rest` is the row with the empty prefix, wherever it stands in the table; the table must hold
  // one, or an unclaimed SPEC dereferences null.
  return *rest;
}

std::string_view line_spec_rest(std::string_view spec) {
  return spec.substr(std::strlen(line_kind_of(spec).prefix));
}

std::string check_line_spec(std::string_view spec) {
  return line_kind_of(spec).check(line_spec_rest(spec));
}

bool line_runs_program(std::string_view spec) { return line_kind_of(spec).runs_program; }

std::string program_line_spec(std::string_view command) {
  for (const LineKind& k : line_kinds())
    if (k.runs_program) return k.prefix + std::string(command);
  return std::string(command);
}

std::unique_ptr<LineEndpoint> open_line(std::string_view spec, std::string& error,
                                        const LineOptions& options) {
  const LineKind& kind = line_kind_of(spec);
  std::string rest(line_spec_rest(spec));
  return kind.open_with ? kind.open_with(rest, options, error) : kind.open(rest, error);
}

std::string line_forms() {
  std::span<const LineKind> kinds = line_kinds();
  std::string text;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) text += i + 1 == kinds.size() ? " or " : ", ";
    text += kinds[i].form;
  }
  return text;
}

std::string line_kinds_help(int indent) {
  size_t width = 0;
  for (const LineKind& k : line_kinds()) width = std::max(width, std::strlen(k.form));
  std::string text;
  for (const LineKind& k : line_kinds()) {
    std::string form = k.form;
    // With a longest form of 12 characters, a form of 5 gets 9 spaces after it, so the help starts
    // in one column.
    text += std::string(static_cast<size_t>(indent), ' ') + form +
            std::string(width + 2 - form.size(), ' ') + k.help + "\n";
  }
  return text;
}

}  // namespace orn
