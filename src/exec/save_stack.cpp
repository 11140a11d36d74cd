// exec/save_stack.cpp: the save stack: pushing save records and undoing
// them newest first (restorelist).
//
// A record travels in the buffer of a carrier scalar taken from the scalar
// free list; the carrier is never a string (no flags), so nothing else looks
// at its bytes, and a recycled carrier keeps its buffer for the next record.
// Records are copied in and out with memcpy, so the buffer needs no
// particular alignment.
#include <cstring>

#include "exec/exec.h"
#include "exec/ops.h"
#include "values/values.h"

ExecState g_exec;

namespace {

// One save record. Which fields mean something depends on the kind.
struct SaveRecord {
  SaveKind kind = SaveKind::Scalar;
  void* place = nullptr;          // the saved variable's address; the frame; the detached copy
  Symbol* symbol = nullptr;       // Array, Hash, SymbolClear: the symbol
  ScalarValue* scalar = nullptr;  // Scalar: the saved scalar (referenced)
  ScalarValue* copy = nullptr;    // Scalar: the copy of its value (owned)
  void* previous = nullptr;       // Array, Hash: the old aggregate; pointer kinds: the old pointer
  void* inner = nullptr;          // Array, Hash: the aggregate made for the scope
  std::uint32_t bits = 0;         // Int, Long: the old value
};

constexpr std::uint32_t kInitialRoom = 64;

ArrayValue* stack() {
  if (!g_exec.save_stack) save_stack_init();
  return g_exec.save_stack;
}

void push(const SaveRecord& r) {
  ScalarValue* carrier = scalar_new(0);
  if (static_cast<std::size_t>(carrier->capacity) < sizeof(SaveRecord)) {
    mem_free(carrier->buffer);
    carrier->buffer = static_cast<char*>(mem_alloc(sizeof(SaveRecord)));
    carrier->capacity = sizeof(SaveRecord);
  }
  carrier->length = 0;
  carrier->string_flags = 0;
  carrier->number_valid = 0;
  std::memcpy(carrier->buffer, &r, sizeof r);
  array_push(stack(), carrier);
}

SaveRecord pointer_record(SaveKind kind, void* place, void* old) {
  SaveRecord r;
  r.kind = kind;
  r.place = place;
  r.previous = old;
  return r;
}

// Drops the reference a scalar save holds, also when the set magic of the
// restore unwinds.
struct ReferenceDrop {
  ScalarValue* s;
  ~ReferenceDrop() { scalar_free(s); }
};

void undo_scalar(const SaveRecord& r) {
  ReferenceDrop drop{r.scalar};
  // The saved scalar takes over the copy's value; the copy is freed.
  scalar_replace(r.scalar, r.copy);
  if (r.scalar->magic) magic_store(r.scalar->magic, r.scalar);
}

void undo_array(const SaveRecord& r) {
  Symbol* s = r.symbol;
  // Only the array made for the scope is freed: if a glob assignment or an
  // undef replaced it meanwhile, the array now in the slot is someone
  // else's (or already gone), and so may be the inner one.
  if (s->array_slot == r.inner) array_free(s->array_slot);
  s->array_slot = static_cast<ArrayValue*>(r.previous);
}

void undo_hash(const SaveRecord& r) {
  Symbol* s = r.symbol;
  if (s->hash_slot == r.inner) hash_free(s->hash_slot, false);
  s->hash_slot = static_cast<HashTable*>(r.previous);
}

void undo(const SaveRecord& r) {
  switch (r.kind) {
    case SaveKind::Scalar:
      undo_scalar(r);
      break;
    case SaveKind::Array:
      undo_array(r);
      break;
    case SaveKind::Hash:
      undo_hash(r);
      break;
    case SaveKind::Int:
      *static_cast<std::int16_t*>(r.place) = static_cast<std::int16_t>(static_cast<std::uint16_t>(r.bits));
      break;
    case SaveKind::Long:
      *static_cast<std::int32_t*>(r.place) = static_cast<std::int32_t>(r.bits);
      break;
    case SaveKind::ScalarPtr:
      *static_cast<ScalarValue**>(r.place) = static_cast<ScalarValue*>(r.previous);
      break;
    case SaveKind::HashPtr:
      *static_cast<HashTable**>(r.place) = static_cast<HashTable*>(r.previous);
      break;
    case SaveKind::ArrayPtr:
      *static_cast<ArrayValue**>(r.place) = static_cast<ArrayValue*>(r.previous);
      break;
    case SaveKind::SymbolPtr:
      *static_cast<Symbol**>(r.place) = static_cast<Symbol*>(r.previous);
      break;
    case SaveKind::TextPtr:
      *static_cast<const char**>(r.place) = static_cast<const char*>(r.previous);
      break;
    case SaveKind::OwnedText: {
      auto* slot = static_cast<char**>(r.place);
      auto* saved = static_cast<char*>(r.previous);
      if (*slot != saved) mem_free(*slot);
      *slot = saved;
      break;
    }
    case SaveKind::SymbolClear:
      symbol_clear(r.symbol);
      break;
    case SaveKind::Frame: {
      auto* frame = static_cast<CallFrame*>(r.place);
      struct FrameFree {
        CallFrame* f;
        ~FrameFree() { mem_free(f); }
      } release{frame};
      frame_restore(frame);
      break;
    }
    case SaveKind::SymbolRelease: {
      auto* copy = static_cast<Symbol*>(r.place);
      struct CopyFree {
        Symbol* s;
        ~CopyFree() { mem_free(s); }
      } release{copy};
      symbol_clear(copy);
      break;
    }
    default:
      fatal_error("panic: restorelist inconsistency");
  }
}

}  // namespace

