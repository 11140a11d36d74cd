// skua.h: what every subsystem shares: forward declarations of the records
// that cross folder boundaries, the width aliases, the evaluation context and
// the records thrown to unwind control.
//
// The default mode keeps the widths of the 16-bit system it reproduces:
// string lengths and capacities are 16-bit unsigned, counts and indices
// 16-bit signed; wide mode makes them 32-bit (widths.h holds the mode's
// record). Narrowing from wider values happens only in widths.h.
#pragma once

#include <cstdint>

#include "widths.h"

struct ScalarValue;
struct ArrayValue;
struct HashTable;
struct HashEntry;
struct Symbol;
struct ExprNode;
struct ExprArg;
struct Command;
struct PatternOp;
struct RegexProgram;
struct IoHandle;
struct IoStream;
struct SubroutineDef;
struct CallFrame;
struct FormatLine;
struct FormatDef;
struct LvalueString;

// A package's symbol table is an ordinary hash table made with coefficient
// count 0.
using SymbolTable = HashTable;

// Evaluation context passed to every evaluation.
enum class Context : int { Scalar = 0, List = 1 };

// Unwinding. Loop control, fatal errors caught by eval, the goto restart and
// the end of the program travel as thrown plain records, caught only where a
// jump context stands. They derive from nothing.
struct LoopResume {
  Count entry;  // loop-stack index of the entry that resumes
  int value;    // 112 redo, 113 next, 114 last
};
struct EvalUnwind {
  Count entry;  // loop-stack index of the "_EVAL_" entry
};
struct GotoRestart {};
struct ProgramExit {
  int status;
};
