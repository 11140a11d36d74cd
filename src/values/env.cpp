// values/env.cpp: the process environment.
//
// One private vector of "NAME=value" texts, copied from the environment
// handed over at start-up, serves %ENV and the environment of every child.
// `environ` always points at it, so the C library's own lookups (getenv,
// the time zone) see every change. Names keep their case.
#include <cstring>
#include <ctime>

#include "values/values.h"

extern char** environ;

namespace {

struct EnvState {
  char** entries = nullptr;     // null-terminated, each text owned
  std::uint32_t count = 0;      // entries before the null end
  std::uint32_t slots = 0;      // allocated pointer slots
};
EnvState g_env;

void ensure_slots(std::uint32_t needed) {
  if (needed <= g_env.slots) return;
  std::uint32_t slots = needed + 16;
  g_env.entries = static_cast<char**>(g_env.entries ? mem_realloc_slots(g_env.entries, slots)
                                                    : mem_alloc_slots(slots));
  g_env.slots = slots;
}

bool names_time_zone(std::string_view name) { return name == "TZ"; }

}  // namespace

void env_init(char** startup) {
  std::uint32_t n = 0;
  while (startup && startup[n]) ++n;
  ensure_slots(n + 1);
  for (std::uint32_t i = 0; i < n; ++i) g_env.entries[i] = save_text(startup[i]);
  g_env.entries[n] = nullptr;
  g_env.count = n;
  environ = g_env.entries;
}

char** env_vector() { return g_env.entries; }

std::int32_t env_index(std::string_view name) {
  for (std::uint32_t i = 0; i < g_env.count; ++i) {
    const char* e = g_env.entries[i];
    if (std::strncmp(e, name.data(), name.size()) == 0 && e[name.size()] == '=' &&
        std::memchr(e, '\0', name.size()) == nullptr)
      return static_cast<std::int32_t>(i);
  }
  return static_cast<std::int32_t>(g_env.count);
}

bool env_set(std::string_view name, const char* value, std::size_t value_length) {
  if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return false;
  if (!g_env.entries) env_init(nullptr);
  std::uint32_t i = static_cast<std::uint32_t>(env_index(name));
  if (!value) {
    if (i < g_env.count) {
      mem_free(g_env.entries[i]);
      std::memmove(g_env.entries + i, g_env.entries + i + 1, (g_env.count - i) * sizeof(char*));
      --g_env.count;
    }
  } else {
    // A value is cut at its first NUL: the environment holds C texts.
    const void* nul = std::memchr(value, '\0', value_length);
    if (nul) value_length = static_cast<std::size_t>(static_cast<const char*>(nul) - value);
    std::uint32_t size = static_cast<std::uint32_t>(name.size() + value_length + 2);
    char* text = static_cast<char*>(mem_alloc(size));
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = '=';
    std::memcpy(text + name.size() + 1, value, value_length);
    text[size - 1] = '\0';
    if (i == g_env.count) {
      ensure_slots(g_env.count + 2);
      g_env.entries[g_env.count++] = text;
      g_env.entries[g_env.count] = nullptr;
    } else {
      mem_free(g_env.entries[i]);
      g_env.entries[i] = text;
    }
  }
  environ = g_env.entries;
  if (names_time_zone(name)) tzset();
  return true;
}

void env_clear() {
  if (!g_env.entries) return;
  for (std::uint32_t i = 0; i < g_env.count; ++i) mem_free(g_env.entries[i]);
  g_env.count = 0;
  g_env.entries[0] = nullptr;
  environ = g_env.entries;
  tzset();
}
