// workspace diff: the uncommitted changes of every cloned node, against
// HEAD, new (untracked) files included.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/skelmar/commands.h"
#include "tools/skelmar/git.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/workspace_here.h"

namespace brenwick::tool {
namespace {

struct ChangedFile {
  std::string path;
  std::string old_path;  // the source of a rename
  std::string status;    // modified, added, deleted, renamed, copied, typechange, untracked, conflicted
  std::string patch;
};

std::string StatusWord(char x, char y) {
  if (x == '?') return "untracked";
  if (x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D')) return "conflicted";
  if (x == 'R') return "renamed";
  if (x == 'C') return "copied";
  if (x == 'A') return "added";
  if (x == 'D' || y == 'D') return "deleted";
  if (x == 'T' || y == 'T') return "typechange";
  return "modified";
}

// Reads `git status --porcelain=v1 -z`: "XY path\0", and for renames and
// copies "XY new\0old\0".
std::vector<ChangedFile> ListChanges(const std::string& node_path, const GitConfig& config, std::string* error) {
  std::vector<ChangedFile> files;
  GitResult r = RunGit(node_path,
                       {"--no-optional-locks", "status", "--porcelain=v1", "-z", "--untracked-files=all",
                        "--ignore-submodules=dirty"},
                       GitOutput::kCapture, nullptr, config);
  if (!r.ok()) {
    *error = r.LastErrorLine();
    return files;
  }
  const std::vector<std::string> fields = NulFields(r.out);
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& entry = fields[i];
    if (entry.size() < 4) continue;
    ChangedFile file{entry.substr(3), {}, StatusWord(entry[0], entry[1]), {}};
    if ((entry[0] == 'R' || entry[0] == 'C') && i + 1 < fields.size()) file.old_path = fields[++i];
    files.push_back(std::move(file));
  }
  return files;
}

// Paths are literal: a file named "*.c" must not stand for every C file.
std::string PatchOf(const std::string& node_path, const GitConfig& config, const ChangedFile& file) {
  std::vector<std::string> args;
  if (file.status == "untracked") {
    // --no-index exits 1 when the files differ, which they always do here.
    args = {"diff", "--no-index", "--no-color", "--no-ext-diff", "--no-textconv", "--", "/dev/null", file.path};
  } else {
    args = {"--literal-pathspecs", "diff", "--no-color", "--no-ext-diff", "--no-textconv",
            "--ignore-submodules=dirty", "-M", "HEAD", "--", file.path};
    if (!file.old_path.empty()) args.push_back(file.old_path);
  }
  return RunGit(node_path, args, GitOutput::kCapture, nullptr, config).out;
}

// The longest patch the JSON carries for one file. An untracked file comes
// whole into its patch; a large one (a database, a build output) would make
// the document, and the page that shows it, as large as the file.
constexpr size_t kPatchLimit = 1 << 20;

// The first kPatchLimit bytes of `patch`: cut after the last line end in the
// second half of that span, else before the character that the limit would
// split, so that what is kept is valid UTF-8 wherever the patch was.
std::string CutPatch(const std::string& patch) {
  const size_t line_end = patch.rfind('\n', kPatchLimit - 1);
  if (line_end != std::string::npos && line_end >= kPatchLimit / 2) return patch.substr(0, line_end + 1);
  size_t cut = kPatchLimit;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(patch[cut]) & 0xC0) == 0x80; ++back) --cut;
  return patch.substr(0, cut);
}

}  // namespace

int ShowDiff(const Args& args) {
  bool json = false;
  for (const std::string& a : args) {
    if (a != "--json") {
      PrintError("usage: skelmar workspace diff [--json]");
      return kExitUsage;
    }
    json = true;
  }
  WorkspaceHere here;
  if (!OpenWorkspaceHere(&here)) return kExitFailed;

  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("nodes");
  writer.StartArray();
  for (const PortalNode& node : here.workspace->nodes) {
    std::string path = NodeFolder(here.folder, node);
    if (!IsClone(path)) continue;
    const GitConfig config = ReadOnlyGitConfig(path);
    std::string error;
    std::vector<ChangedFile> files = ListChanges(path, config, &error);
    if (!json) {
      for (const ChangedFile& f : files) {
        std::string patch = PatchOf(path, config, f);
        std::fwrite(patch.data(), 1, patch.size(), stdout);
      }
      if (!error.empty()) PrintError(Plain(node.id) + ": " + Plain(error));
      continue;
    }
    writer.StartObject();
    writer.Key("id");
    WriteString(writer, node.id);
    writer.Key("files");
    writer.StartArray();
    for (const ChangedFile& f : files) {
      writer.StartObject();
      writer.Key("path");
      WriteString(writer, f.path);
      writer.Key("status");
      WriteString(writer, f.status);
      const std::string patch = PatchOf(path, config, f);
      writer.Key("patch");
      if (patch.size() > kPatchLimit) {
        WriteString(writer, CutPatch(patch));
        writer.Key("truncated");
        writer.Bool(true);
      } else {
        WriteString(writer, patch);
      }
      if (!f.old_path.empty()) {
        writer.Key("old_path");
        WriteString(writer, f.old_path);
      }
      writer.EndObject();
    }
    writer.EndArray();
    if (!error.empty()) {
      writer.Key("error");
      WriteString(writer, error);
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  if (json) PrintLine(std::string_view(buffer.GetString(), buffer.GetSize()));
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace brenwick::tool
