// One walk over a JSON document for every search that looks for a member by
// its name wherever it sits (result links, task ids, model ids).
#pragma once

#include <string>

#include "catalogue/catalogue.h"

namespace lumitrel {

// Calls visit(key, member) for every member of every object inside `value`,
// depth first in document order: a member before its own contents. The walk
// ends as soon as visit returns true; the result says whether it did. Parsed
// documents are depth-limited, so the recursion is bounded.
template <class Visit>
bool visit_members(const Json& value, Visit&& visit) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (visit(static_cast<const std::string&>(key), member)) return true;
      if (visit_members(member, visit)) return true;
    }
  } else if (value.is_array()) {
    for (const auto& element : value) {
      if (visit_members(element, visit)) return true;
    }
  }
  return false;
}

}  // namespace lumitrel
