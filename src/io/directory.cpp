// io/directory.cpp: directory streams. The names are read whole when the
// stream is opened and handed out from memory, so a stream is a vector of
// names and an index: a position a script keeps (telldir) is that index,
// and any other number is clamped to the names there are.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "io/io.h"
#include "platform/platform.h"

struct DirStream {
  std::vector<std::string> names;
  std::size_t next = 0;
};

DirStream* dir_open(const char* path) {
  std::vector<PlatDirEntry> entries;
  if (!plat_list_directory(path, false, &entries)) return nullptr;
  auto* d = new DirStream;
  d->names.reserve(entries.size());
  for (PlatDirEntry& e : entries) d->names.push_back(std::move(e.name));
  return d;
}

DirStream* dir_from_names(std::vector<std::string> names) {
  auto* d = new DirStream;
  d->names = std::move(names);
  return d;
}

const std::string* dir_read(DirStream* d) {
  if (d->next >= d->names.size()) return nullptr;
  return &d->names[d->next++];
}

std::size_t dir_tell(const DirStream* d) { return d->next; }
std::size_t dir_count(const DirStream* d) { return d->names.size(); }

void dir_seek(DirStream* d, double position) {
  // NaN and negatives go to the start, anything past the end to the end
  if (!(position > 0)) {
    d->next = 0;
  } else if (position >= static_cast<double>(d->names.size())) {
    d->next = d->names.size();
  } else {
    d->next = static_cast<std::size_t>(position);
  }
}

void dir_rewind(DirStream* d) { d->next = 0; }

void dir_close(DirStream* d) { delete d; }
