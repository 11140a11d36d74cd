// exec/pattern_ops.cpp: placeholder until the pattern operators land.
#include "exec/exec.h"
#include "parser/parser.h"
#include "values/values.h"

// Each operator stops in fatal_error, naming the op its frame carries, so no Count is returned and
// neither target nor result stack is touched.
Count do_match(EvalFrame& f) { fatal_error("Unsupported operator %s", op_name(f.op)); }
Count do_split(EvalFrame& f) { fatal_error("Unsupported operator %s", op_name(f.op)); }
Count do_study(EvalFrame& f) { fatal_error("Unsupported operator %s", op_name(f.op)); }
Count do_subst(EvalFrame& f) { fatal_error("Unsupported operator %s", op_name(f.op)); }
// The operators above share no state, so calling this changes nothing.
void pattern_ops_init() {}
