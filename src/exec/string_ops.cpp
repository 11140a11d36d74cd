// exec/string_ops.cpp: the string built-ins that build text from values
// or take it apart. For now `join`, which `die` and `warn` use as well (the
// separator goes between the items, none after the last; null entries read
// as empty; numbers read as the shared formatter writes them), and `chop`,
// which removes a whole Shift-JIS character.
#include <string>
#include <string_view>

#include "exec/exec.h"
#include "exec/ops.h"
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
    // a text this long is refused when it is stored: refuse it now, with
    // the size it has, before it grows further
    if (text.size() >= g_width.allocation_limit) scalar_grow(target, static_cast<std::uint64_t>(text.size()) + 1);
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

int chop_scalar(ScalarValue* removed, ScalarValue* s) {
  std::size_t length = !scalar_is_shared(s) && scalar_defined(s) ? scalar_view(s).size() : 0;
  if (length == 0) {
    scalar_set_bytes(removed, "", 0);
    return 0;
  }
  // the view may have made the string; the buffer is the string from here
  char* text = s->buffer;
  std::size_t n = length >= 2 && sjis_position(text, text + length - 1) == 2 ? 2 : 1;
  scalar_set_bytes(removed, text + length - n, static_cast<std::uint32_t>(n));
  scalar_bytes_changed(s);
  s->length = static_cast<StrLen>(length - n);
  s->buffer[s->length] = '\0';
  set_magic(s);
  return static_cast<int>(n);
}

Count do_chop(EvalFrame& f) {
  ScalarValue* removed = node_result(f.node);
  scalar_set_bytes(removed, "", 0);
  for (std::int32_t i = f.marks[0] + 1; i <= f.marks[1]; ++i) {
    ScalarValue* v = stack_get(static_cast<Count>(i));
    bool hash = false;
    if (Symbol* s = list_marker_symbol(v, &hash)) {
      if (hash) {
        HashTable* t = s->hash_slot;
        if (!t) continue;
        hash_iter_init(t);
        while (HashEntry* e = hash_iter_next(t)) chop_scalar(removed, hash_iter_value(t, e));
      } else if (ArrayValue* a = s->array_slot) {
        for (std::int32_t j = 0; j <= a->fill; ++j) chop_scalar(removed, array_fetch(a, static_cast<Count>(j), false));
      }
      continue;
    }
    chop_scalar(removed, v);
  }
  f.target = removed;
  return exit_normal(f);
}
