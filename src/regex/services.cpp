// regex/services.cpp: the table through which the scanners reach the regex
// compiler and the fast search.
#include "regex/regex.h"

RegexServices g_regex_services;
