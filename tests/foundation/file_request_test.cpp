/*
 * Checks request_host_file against a scripted host: what the requester is handed, what comes back
 * in the choice and which folder is remembered. Tests set the answers on the fixture's
 * RequesterHost and pass lookup as the service function; it hands out request and directory, which
 * reach that object through the global pointer. Using one Remembered for two calls shows what
 * carries over between them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/host_globals.h"

namespace {

// A host whose requester records what it was handed and answers with a
// folder and a file name (or cancels), and whose directories are set per
// test.
struct RequesterHost {
  bool has_requester = true;
  const char *content = nullptr;
  const char *second = nullptr;
  int answer = 1;
  std::string folder_answer, name_answer;
  std::string seen_name, seen_path;
  int seen_length = -1, directory_calls = 0;
};
RequesterHost *host = nullptr;

int request(const char *, char *name, char *path, char *full, int length) {
  host->seen_name = name;
  host->seen_path = path;
  host->seen_length = length;
  // The folder is written even when the answer is a cancel. The length leaves out the terminator,
  // hence the + 1 for snprintf.
  std::snprintf(path, size_t(length) + 1, "%s", host->folder_answer.c_str());
  if (!host->answer) return 0;
  std::snprintf(name, size_t(length) + 1, "%s", host->name_answer.c_str());
  std::snprintf(full, size_t(length) + 1, "%s/%s", host->folder_answer.c_str(),
                host->name_answer.c_str());
  return host->answer;
}

const char *directory(const char *kind) {
  ++host->directory_calls;
  return std::strcmp(kind, "Content") == 0 ? host->content : host->second;
}

template <class Function>
void *address_of(Function function) {
  void *address = nullptr;
  std::memcpy(&address, &function, sizeof address);
  return address;
}

void *lookup(const char *name, int) {
  if (std::strcmp(name, HOST_SERVICE_FILE_REQUEST) == 0)
    return host->has_requester ? address_of(&request) : nullptr;
  if (std::strcmp(name, HOST_SERVICE_DIRECTORY) == 0) return address_of(&directory);
  return nullptr;
}

struct Remembered {
  // Room for seven characters and the terminator, small enough to force cutting; "unset" shows
  // whether the buffer was touched.
  char folder[8] = "unset";
  bool known = false;
  // The result points into this object, which must therefore outlive the call that uses it.
  FileRequest request() {
    FileRequest r;
    r.title = "Save";
    r.pattern = "*.dat";
    r.folder = folder;
    r.folder_size = sizeof folder;
    r.folder_known = &known;
    // Only the second kind is set here; the first keeps its default, and the cases below expect it
    // to ask for "Content".
    r.seed_kinds[1] = "Motions";
    return r;
  }
};

class FileRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { host = &fake; }
  void TearDown() override { host = nullptr; }
  RequesterHost fake;
};

TEST_F(FileRequestTest, TheFolderIsSeededOnceFromTheFirstKindThatGivesOne) {
  struct Case {
    const char *content, *second, *seeded;
  } cases[] = {
      {"C", "M", "C"},
      {nullptr, "M", "M"},
      {"", "M", "M"},
      {nullptr, nullptr, ""},
      {"longer-than-the-folder", nullptr, "longer-"},
  };
  for (const Case &c : cases) {
    fake.content = c.content;
    fake.second = c.second;
    fake.answer = 0;
    Remembered memory;
    FileChoice choice;
    fake.folder_answer = c.seeded;  // a cancel that leaves the folder as it was
    EXPECT_EQ(request_host_file(memory.request(), choice, &lookup), FileAnswer::cancelled);
    EXPECT_EQ(fake.seen_path, c.seeded) << (c.content ? c.content : "(none)");
    EXPECT_EQ(fake.seen_name, "*.dat");
    const int calls = fake.directory_calls;
    // A changed directory must go unnoticed by the second call, even in the case where the first
    // one found no folder at all.
    fake.content = "other";
    request_host_file(memory.request(), choice, &lookup);
    EXPECT_EQ(fake.directory_calls, calls) << "seeded only once";
    EXPECT_EQ(fake.seen_path, c.seeded);
  }
}

TEST_F(FileRequestTest, TheFolderKeepsWhatTheRequesterLeavesCutToItsSize) {
  Remembered memory;
  FileChoice choice;
  // Ten characters do not fit the remembered folder, which keeps the first seven, "/a/b/c/"; the
  // choice itself keeps the whole path.
  fake.folder_answer = "/a/b/c/d/e";
  fake.name_answer = "sea.dat";
  EXPECT_EQ(request_host_file(memory.request(), choice, &lookup), FileAnswer::chosen);
  EXPECT_STREQ(choice.full, "/a/b/c/d/e/sea.dat");
  EXPECT_STREQ(choice.name, "sea.dat");
  EXPECT_STREQ(choice.folder, "/a/b/c/d/e");
  EXPECT_STREQ(memory.folder, "/a/b/c/");
  // A cancel still updates the remembered folder, here to "/x", after the requester was started in
  // the cut one.
  fake.answer = 0;
  fake.folder_answer = "/x";
  EXPECT_EQ(request_host_file(memory.request(), choice, &lookup), FileAnswer::cancelled);
  EXPECT_EQ(fake.seen_path, "/a/b/c/");
  EXPECT_STREQ(memory.folder, "/x");
}

TEST_F(FileRequestTest, LengthIsHeldToTheBuffersAndAMissingRequesterTouchesNothing) {
  Remembered memory;
  FileChoice choice;
  FileRequest request = memory.request();
  request.folder = nullptr;
  // Far more than the buffers hold; the requester must be told kMaxPathBytes - 1, and the
  // 400-character name is cut to that.
  request.length = 100000;
  fake.name_answer = std::string(400, 'n');
  EXPECT_EQ(request_host_file(request, choice, &lookup), FileAnswer::chosen);
  EXPECT_EQ(fake.seen_length, int(kMaxPathBytes) - 1);
  EXPECT_EQ(fake.seen_path, "") << "no remembered folder: the requester starts in none";
  EXPECT_EQ(std::strlen(choice.name), kMaxPathBytes - 1);

  // Without a requester the call must end before seeding, so no directory is asked for and the
  // folder and its flag stay as they were.
  fake.has_requester = false;
  EXPECT_EQ(request_host_file(memory.request(), choice, &lookup), FileAnswer::no_requester);
  EXPECT_STREQ(memory.folder, "unset");
  EXPECT_FALSE(memory.known);
  EXPECT_EQ(fake.directory_calls, 0);
}

}  // namespace
