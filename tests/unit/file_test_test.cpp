// file_test_test.cpp: the access rule behind -r -w -x -R -W -X for every
// kind of user (root, the owner, a member of the file's group, anyone
// else), whoever runs the tests: the ids are given, not the process's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "io/io.h"

namespace {

struct stat owned_by(uid_t uid, gid_t gid, mode_t mode) {
  struct stat status {};
  status.st_uid = uid;
  status.st_gid = gid;
  status.st_mode = mode;
  return status;
}

TEST(FileTest, AccessFollowsTheOwnerGroupAndOtherBits) {
  // rw- r-- --x: the owner reads and writes, the group reads, others execute
  const struct stat file = owned_by(100, 200, S_IFREG | 0641);
  struct Row {
    std::int64_t uid;
    bool member;
    bool read, write, execute;
  };
  const Row rows[] = {
      {100, false, true, true, false},  // the owner: its own bits only
      {100, true, true, true, false},   // the owner's bits win over the group's
      {101, true, true, false, false},  // a member of the group
      {101, false, false, false, true}, // anyone else
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "uid " << r.uid << (r.member ? " in the group" : ""));
    EXPECT_EQ(r.read, access_granted(S_IRUSR, r.uid, r.member, file));
    EXPECT_EQ(r.write, access_granted(S_IWUSR, r.uid, r.member, file));
    EXPECT_EQ(r.execute, access_granted(S_IXUSR, r.uid, r.member, file));
  }
}

TEST(FileTest, RootReadsAndWritesAllButExecutesOnlyWithAnExecuteBit) {
  const struct stat locked = owned_by(100, 200, S_IFREG | 0000);
  EXPECT_TRUE(access_granted(S_IRUSR, 0, false, locked));
  EXPECT_TRUE(access_granted(S_IWUSR, 0, false, locked));
  EXPECT_FALSE(access_granted(S_IXUSR, 0, false, locked));
  EXPECT_TRUE(access_granted(S_IXUSR, 0, false, owned_by(100, 200, S_IFREG | 0001)));
  // a directory is always searchable for root
  EXPECT_TRUE(access_granted(S_IXUSR, 0, false, owned_by(100, 200, S_IFDIR | 0000)));
}

}  // namespace
