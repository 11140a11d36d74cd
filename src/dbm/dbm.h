// dbm/dbm.h: the DBM file store as the hash tables see it: a database is a
// pair of files, the base name with ".dir" and ".pag" added, holding byte
// strings as keys and values.
//
// Every routine that fails records the interpreter's error number through
// the platform layer. Keys and values handed back point into the handle's
// own buffer and stay valid until the next call on that handle. A key or
// value longer than 32767 bytes is refused like a negative length: the
// store's lengths are signed 16-bit, the same in both width modes.
//
// There is no locking: two processes writing one database at the same time
// corrupt it.
#pragma once

#include <cstdint>

#include "skua.h"

struct DbmFile;

// store modes
constexpr int kDbmInsert = 0;
constexpr int kDbmReplace = 1;

// The longest key plus value a store takes.
constexpr std::int32_t kDbmLargestPair = 1008;

// Opens (flags and mode as for open(2): O_RDONLY, O_RDWR, O_CREAT; write-only
// is taken as read-write). Null on failure.
DbmFile* dbm_open(const char* base_name, int flags, int mode);
void dbm_close(DbmFile* db);
// True when the key is present; the value is set then.
bool dbm_fetch(DbmFile* db, const char* key, StrLen key_length, const char** value, StrLen* value_length);
// 0 on success, 1 when the key exists and the mode is insert, -1 on failure
// (a read-only database fails with error number EPERM).
int dbm_store(DbmFile* db, const char* key, StrLen key_length, const char* value, StrLen value_length, int mode);
// 0 when a pair was removed, -1 otherwise (also for a missing key).
int dbm_delete(DbmFile* db, const char* key, StrLen key_length);
// Enumerate every key once, page by page; false when there are no more.
bool dbm_first_key(DbmFile* db, const char** key, StrLen* key_length);
bool dbm_next_key(DbmFile* db, const char** key, StrLen* key_length);
// The handle's input/output error flag: set by every operation that failed
// after its argument checks (and by the end of an enumeration), cleared only
// here.
bool dbm_has_error(const DbmFile* db);
void dbm_clear_error(DbmFile* db);
// The store's hash of a key (it places keys on pages).
std::uint32_t dbm_hash(const char* key, StrLen key_length);
