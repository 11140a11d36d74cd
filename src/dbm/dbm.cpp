// dbm/dbm.cpp: the DBM file store's entry points. No store is built in yet:
// opening fails with "function not implemented", so no handle ever exists,
// and every other routine answers a missing handle as the store does, with
// the invalid-argument error.
#include "dbm/dbm.h"

#include <cerrno>

#include "platform/platform.h"

DbmFile* dbm_open(const char*, int, int) {
  plat_set_error(ENOSYS);
  return nullptr;
}

void dbm_close(DbmFile*) { plat_set_error(EINVAL); }

bool dbm_fetch(DbmFile*, const char*, StrLen, const char**, StrLen*) {
  plat_set_error(EINVAL);
  return false;
}

int dbm_store(DbmFile*, const char*, StrLen, const char*, StrLen, int) {
  plat_set_error(EINVAL);
  return -1;
}

int dbm_delete(DbmFile*, const char*, StrLen) {
  plat_set_error(EINVAL);
  return -1;
}

bool dbm_first_key(DbmFile*, const char**, StrLen*) {
  plat_set_error(EINVAL);
  return false;
}

bool dbm_next_key(DbmFile*, const char**, StrLen*) {
  plat_set_error(EINVAL);
  return false;
}

void dbm_clear_error(DbmFile*) {}
