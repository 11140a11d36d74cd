// parser/dump.cpp: the printable forms of compiled trees and statement
// lists, for the tests.
//
// The printable form (tree_dump):
//   tree  := "null" | node
//   node  := OP [ "[" nflag { "," nflag } "]" ] "(" [ slot { ", " slot } ] ")"
//   nflag := common | dosubr | listish | local | 0xNN (any other header bit)
//   slot  := KIND [ "/" aflags ] [ " " payload ]
//   aflags: d  the don't-evaluate bit of the kind word
//           l  list-ok        p  post-increment/-decrement
//           r  pre-increment/-decrement      i  increment
//           +0xNN any other argument flag bits
// Payloads by kind:
//   EXPR, LEXPR                 the sub-node
//   SINGLE                      the constant in double quotes (a number as
//                               the interpreter prints it), or undef
//   DOUBLE, BACKTICK, GLOB      the (uncompiled) text in double quotes
//   STAB, LVAL, ARYLEN, LARYLEN, STAR, LSTAR, WORD, READ, INDREAD, LENSTAB
//                               the symbol's name ("-" for none)
//   ARYSTAB, LARYSTAB           name[subscript]
//   CMD                         {...} for a statement list, {} for none
//   SPAT                        { pattern flags, const "..." [len=N], regex,
//                               runtime=node, repl=node } (parts present only)
//   A_NULL                      "table" when it carries a translation table
// Texts escape \" \\ \n \t and every other byte outside 0x20..0x7E as \xHH.
// Example: `$x = 2 + 3 * 4` gives
//   ASSIGN[common](LVAL x, SINGLE "14")
//
// A statement list (stmt_dump) prints one statement a line, indented by
// nesting: "#N KIND" with its flags, short-cut, label, line, condition and
// targets; a statement already shown (a loop's way back) as "-> #N".
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/parser.h"
#include "parser/parser_internal.h"
#include "regex/regex.h"
#include "values/values.h"

