// parser/fold.cpp: constant folding. Every build_op ends in fold_constants,
// which turns an operation on constant operands into an ITEM holding the
// result, makes an AELEM with a constant subscript one ARYSTAB slot, and
// gives EVAL, SORT and LENGTH their compile-time forms.
//
// A folded value is what the run time would compute: the 32-bit and 16-bit
// arithmetic comes from the routines of values/ that the op bodies use too,
// and whatever the run time reports as an error (a division by zero, the
// log of 0, a text the allocation limit refuses) is left to the run time.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "parser/parser.h"
#include "parser/parser_internal.h"
#include "support/support.h"
#include "values/values.h"

namespace {

using namespace arg_bits;

bool has_number(const ScalarValue* s) { return s->number_valid != 0; }

double number_of(ScalarValue* s) { return scalar_number(s); }

void set_truth(ScalarValue* r, bool b) { scalar_set_number(r, b ? 1 : 0); }
void set_unsigned(ScalarValue* r, std::uint32_t v) { scalar_set_number(r, static_cast<double>(v)); }

bool is_two_operand(Op op) {
  switch (op) {
    case Op::CONCAT:
    case Op::REPEAT:
    case Op::POW:
    case Op::MULTIPLY:
    case Op::DIVIDE:
    case Op::MODULO:
    case Op::ADD:
    case Op::SUBTRACT:
    case Op::ATAN2:
    case Op::LEFT_SHIFT:
    case Op::RIGHT_SHIFT:
    case Op::BIT_AND:
    case Op::XOR:
    case Op::BIT_OR:
    case Op::LT:
    case Op::GT:
    case Op::LE:
    case Op::GE:
    case Op::EQ:
    case Op::NE:
    case Op::NCMP:
    case Op::SLT:
    case Op::SGT:
    case Op::SLE:
    case Op::SGE:
    case Op::SEQ:
    case Op::SNE:
    case Op::SCMP:
    case Op::AND:
    case Op::OR:
    case Op::COND_EXPR:
    case Op::CRYPT:
      return true;
    default:
      return false;
  }
}

bool is_one_operand(Op op) {
  switch (op) {
    case Op::NEGATE:
    case Op::NOT:
    case Op::COMPLEMENT:
    case Op::SIN:
    case Op::COS:
    case Op::EXP:
    case Op::LOG:
    case Op::SQRT:
    case Op::INT:
    case Op::ORD:
    case Op::LENGTH:
      return true;
    default:
      return false;
  }
}

// Computes the folded value of the node into r. Returns false, leaving r
// untouched, when the node stays as it is.
bool fold_value(ExprNode* node, Op op, ScalarValue* s1, ScalarValue* s2, ScalarValue* r) {
  switch (op) {
    case Op::CONCAT: {
      std::string_view a = scalar_view(s1);
      std::string_view b = scalar_view(s2);
      // A text the allocation limit refuses is left to the run time.
      if (a.size() + b.size() + 1 >= kAllocationLimit) return false;
      std::string joined(a);
      joined += b;
      scalar_set_bytes(r, joined.data(), static_cast<std::uint32_t>(joined.size()));
      return true;
    }
    case Op::REPEAT: {
      std::int16_t count = arith_count16(number_of(s2));
      std::uint64_t total = std::uint64_t{scalar_length(s1)} * static_cast<std::uint64_t>(count < 1 ? 0 : count);
      // A text the allocation limit refuses is left to the run time.
      if (total + 1 >= kAllocationLimit) return false;
      scalar_copy(r, s1);
      scalar_repeat(r, count);
      return true;
    }
    case Op::POW:
      scalar_set_number(r, std::pow(number_of(s1), number_of(s2)));
      return true;
    case Op::MULTIPLY:
      scalar_set_number(r, number_of(s1) * number_of(s2));
      return true;
    case Op::ADD:
      scalar_set_number(r, number_of(s1) + number_of(s2));
      return true;
    case Op::SUBTRACT:
      scalar_set_number(r, number_of(s1) - number_of(s2));
      return true;
    case Op::ATAN2:
      scalar_set_number(r, std::atan2(number_of(s1), number_of(s2)));
      return true;
    case Op::DIVIDE: {
      double d = number_of(s2);
      // Reported, and folded all the same: the script does not run.
      if (d == 0.0) {
        syntax_error("Illegal division by constant zero");
        return true;
      }
      scalar_set_number(r, number_of(s1) / d);
      return true;
    }
    case Op::MODULO: {
      std::uint32_t d = double_to_u32(number_of(s2));
      if (d == 0) {
        syntax_error("Illegal modulus of constant zero");
        return false;
      }
      set_unsigned(r, arith_modulo(double_to_u32(number_of(s1)), d));
      return true;
    }
    case Op::LEFT_SHIFT:
      set_unsigned(r, arith_shift_left(double_to_u32(number_of(s1)), double_to_u32(number_of(s2))));
      return true;
    case Op::RIGHT_SHIFT:
      set_unsigned(r, arith_shift_right(double_to_u32(number_of(s1)), double_to_u32(number_of(s2))));
      return true;
    case Op::BIT_AND:
    case Op::XOR:
    case Op::BIT_OR: {
      // Strings may be bit strings at run time (when vec is used): only
      // numbers are folded.
      if (!has_number(s1) || !has_number(s2)) return false;
      std::uint32_t a = double_to_u32(number_of(s1));
      std::uint32_t b = double_to_u32(number_of(s2));
      set_unsigned(r, op == Op::BIT_AND ? (a & b) : op == Op::XOR ? (a ^ b) : (a | b));
      return true;
    }
    case Op::COMPLEMENT:
      if (!has_number(s1)) return false;
      set_unsigned(r, ~double_to_u32(number_of(s1)));
      return true;
    case Op::EQ:
      if (g_diag.warnings && (scalar_string_like(s1) || scalar_string_like(s2)))
        emit_warning("Possible use of == on string value");
      set_truth(r, number_of(s1) == number_of(s2));
      return true;
    case Op::LT:
      set_truth(r, number_of(s1) < number_of(s2));
      return true;
    case Op::GT:
      set_truth(r, number_of(s1) > number_of(s2));
      return true;
    case Op::LE:
      set_truth(r, number_of(s1) <= number_of(s2));
      return true;
    case Op::GE:
      set_truth(r, number_of(s1) >= number_of(s2));
      return true;
    case Op::NE:
      set_truth(r, number_of(s1) != number_of(s2));
      return true;
    case Op::NCMP:
      scalar_set_number(r, arith_ncmp(number_of(s1), number_of(s2)));
      return true;
    case Op::SLT:
      set_truth(r, scalar_compare(s1, s2) < 0);
      return true;
    case Op::SGT:
      set_truth(r, scalar_compare(s1, s2) > 0);
      return true;
    case Op::SLE:
      set_truth(r, scalar_compare(s1, s2) <= 0);
      return true;
    case Op::SGE:
      set_truth(r, scalar_compare(s1, s2) >= 0);
      return true;
    case Op::SEQ:
      set_truth(r, scalar_equal(s1, s2));
      return true;
    case Op::SNE:
      set_truth(r, !scalar_equal(s1, s2));
      return true;
    case Op::SCMP:
      scalar_set_number(r, scalar_compare(s1, s2));
      return true;
    case Op::AND:
      scalar_copy(r, scalar_true(s1) ? s2 : s1);
      return true;
    case Op::OR:
      scalar_copy(r, scalar_true(s1) ? s1 : s2);
      return true;
    case Op::COND_EXPR: {
      if (node_count(node) < 3 || arg_kind(node_arg(node, 3)) != ArgKind::SINGLE) return false;
      ExprArg& third = node_arg(node, 3);
      scalar_copy(r, scalar_true(s1) ? s2 : third.payload.scalar);
      scalar_free(third.payload.scalar);
      empty_slot(third);
      node->header.length = 2;
      return true;
    }
    case Op::NEGATE:
      scalar_set_number(r, -number_of(s1));
      return true;
    case Op::NOT:
      set_truth(r, !scalar_true(s1));
      return true;
    case Op::SIN:
      scalar_set_number(r, std::sin(number_of(s1)));
      return true;
    case Op::COS:
      scalar_set_number(r, std::cos(number_of(s1)));
      return true;
    case Op::EXP:
      scalar_set_number(r, std::exp(number_of(s1)));
      return true;
    case Op::LOG: {
      // log of 0 or less is the run time's fatal error, not a constant.
      double x = number_of(s1);
      if (x <= 0) return false;
      scalar_set_number(r, std::log(x));
      return true;
    }
    case Op::SQRT: {
      double x = number_of(s1);
      if (x < 0) return false;
      scalar_set_number(r, std::sqrt(x));
      return true;
    }
    case Op::INT:
      scalar_set_number(r, arith_int(number_of(s1)));
      return true;
    case Op::ORD:
      scalar_set_number(r, arith_ord(scalar_view(s1)));
      return true;
    case Op::LENGTH:
      scalar_set_number(r, scalar_length(s1));
      return true;
    case Op::CRYPT: {
      std::string key(scalar_view(s1));
      std::string salt(scalar_view(s2));
      // A short salt is left to the run time, which warns about it.
      if (crypt_salt_is_short(salt.c_str())) return false;
      scalar_set_string(r, crypt_password(key.c_str(), salt.c_str()));
      return true;
    }
    default:
      return false;
  }
}

// AELEM with a constant subscript 0 <= i < 32767 becomes one ARYSTAB slot.
ExprNode* fold_element(ExprNode* node, ScalarValue* subscript) {
  ExprArg& array = node_arg(node, 1);
  if (!subscript || arg_kind(array) != ArgKind::STAB) return node;
  double d = scalar_number(subscript);
  std::int32_t i = double_to_i32(d);
  if (i < 0 || i >= 32767) return node;
  set_kind_evaluated(array, ArgKind::ARYSTAB);
  array.length = static_cast<Count>(i);
  scalar_free(subscript);
  empty_slot(node_arg(node, 2));
  node->header.length = 1;
  node_set_op(node, Op::ITEM);
  return node;
}

}  // namespace

