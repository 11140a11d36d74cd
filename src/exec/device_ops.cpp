// exec/device_ops.cpp: the vexa_* operators as the evaluator's op phase
// runs them: their operands taken from the node, the link (device/) called,
// the answer stored in the target.
#include <string>
#include <string_view>

#include "device/device.h"
#include "exec/exec.h"
#include "exec/ops.h"
#include "parser/parser.h"
#include "values/values.h"

namespace {

std::string_view bytes_of(ScalarValue* v) {
  if (!scalar_defined(v)) return {};
  std::string_view view = scalar_view(v);
  return view.data() ? view : std::string_view();
}

}  // namespace

Count do_vexa_init(EvalFrame& f) { return exit_truth_string(f, vexa_init()); }

Count do_vexa_send(EvalFrame& f) {
  for (Count i = count_of(f.marks[1] + 1); i <= f.marks[2]; ++i) vexa_send(bytes_of(value_at(i)));
  return exit_normal(f);
}

Count do_vexa_recv(EvalFrame& f) {
  std::string terminator = node_count(f.node) < 1 ? std::string("\n") : std::string(bytes_of(frame_value(f, 1)));
  std::string received;
  if (!vexa_recv(terminator, &received)) return exit_undefined(f);
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_bytes(f.target, received.data(), static_cast<StrLen>(received.size()));
  set_magic(f.target);
  return exit_normal(f);
}

Count do_vexa_log(EvalFrame& f) { return exit_truth_string(f, vexa_log(select_handle(f, default_output(), default_output()))); }

Count do_vexa_getcd(EvalFrame& f) { return exit_truth_string(f, vexa_getcd()); }
