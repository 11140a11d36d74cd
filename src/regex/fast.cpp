// regex/fast.cpp: placeholder until the fast search lands.
#include "regex/regex.h"
#include "values/values.h"

StudyTables g_study;
void fast_compile(ScalarValue*, bool) {}
const char* fast_search(const char*, const char*, ScalarValue*) { return nullptr; }
const char* studied_search(ScalarValue*, ScalarValue*) { return nullptr; }
const char* range_search(const char*, const char*, const char*, const char*) { return nullptr; }
const char* range_search_back(const char*, const char*, const char*, const char*) { return nullptr; }
const char* text_search(const char*, const char*) { return nullptr; }
const char* copy_till(char*, const char*, const char*, int, std::int32_t*) { return nullptr; }
unsigned char fold_byte(unsigned char b) { return b; }
int study_subject(ScalarValue*, bool) { return 0; }
void study_release() {}