void save_stack_init() {
  if (g_exec.save_stack) {
    restorelist(-1);
  } else {
    ArrayValue* a = array_new(nullptr);
    // Room for the first records at once; the stack then starts empty.
    array_store(a, static_cast<Count>(kInitialRoom - 1), nullptr);
    array_set_last_index(a, -1);
    g_exec.save_stack = a;
  }
}

Count save_level() { return g_exec.save_stack ? g_exec.save_stack->fill : static_cast<Count>(-1); }

void save_scalar(ScalarValue* s) {
  if (!s || scalar_is_shared(s)) return;
  ScalarValue* copy = scalar_duplicate(s);  // warns about a freed scalar
  if (!copy) return;
  SaveRecord r;
  r.kind = SaveKind::Scalar;
  r.scalar = scalar_ref(s);
  r.copy = copy;
  push(r);
}

void save_scalar_list(ScalarValue** run, Count n) {
  if (!run) return;
  for (Count i = 1; i <= n; ++i) {
    ScalarValue* s = run[i];
    if (!s || scalar_is_shared(s)) continue;
    save_scalar(s);
    s->usefulness = 0xffffffffu;
  }
}

ScalarValue* save_array_element(ArrayValue* a, Count index) {
  ScalarValue* element = array_fetch(a, index, true);
  save_scalar(element);
  return element;
}

ScalarValue* save_hash_element(HashTable* t, const char* key, StrLen key_length) {
  ScalarValue* element = hash_fetch(t, key, key_length, true);
  save_scalar(element);
  return element;
}

ArrayValue* save_array(Symbol* s) {
  SaveRecord r;
  r.kind = SaveKind::Array;
  r.symbol = s;
  r.previous = s->array_slot;
  s->array_slot = array_new(s);
  r.inner = s->array_slot;
  push(r);
  return s->array_slot;
}

HashTable* save_hash(Symbol* s) {
  SaveRecord r;
  r.kind = SaveKind::Hash;
  r.symbol = s;
  r.previous = s->hash_slot;
  s->hash_slot = hash_new(128);
  r.inner = s->hash_slot;
  push(r);
  return s->hash_slot;
}

void save_int(std::int16_t* place) {
  SaveRecord r = pointer_record(SaveKind::Int, place, nullptr);
  r.bits = static_cast<std::uint16_t>(*place);
  push(r);
}

void save_long(std::int32_t* place) {
  SaveRecord r = pointer_record(SaveKind::Long, place, nullptr);
  r.bits = static_cast<std::uint32_t>(*place);
  push(r);
}

void save_scalar_ptr(ScalarValue** place) { push(pointer_record(SaveKind::ScalarPtr, place, *place)); }

void save_hash_ptr(HashTable** place) { push(pointer_record(SaveKind::HashPtr, place, *place)); }

void save_array_ptr(ArrayValue** place) { push(pointer_record(SaveKind::ArrayPtr, place, *place)); }

void save_symbol_ptr(Symbol** place) { push(pointer_record(SaveKind::SymbolPtr, place, *place)); }

void save_text_ptr(const char** place) {
  push(pointer_record(SaveKind::TextPtr, static_cast<void*>(place), const_cast<char*>(*place)));
}

void save_owned_text(char** place) { push(pointer_record(SaveKind::OwnedText, place, *place)); }

void save_current_package() {
  save_hash_ptr(&g_symbols.current_package);
  save_text_ptr(&g_symbols.current_package_name);
}

void save_symbol_clear(Symbol* s) {
  SaveRecord r;
  r.kind = SaveKind::SymbolClear;
  r.symbol = s;
  push(r);
}

void save_frame(CallFrame* frame) { push(pointer_record(SaveKind::Frame, frame, nullptr)); }

void save_symbol_release(Symbol* old_slots) {
  if (!old_slots) return;
  push(pointer_record(SaveKind::SymbolRelease, old_slots, nullptr));
}

void restorelist(Count level) {
  if (level < -1) fatal_error("panic: corrupt saved stack index");
  ArrayValue* a = g_exec.save_stack;
  if (!a) return;
  // A restored `$.` must not save its handle again.
  bool localizing = g_magic.localizing;
  g_magic.localizing = false;
  struct Localizing {
    bool value;
    ~Localizing() { g_magic.localizing = value; }
  } put_back{localizing};
  while (a->fill > level) {
    ScalarValue* carrier = array_pop(a);
    if (!carrier || !carrier->buffer || static_cast<std::size_t>(carrier->capacity) < sizeof(SaveRecord)) {
      scalar_free(carrier);
      fatal_error("panic: restorelist inconsistency");
    }
    SaveRecord r;
    std::memcpy(&r, carrier->buffer, sizeof r);
    scalar_free(carrier);
    undo(r);
  }
}
