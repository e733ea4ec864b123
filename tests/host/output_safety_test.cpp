// No output of any command replaces an input or another output of the same
// run; devices are written through and kept; a full disk leaves nothing
// behind and says so in one line.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/module/standin_host.h"
#include "host/scene/lwob.h"
#include "sdk/host_file_request.h"
#include "tests/host/host_test_support.h"

namespace {

using module_command::CommandRun;

std::set<std::string> files_in(const std::string &folder) {
  std::set<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

// A one-frame scene with a floor object and a gamma filter (whose panel
// the options command opens), a copy of the module and a script; the
// object and the module have no extension, so that a PNG output may name
// them.
struct RunInputs {
  ScratchFolder folder;
  std::string scene = folder.file("s.lws"), object = folder.file("floor"),
              module = folder.file("module"), script = folder.file("script");
  RunInputs() {
    ObjectMesh floor;
    floor.points = {{-50, -1, 1}, {50, -1, 1}, {50, -1, 100}, {-50, -1, 100}};
    floor.polygons = {{0, 1, 2, 3}};
    write_bytes(object, make_lwob(floor));
    write_file(scene,
               "LWSC\n3\nFirstFrame 1\nLastFrame 1\nFrameSize 8 8\nLoadObjectLayer 1 floor\n"
               "AddCamera\nZoomFactor 2\nPlugin ImageFilterHandler 1 KV_HalcyraGamma\n"
               "EndPlugin\n");
    write_file(module, read_file(OSMIRA_MODULE_PATH));
    write_file(script, "cancel\n");
  }
  std::vector<std::string> inputs() const { return {scene, object, module, script}; }
};

// Every output path of every command, named as each input of its run and
// as another output of the same run: refused with one line, before any
// work, and every file as it was, with nothing left beside them.
TEST(OutputSafety, NoOutputReplacesAnInputOrAnotherOutput) {
  RunInputs in;
  std::vector<std::string> before;
  for (const std::string &input : in.inputs()) before.push_back(read_file(input));
  const std::set<std::string> names = files_in(in.folder.path());
  const std::string other = in.folder.file("other.png");
  const std::vector<std::string> options = {"options", in.scene,   "--plugin",
                                            "1",       "--script", in.script};
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<std::vector<std::string>> cases;
  for (const std::string &target : in.inputs()) {
    cases.push_back(with(options, {"--png", target}));
    cases.push_back(with(options, {"-o", target}));
    if (target == in.script) continue;  // the other commands read no script
    cases.push_back({"render", in.scene, "-o", target});
    cases.push_back({"resave", in.scene, target});
    cases.push_back({"generic", in.scene, "KV_HalcyraExport", "--answer", target});
  }
  // Two outputs of one run.
  cases.push_back(with(options, {"--png", other, "-o", other}));
  cases.push_back(with(options, {"-o", other, "--png", in.folder.path() + "/./other.png"}));
  for (const std::vector<std::string> &args : cases) {
    std::string shown;
    for (const std::string &a : args) shown += a + " ";
    CommandRun r = module_command::run(in.module.c_str(), args);
    EXPECT_NE(r.code, 0) << shown;
    if (args[0] != "generic") {
      // One line that names the output (a usage error adds where the usage
      // is). The exporter's refusal comes as the host's error message.
      size_t lines = 0;
      for (char c : r.err) lines += c == '\n';
      EXPECT_EQ(lines, r.code == 2 ? 2u : 1u) << shown << r.err;
      const std::string named = args.back().substr(args.back().find_last_of('/') + 1);
      EXPECT_NE(r.err.find(named), std::string::npos) << shown << r.err;
      EXPECT_EQ(r.out, "") << shown;
    }
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(read_file(in.inputs()[i]), before[i]) << shown << in.inputs()[i];
    EXPECT_EQ(files_in(in.folder.path()), names) << shown;
  }
}

// The file requester a panel or the exporter asks never hands out a file
// of the run, and a file to save needs a folder to go to; another file is
// handed out as given.
TEST(OutputSafety, TheFileRequesterRefusesTheRunsFiles) {
  RunInputs in;
  StandinHost host;
  RunFiles files;
  files.add_input(in.scene, "the scene");
  std::string reason;
  ASSERT_TRUE(files.claim_output(in.folder.file("out.lws"), "-o", reason)) << reason;
  host.run_files = &files;
  auto request =
      global_function<HostFileRequestFunc>(StandinHost::global_func(), HOST_SERVICE_FILE_REQUEST);
  ASSERT_NE(request, nullptr);
  const struct {
    const char *title;
    std::string answer;
    int result;
  } cases[] = {
      {"Save Preset", in.scene, 0},
      {"Load Preset", in.scene, 0},
      {"Save Preset", in.folder.file("out.lws"), 0},
      {"Save Preset", in.folder.file("no/such/preset.txt"), 0},
      {"Save Preset", in.folder.file("preset.txt"), 1},
      {"Load Preset", in.folder.file("preset.txt"), 1},
  };
  for (const auto &c : cases) {
    host.file_answers = {c.answer};
    host.messages.clear();
    char name[256] = "", path[256] = "", full[256] = "";
    EXPECT_EQ(request(c.title, name, path, full, 255), c.result) << c.title << " " << c.answer;
    EXPECT_EQ(host.messages.size(), c.result ? 0u : 1u) << c.answer;
    EXPECT_EQ(std::string(full), c.result ? c.answer : "") << c.answer;
  }
}

// An output that is a link writes the file the link names, and the link
// stays a link; a link to an input is refused as the input.
TEST(OutputSafety, ALinkIsFollowedToTheFileItNames) {
  RunInputs in;
  const std::string target = in.folder.file("target.lws"), link = in.folder.file("link.lws");
  write_file(target, "old");
  ASSERT_EQ(symlink("target.lws", link.c_str()), 0);
  CommandRun r = module_command::run(in.module.c_str(), {"resave", in.scene, link});
  ASSERT_EQ(r.code, 0) << r.err;
  struct stat status;
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(read_file(target).rfind("LWSC\n3\n", 0), 0u);
  ASSERT_EQ(symlink("s.lws", in.folder.file("scene_link.lws").c_str()), 0);
  const std::string scene_text = read_file(in.scene);
  r = module_command::run(in.module.c_str(),
                          {"resave", in.scene, in.folder.file("scene_link.lws")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is the scene"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(in.scene), scene_text);
}

// Runs a shell script as root in a private mount namespace (so that its
// mounts and device nodes vanish with it); false when that cannot be done
// here.
bool run_in_private_namespace(const std::string &script, std::string &output) {
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0) return false;
  ScratchFolder scratch;
  write_file(scratch.file("run.sh"), "set -u\nmount --make-rprivate / || exit 99\n" + script);
  std::string command =
      "unshare -m sh " + scratch.file("run.sh") + " > " + scratch.file("out.txt") + " 2>&1";
  int status = std::system(command.c_str());
  output = read_file(scratch.file("out.txt"));
  return WIFEXITED(status) && WEXITSTATUS(status) != 99;
}

std::string host_command(const RunInputs &in) {
  return std::string("'") + OSMIRA_HOST_PROGRAM + "' --module '" + in.module + "' ";
}

// Every writer, given a device: the null device takes the bytes, the full
// device refuses them in one line; both stay the devices they were.
TEST(OutputSafety, DevicesAreWrittenThroughAndStayDevices) {
  RunInputs in;
  const std::string dev = in.folder.file("dev"), host = host_command(in);
  std::string script = "mkdir " + dev + " && mount -t tmpfs -o size=64k tmpfs " + dev +
                       " || exit 99\nmknod " + dev + "/null c 1 3 && mknod " + dev +
                       "/full c 1 7 || exit 99\n";
  const std::vector<std::string> writers = {
      "render " + in.scene + " -o @",
      "resave " + in.scene + " @",
      "options " + in.scene + " --plugin 1 --png @",
      "options " + in.scene + " --plugin 1 -o @",
  };
  for (const char *device : {"null", "full"})
    for (const std::string &writer : writers) {
      std::string line = writer;
      line.replace(line.find('@'), 1, dev + "/" + device);
      script += "echo \"== " + line + "\"\n" + host + line +
                " 2>err.txt >/dev/null; echo \"exit $? lines $(grep -c '' err.txt) $(cat "
                "err.txt | grep -v '^osmira-host: [0-9]* frame' | tr '\\n' '|')\"\n"
                "[ -c " +
                dev + "/" + device + " ] && echo kept || echo lost\n";
    }
  script += "ls -a " + dev + " | tr '\\n' ' '\n";
  std::string output;
  if (!run_in_private_namespace("cd " + in.folder.path() + "\n" + script, output))
    GTEST_SKIP() << "needs root and a private mount namespace (unshare -m): " << output;
  EXPECT_EQ(output.find("lost"), std::string::npos) << output;
  for (const std::string &writer : writers) {
    std::string null_line = writer, full_line = writer;
    null_line.replace(null_line.find('@'), 1, dev + "/null");
    full_line.replace(full_line.find('@'), 1, dev + "/full");
    size_t at = output.find("== " + null_line + "\n");
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.compare(at + null_line.size() + 4, 7, "exit 0 "), 0) << output.substr(at);
    at = output.find("== " + full_line + "\n");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string expected =
        "exit 1 lines 1 osmira-host: cannot write " + dev + "/full: No space left on device|";
    EXPECT_EQ(output.compare(at + full_line.size() + 4, expected.size(), expected), 0)
        << output.substr(at, 300);
  }
  // Nothing but the two devices in their folder.
  EXPECT_NE(output.find(". .. full null "), std::string::npos) << output;
}

// Every writer on a full disk (a small tmpfs, filled): one line of reason,
// exit 1, and nothing left on the disk but what filled it.
TEST(OutputSafety, AFullDiskLeavesNothingBehindAndSaysSoInOneLine) {
  RunInputs in;
  const std::string disk = in.folder.file("disk"), host = host_command(in);
  std::string script = "mkdir " + disk + " && mount -t tmpfs -o size=32k tmpfs " + disk +
                       " || exit 99\ndd if=/dev/zero of=" + disk +
                       "/filler bs=1k count=40 2>/dev/null\n";
  const std::vector<std::string> writers = {
      "render " + in.scene + " -o " + disk + "/x.png",
      "resave " + in.scene + " " + disk + "/x.lws",
      "options " + in.scene + " --plugin 1 --png " + disk + "/p.png",
      "options " + in.scene + " --plugin 1 -o " + disk + "/o.lws",
  };
  for (const std::string &line : writers)
    script += "echo \"== " + line + "\"\n" + host + line +
              " 2>err.txt >out.txt; echo \"exit $? lines $(grep -c '' err.txt) out $(grep -c '' "
              "out.txt) files $(ls " +
              disk + " | tr '\\n' ' ')\"\n";
  std::string output;
  if (!run_in_private_namespace("cd " + in.folder.path() + "\n" + script, output))
    GTEST_SKIP() << "needs root and a private mount namespace (unshare -m): " << output;
  for (const std::string &line : writers) {
    size_t at = output.find("== " + line + "\n");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string expected = "exit 1 lines 1 out 0 files filler \n";
    EXPECT_EQ(output.compare(at + line.size() + 4, expected.size(), expected), 0)
        << output.substr(at, 300);
  }
  // The exporter writes its files itself: the stand-in only sees that it
  // reported the failure.
  const std::string exporter =
      "generic " + in.scene + " KV_HalcyraExport --answer " + disk + "/e.dat";
  ASSERT_TRUE(run_in_private_namespace(
      "cd " + in.folder.path() + "\nmkdir -p " + disk + " && mount -t tmpfs -o size=32k tmpfs " +
          disk + " || exit 99\ndd if=/dev/zero of=" + disk +
          "/filler bs=1k count=40 2>/dev/null\n" + host + exporter +
          " >/dev/null 2>err.txt; echo \"exit $?\"; cat err.txt\n",
      output));
  EXPECT_EQ(output.rfind("exit 1\n", 0), 0u) << output;
  EXPECT_NE(output.find("Halcyra export incomplete"), std::string::npos) << output;
}

}  // namespace
