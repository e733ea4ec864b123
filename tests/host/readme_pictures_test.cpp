// The README's pictures of the examples are what the program renders: each
// examples/NAME.png the README shows is rendered afresh from
// examples/NAME.lws and compared with the committed file. When a change
// makes them differ on purpose, scripts/make_pictures.sh makes them anew.
#include <gtest/gtest.h>

#include <png.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/host/host_test_support.h"

namespace {

using module_command::CommandRun;
using module_command::run;

const std::string kExamples = OSMIRA_EXAMPLES_DIR;

// A full-size render takes minutes under the sanitizers, and shows nothing
// there that the small renders of every example (ProgramRuns) do not; the
// normal build compares the pictures.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The names of the examples/NAME.png pictures README.md shows, in order.
std::vector<std::string> readme_pictures() {
  const std::string readme = read_file(kExamples + "/../README.md");
  static const std::regex picture(R"(\]\(examples/([A-Za-z0-9_]+)\.png\))");
  std::vector<std::string> names;
  for (std::sregex_iterator i(readme.begin(), readme.end(), picture), end; i != end; ++i)
    if (std::find(names.begin(), names.end(), (*i)[1].str()) == names.end())
      names.push_back((*i)[1].str());
  return names;
}

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

bool read_picture(const std::string &path, Picture &out) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

TEST(ReadmePictures, EveryCommittedExamplePictureIsOneTheReadmeShows) {
  const std::vector<std::string> shown = readme_pictures();
  // The sea, the sky and the rainbow at least.
  for (const char *name : {"ocean", "sky", "rainbow"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
  std::set<std::string> committed;
  DIR *folder = opendir(kExamples.c_str());
  ASSERT_NE(folder, nullptr);
  while (dirent *entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
      committed.insert(name.substr(0, name.size() - 4));
  }
  closedir(folder);
  EXPECT_EQ(committed, std::set<std::string>(shown.begin(), shown.end()));
}

class ReadmePicture : public ::testing::TestWithParam<std::string> {};

// The render is the same bytes on one platform; the bound only allows for
// another compiler's rounding (a level or two, on a few pixels).
TEST_P(ReadmePicture, MatchesTheExampleToday) {
  if (kSanitized) GTEST_SKIP() << "compared in the normal build";
  const std::string name = GetParam();
  ScratchFolder scratch;
  const std::string out = scratch.file(name + ".png");
  CommandRun r = run({"render", kExamples + "/" + name + ".lws", "-o", out});
  ASSERT_EQ(r.code, 0) << r.err;
  Picture committed, rendered;
  ASSERT_TRUE(read_picture(kExamples + "/" + name + ".png", committed)) << name;
  ASSERT_TRUE(read_picture(out, rendered));
  ASSERT_EQ(committed.width, rendered.width);
  ASSERT_EQ(committed.height, rendered.height);
  size_t differing = 0;
  int largest = 0;
  for (size_t i = 0; i < rendered.rgb.size(); i += 3) {
    int d = 0;
    for (size_t c = 0; c < 3; ++c)
      d = std::max(d, std::abs(int(rendered.rgb[i + c]) - int(committed.rgb[i + c])));
    differing += d != 0;
    largest = std::max(largest, d);
  }
  const size_t pixels = rendered.rgb.size() / 3;
  EXPECT_TRUE(largest <= 2 && differing * 1000 < pixels)
      << "examples/" << name << ".png is stale: " << differing << " of " << pixels
      << " pixels differ, by up to " << largest
      << " levels; run scripts/make_pictures.sh and look at the pictures";
}

INSTANTIATE_TEST_SUITE_P(Examples, ReadmePicture, ::testing::ValuesIn(readme_pictures()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return info.param;
                         });

}  // namespace
