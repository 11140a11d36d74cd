// exec/string_ops.cpp: the string built-ins that build text from values.
// For now `join`, which `die` and `warn` use as well: the separator goes
// between the items (none after the last), null entries read as empty, and
// numbers read as the shared formatter writes them.
#include <string>
#include <string_view>

#include "exec/exec.h"
#include "values/values.h"

void join_stack(ScalarValue* target, ScalarValue* separator, Count first, Count last) {
  // built aside: the target may be one of the items or the separator
  std::string separator_text;
  if (separator) {
    std::string_view view = scalar_view(separator);
    separator_text.assign(view.data(), view.size());
  }
  std::string text;
  for (std::int32_t i = first; i <= last; ++i) {
    if (i > first) text += separator_text;
    if (ScalarValue* item = stack_get(static_cast<Count>(i))) {
      std::string_view view = scalar_view(item);
      text.append(view.data(), view.size());
    }
    // a text this long is refused when it is stored; stop growing it here
    if (text.size() >= kAllocationLimit) break;
  }
  scalar_set_bytes(target, text.data(), static_cast<std::uint32_t>(text.size()));
  set_magic(target);
}

Count do_join(EvalFrame& f) {
  if (!f.target || f.target == &undefined_scalar || f.target == &true_scalar || f.target == &false_scalar)
    f.target = node_result(f.node);
  join_stack(f.target, stack_get(f.marks[1]), static_cast<Count>(f.marks[1] + 1), f.marks[2]);
  return exit_normal(f);
}