ExprNode* fold_constants(ExprNode* node) {
  if (!node || node_count(node) < 1) return node;
  const int n = node_count(node);
  Op op = node_op(node);
  ExprArg& a1 = node_arg(node, 1);
  ScalarValue* s1 = arg_kind(a1) == ArgKind::SINGLE ? a1.payload.scalar : nullptr;
  ScalarValue* s2 = n >= 2 && arg_kind(node_arg(node, 2)) == ArgKind::SINGLE ? node_arg(node, 2).payload.scalar : nullptr;
  if (!g_expr.reserve) g_expr.reserve = scalar_new(0);
  switch (op) {
    case Op::EVAL:
      if (arg_kind(a1) == ArgKind::CMD) {
        node_set_op(node, Op::TRY);
        a1.kind |= kDontEvaluate;
      } else if (s1) {
        node_set_op(node, Op::EVALONCE);
      }
      return node;
    case Op::SORT:
      if (arg_kind(a1) == ArgKind::CMD) a1.kind |= kDontEvaluate;
      return node;
    case Op::AELEM:
      return n >= 2 ? fold_element(node, s2) : node;
    case Op::LENGTH:
      if (arg_kind(a1) == ArgKind::STAB) {
        node_set_op(node, Op::ITEM);
        arg_set_kind(a1, ArgKind::LENSTAB);
        return node;
      }
      break;
    default:
      break;
  }
  if (!s1) return node;
  if (!is_one_operand(op) && !(is_two_operand(op) && s2)) return node;
  ScalarValue* result = g_expr.reserve;
  if (!fold_value(node, op, s1, s2, result)) return node;
  // The node becomes an ITEM holding the result; its slot keeps its kind.
  scalar_free(s1);
  a1.payload.scalar = result;
  if (s2) {
    scalar_free(s2);
    empty_slot(node_arg(node, 2));
  }
  node_set_op(node, Op::ITEM);
  g_expr.reserve = nullptr;
  return node;
}