namespace {

using namespace arg_bits;

// Tells dump_slot's default branch whether the payload may be read as a Symbol. A kind missing
// here prints its name alone. ARYSTAB and LARYSTAB are listed as well, but dump_slot handles them
// in a case of their own, because they also print a subscript.
bool is_symbol_kind(ArgKind k) {
  switch (k) {
    case ArgKind::STAB:
    case ArgKind::LVAL:
    case ArgKind::ARYLEN:
    case ArgKind::ARYSTAB:
    case ArgKind::LARYLEN:
    case ArgKind::WORD:
    case ArgKind::INDREAD:
    case ArgKind::LARYSTAB:
    case ArgKind::STAR:
    case ArgKind::LSTAR:
    case ArgKind::READ:
    case ArgKind::LENSTAB:
      return true;
    default:
      return false;
  }
}

struct FlagName {
  std::uint16_t bit;
  const char* name;
};
// Table order is print order. dump_node clears each named bit from a copy of the flags and prints
// what is left in hex, so a bit without an entry here still shows up in the output.
constexpr FlagName kNodeFlagNames[] = {
    {node_flag::kCommon, "common"},
    {node_flag::kDoSubr, "dosubr"},
    {node_flag::kListish, "listish"},
    {node_flag::kLocal, "local"},
};
constexpr FlagName kPatternFlagNames[] = {
    {pattern_flag::kUsed, "used"},
    {pattern_flag::kOnce, "once"},
    {pattern_flag::kScanFirst, "scan-first"},
    {pattern_flag::kAll, "all"},
    {pattern_flag::kSkipWhite, "skip-white"},
    {pattern_flag::kFold, "fold"},
    {pattern_flag::kConstReplacement, "const-repl"},
    {pattern_flag::kKeep, "keep"},
    {pattern_flag::kGlobal, "global"},
};
struct FlagLetter {
  std::uint16_t bit;
  char letter;
};
// These letters follow the "d" of the don't-evaluate bit in table order, so a slot with that bit,
// list-ok and increment prints as "/dli".
constexpr FlagLetter kArgFlagLetters[] = {
    {arg_flag::kListOk, 'l'},
    {arg_flag::kPostIncrement, 'p'},
    {arg_flag::kPreIncrement, 'r'},
    {arg_flag::kIncrement, 'i'},
};
constexpr char kHex[] = "0123456789abcdef";

// Escapes apply whether or not `quoted` is set; that argument controls just the surrounding
// quotes. Symbol names go through here unquoted, so a control byte in a name is still printed as
// an escape.
void dump_text(std::string& out, std::string_view text, bool quoted) {
  if (quoted) out += '"';
  for (char ch : text) {
    // The byte has to be unsigned: with a signed char, 0x80 and above would be negative, pass the
    // `< 0x20` test and then index kHex out of range. As written, byte 0x8A gives 8 and 10,
    // printed as \x8a.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c > 0x7E) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  if (quoted) out += '"';
}

void dump_hex(std::string& out, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  out += text;
}

void dump_symbol(std::string& out, const Symbol* s) {
  if (!s) {
    out += '-';
    return;
  }
  std::string_view name = symbol_name(s);
  // An empty name gives "?", which keeps it apart from the "-" of a null symbol.
  if (name.empty()) {
    out += '?';
    return;
  }
  dump_text(out, name, false);
}

// A valid string wins over a valid number, and a number is put in quotes too, so the constant 14
// prints as "14" in either form. A null pointer gives "null", while a scalar with neither form
// gives "undef".
void dump_scalar(std::string& out, ScalarValue* s) {
  if (!s) {
    out += "null";
  } else if ((s->string_flags & string_flag::kValid) && s->buffer) {
    // The stored length bounds the text, so a zero byte inside it is printed as \x00 and does not
    // end the output.
    dump_text(out, std::string_view(s->buffer, s->length), true);
  } else if (s->number_valid) {
    char text[64];
    std::size_t n = format_number(text, sizeof text, s->number);
    dump_text(out, std::string_view(text, n), true);
  } else {
    out += "undef";
  }
}

// Declared ahead because the printers are mutually recursive: a node prints its slots, a slot may
// print a pattern, and a pattern prints its runtime and replacement nodes.
void dump_node(std::string& out, ExprNode* node);

void dump_pattern(std::string& out, const PatternOp* p) {
  out += '{';
  if (!p) {
    out += '}';
    return;
  }
  bool first = true;
  // Starts a new part: it writes the separating space before each part except the first and
  // returns the output to append to. Text that continues a part, such as the constant after "const
  // ", is appended to `out` directly, or a stray space would appear.
  auto part = [&]() -> std::string& {
    if (!first) out += ' ';
    first = false;
    return out;
  };
  std::uint16_t rest = p->flags;
  for (const auto& f : kPatternFlagNames) {
    if (!(p->flags & f.bit)) continue;
    part() += f.name;
    rest = static_cast<std::uint16_t>(rest & ~f.bit);
  }
  if (rest) dump_hex(part(), rest);
  if (p->constant) {
    part() += "const ";
    dump_scalar(out, p->constant);
    if (p->constant_length) out += " len=" + std::to_string(p->constant_length);
  }
  if (p->regex) part() += "regex";
  if (p->runtime) {
    part() += "runtime=";
    dump_node(out, p->runtime);
  }
  if (p->replacement) {
    part() += "repl=";
    dump_node(out, p->replacement);
  }
  out += '}';
}

void dump_slot(std::string& out, Op op, const ExprArg& a) {
  // The code without the don't-evaluate bit is compared with COUNT_ before the name is looked up.
  // A code past the table prints as "?" and its number, so a damaged slot can still be dumped.
  int code = a.kind & kKindMask;
  ArgKind k = arg_kind(a);
  if (code < static_cast<int>(ArgKind::COUNT_)) {
    out += arg_kind_name(k);
  } else {
    out += '?' + std::to_string(code);
  }
  std::string letters;
  if (dont_evaluate(a)) letters += 'd';
  std::uint16_t rest = a.flags;
  for (const auto& f : kArgFlagLetters) {
    if (!(a.flags & f.bit)) continue;
    letters += f.letter;
    rest = static_cast<std::uint16_t>(rest & ~f.bit);
  }
  if (rest) {
    letters += '+';
    dump_hex(letters, rest);
  }
  if (!letters.empty()) out += '/' + letters;
  switch (k) {
    case ArgKind::A_NULL:
      // Tested under the same ops as in tree_free, which frees the table of an empty slot for
      // TRANS and NTRANS alone. For other ops the payload of an A_NULL slot is not interpreted.
      if (a.payload.any && (op == Op::TRANS || op == Op::NTRANS)) out += " table";
      break;
    case ArgKind::EXPR:
    case ArgKind::LEXPR:
      out += ' ';
      dump_node(out, a.payload.node);
      break;
    case ArgKind::CMD:
      // Shows merely whether a block is present; its statements are printed by stmt_dump, not by
      // the tree form.
      out += a.payload.cmd ? " {...}" : " {}";
      break;
    case ArgKind::SINGLE:
      out += ' ';
      dump_scalar(out, a.payload.scalar);
      break;
    case ArgKind::DOUBLE:
    case ArgKind::BACKTICK:
    case ArgKind::GLOB:
      out += ' ';
      dump_scalar(out, a.payload.scalar);
      break;
    case ArgKind::ARYSTAB:
    case ArgKind::LARYSTAB:
      out += ' ';
      dump_symbol(out, a.payload.symbol);
      // For these kinds the slot's length field holds the constant subscript, not a size.
      out += '[' + std::to_string(a.length) + ']';
      break;
    case ArgKind::SPAT:
      out += ' ';
      dump_pattern(out, a.payload.pattern);
      break;
    case ArgKind::WANTARRAY:
      break;
    default:
      if (is_symbol_kind(k)) {
        out += ' ';
        dump_symbol(out, a.payload.symbol);
      }
      break;
  }
}

// Prints the op, its header flags and then the slots, recursing through dump_slot. Slots count
// from 1 because index 0 of the block is the header. A node without arguments still gets its
// parentheses, so an empty list is "LIST()".
void dump_node(std::string& out, ExprNode* node) {
  if (!node) {
    out += "null";
    return;
  }
  Op op = node_op(node);
  out += op_name(op);
  std::uint16_t flags = node->header.flags;
  if (flags) {
    out += '[';
    bool first = true;
    std::uint16_t rest = flags;
    for (const auto& f : kNodeFlagNames) {
      if (!(flags & f.bit)) continue;
      if (!first) out += ',';
      first = false;
      out += f.name;
      rest = static_cast<std::uint16_t>(rest & ~f.bit);
    }
    if (rest) {
      if (!first) out += ',';
      dump_hex(out, rest);
    }
    out += ']';
  }
  out += '(';
  for (int i = 1; i <= node_count(node); ++i) {
    if (i > 1) out += ", ";
    dump_slot(out, op, node_arg(node, i));
  }
  out += ')';
}

}  // namespace

std::string tree_dump(ExprNode* node) {
  std::string out;
  dump_node(out, node);
  return out;
}

// ---------------------------------------------------------------------------
// Statement lists.

namespace {

using namespace stmt_flag;
using namespace shortcut;

const char* kind_name(StmtKind k) {
  switch (k) {
    case StmtKind::S_IF: return "S_IF";
    case StmtKind::S_ELSE: return "S_ELSE";
    case StmtKind::S_WHILE: return "S_WHILE";
    case StmtKind::S_BLOCK: return "S_BLOCK";
    case StmtKind::S_EXPR: return "S_EXPR";
    case StmtKind::S_NEXT: return "S_NEXT";
    case StmtKind::S_ELSIF: return "S_ELSIF";
    case StmtKind::S_CHAR_SWITCH: return "S_CHAR_SWITCH";
    case StmtKind::S_NUM_SWITCH: return "S_NUM_SWITCH";
    default: return "NONE";
  }
}

// Indexed by the short-cut code, so the names must stay in the numeric order of those codes, and
// the bound of 16 must change together with the table.
const char* shortcut_name(std::uint16_t t) {
  static const char* const kNames[] = {"FAST_FALSE",  "FAST_TRUE",       "FAST_SCALAR",        "FAST_ANCHORED",
                                       "FAST_STRING_CMP", "FAST_SCAN",   "FAST_READ",          "FAST_EVAL",
                                       "FAST_UNFLIP", "FAST_CHOP",       "FAST_FOREACH",       "FAST_INDIRECT_READ",
                                       "FAST_NUM_CMP", "FAST_CHAR_CLASS", "FAST_DEBUG_OFF",    "FAST_DEBUG_BREAK"};
  return t < 16 ? kNames[t] : "FAST_?";
}

// Differs from dump_text in its output: hex digits are upper case and newline and tab get no short
// form, so a newline is \x0A here and \n there. Expected test output depends on which of the two
// printed the text.
std::string quoted(std::string_view t) {
  std::string out = "\"";
  for (char ch : t) {
    auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Works in two passes. walk numbers the statements and queues the lines; line_of then formats
// them. Formatting during the walk would print "#?" for a jump to a statement further on, since
// that one would not have its number yet.
struct Dumper {
  struct Item {
    int depth;
    Command* c;     // a statement line
    Command* back;  // or a reference back to one already shown
  };
  std::vector<Item> items;
  // Serves both as the numbering and as the set of visited statements that ends the walk on
  // circular lists.
  std::unordered_map<const Command*, int> ids;

  void walk(Command* first, int depth) {
    for (Command* c = first; c; c = c->next) {
      // A loop links back to an earlier statement, so following `next` further would not end. One
      // reference line is queued and this chain is left.
      if (ids.count(c)) {
        items.push_back({depth, nullptr, c});
        return;
      }
      // The right side of an assignment is evaluated first in C++17, so size() does not yet count
      // the new entry: the first statement gets 1, the second 2.
      ids[c] = static_cast<int>(ids.size()) + 1;
      items.push_back({depth, c, nullptr});
      switch (c->kind) {
        // Goes down into the block alone. The jump target in part2 gets no walk of its own from
        // here; line_of prints it as "to=#N".
        case StmtKind::S_IF:
        case StmtKind::S_ELSE: walk(c->part1.block, depth + 1); break;
        case StmtKind::S_BLOCK:
        case StmtKind::S_WHILE:
          walk(c->part1.block, depth + 1);
          // The body is walked first and may already have run into the continue block through its
          // `next` links. Walking it again would add a needless "->" line, so it is entered here
          // only when still unnumbered.
          if (c->part2.alternative && !ids.count(c->part2.alternative)) walk(c->part2.alternative, depth + 1);
          break;
        default: break;
      }
    }
  }

  // A null target gives "-", and a statement the walk did not reach gives "#?".
  std::string ref(const Command* c) const {
    if (!c) return "-";
    auto it = ids.find(c);
    if (it == ids.end()) return "#?";
    std::string out = "#";
    out += std::to_string(it->second);
    return out;
  }

  std::string line_of(Command* c) const {
    std::string out = ref(c) + " " + kind_name(c->kind);
    // Bits without an entry here are skipped silently, unlike the flags of tree nodes. The
    // short-cut type is fetched separately by stmt_shortcut.
    static const struct {
      std::uint16_t bit;
      const char* name;
    } kFlags[] = {{FIRST_NEGATED, "FIRST_NEGATED"}, {SURE_IF_NO_MATCH, "SURE_IF_NO_MATCH"},
                  {SURE_IF_MATCH, "SURE_IF_MATCH"}, {HAS_COND, "HAS_COND"},
                  {LOOPS, "LOOPS"},                 {INVERTED, "INVERTED"},
                  {LABEL_PUSHED, "LABEL_PUSHED"},   {FLIP_FLOP, "FLIP_FLOP"},
                  {VALUE_WANTED, "VALUE_WANTED"},   {DEBUG_STMT, "DEBUG_STMT"}};
    for (const auto& f : kFlags)
      if (c->flags & f.bit) out += std::string(" ") + f.name;
    std::uint16_t type = stmt_shortcut(c);
    // Type 0 is also the name FAST_FALSE, so it cannot be told from "no short-cut" by the code
    // alone. It is printed for type 0 just when a short-cut value is present.
    if (type != 0 || c->shortcut_value) out += std::string(" ") + shortcut_name(type);
    if (c->shortcut_symbol) out += " sym=" + std::string(symbol_name(c->shortcut_symbol));
    if (ScalarValue* v = c->shortcut_value) {
      if (type == FAST_FOREACH) {
        // For a foreach the scalar's usefulness field carries a count, so the scalar's own value
        // is not printed.
        out += " count=" + std::to_string(static_cast<std::int32_t>(v->usefulness));
      } else if (v->number_valid && !(v->string_flags & string_flag::kValid)) {
        char number[40];
        format_number(number, sizeof number, v->number);
        out += std::string(" val=") + number;
      } else {
        out += " val=" + quoted(scalar_view(v));
      }
    }
    if (c->shortcut_length) {
      // The length field has a second use: for FAST_NUM_CMP it holds the Op code of the
      // comparison, so it is printed by name.
      if (type == FAST_NUM_CMP)
        out += std::string(" op=") + op_name(static_cast<Op>(c->shortcut_length));
      else
        out += " len=" + std::to_string(c->shortcut_length);
    }
    if (c->shortcut_pattern) out += " pat";
    if (c->label) out += " label=" + std::string(c->label);
    if (c->line) out += " line=" + std::to_string(c->line);
    if (c->condition) out += std::string(" cond=") + op_name(node_op(c->condition));
    switch (c->kind) {
      case StmtKind::S_EXPR:
        if (c->part2.expr) out += std::string(" expr=") + op_name(node_op(c->part2.expr));
        break;
      // Printed even without a target, as "to=-", whereas a loop or block leaves out "cont=" when
      // it has no continue block.
      case StmtKind::S_IF:
      case StmtKind::S_NEXT: out += " to=" + ref(c->part2.alternative); break;
      case StmtKind::S_WHILE:
      case StmtKind::S_BLOCK:
        if (c->part2.alternative) out += " cont=" + ref(c->part2.alternative);
        break;
      case StmtKind::S_CHAR_SWITCH:
      case StmtKind::S_NUM_SWITCH:
        out += " offset=" + std::to_string(c->part2.range.offset) + " table=";
        // `max` is the last index and not the count, so a max of 2 prints three targets, for
        // indexes 0, 1 and 2.
        for (int i = 0; i <= c->part2.range.max; ++i) {
          if (i) out += ',';
          out += ref(c->part1.table[i]);
        }
        break;
      default: break;
    }
    return out;
  }
};

}  // namespace

// Starts from list_head(list), not from the pointer as passed. A null list gives an empty string,
// and each other line ends in a newline. The walk has to be complete before the first line_of
// call.
std::string stmt_dump(Command* list) {
  if (!list) return "";
  Dumper d;
  d.walk(list_head(list), 0);
  std::string out;
  for (const auto& item : d.items) {
    out.append(static_cast<std::size_t>(item.depth) * 2, ' ');
    out += item.c ? d.line_of(item.c) : "-> " + d.ref(item.back);
    out += '\n';
  }
  return out;
}
