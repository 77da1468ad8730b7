/*
 * Reads and writes the two clone records: the marker inside a workspace folder and the user's
 * clones.json list in the state folder. Both are JSON objects written with JsonWriter and read
 * with rapidjson. Reading is tolerant: a missing, unparsable or wrongly shaped file yields nothing
 * rather than an error. RememberClone reads the list, changes or adds a record and rewrites the
 * whole file; FindClone reads the list afresh on every call.
 */
#include "tools/skelmar/clones.h"

#include <glib.h>
#include <rapidjson/document.h>

#include <vector>

#include "tools/skelmar/output.h"
#include "tools/skelmar/user_files.h"

namespace brenwick::tool {
namespace {

struct CloneRecord {
  std::string portal;
  std::string workspace;
  std::string path;
};

std::string ClonesFile() { return JoinPath(StateFolder(), "clones.json"); }

// A missing or non-string member reads as an empty string, so a record with a wrong type still
// loads, with that field empty.
std::string Member(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

std::vector<CloneRecord> ReadClones() {
  std::vector<CloneRecord> records;
  std::string text;
  if (!ReadWholeFile(ClonesFile(), &text)) return records;
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  // A parse error or a non-object document gives an empty list, the same as no clones at all.
  if (doc.HasParseError() || !doc.IsObject()) return records;
  auto list = doc.FindMember("clones");
  if (list == doc.MemberEnd() || !list->value.IsArray()) return records;
  for (const auto& item : list->value.GetArray()) {
    // Entries that are not objects are skipped, and are therefore not written back by
    // RememberClone; objects lacking members are kept with empty fields.
    if (!item.IsObject()) continue;
    records.push_back({Member(item, "portal"), Member(item, "workspace"), Member(item, "path")});
  }
  return records;
}

}  // namespace

std::string MarkerFile(const std::string& workspace_folder) {
  return JoinPath(JoinPath(workspace_folder, ".skelmar"), "workspace.json");
}

bool ReadMarker(const std::string& workspace_folder, CloneMarker* marker) {
  std::string text;
  if (!ReadWholeFile(MarkerFile(workspace_folder), &text)) return false;
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  if (doc.HasParseError() || !doc.IsObject()) return false;
  marker->portal_folder = Member(doc, "portal");
  marker->workspace_id = Member(doc, "workspace");
  // A marker counts only when it names a workspace; the portal may be empty. On a false return
  // here the fields have already been overwritten.
  return !marker->workspace_id.empty();
}

bool WriteMarker(const std::string& workspace_folder, const CloneMarker& marker, std::string* error) {
  std::string folder = JoinPath(workspace_folder, ".skelmar");
  // g_mkdir_with_parents also returns 0 when the folder already exists, so writing a marker again
  // succeeds.
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
    *error = "cannot create " + folder;
    return false;
  }
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("portal");
  WriteString(writer, marker.portal_folder);
  writer.Key("workspace");
  WriteString(writer, marker.workspace_id);
  writer.EndObject();
  return WriteWholeFile(MarkerFile(workspace_folder), std::string(buffer.GetString(), buffer.GetSize()) + "\n", 0644,
                        error);
}

bool RememberClone(const std::string& portal_folder, const std::string& workspace_id, const std::string& path,
                   std::string* error) {
  std::vector<CloneRecord> records = ReadClones();
  bool replaced = false;
  // Every record matching both portal and workspace gets the new path, so repeated pairs in the
  // file are all updated together.
  for (CloneRecord& r : records) {
    if (r.portal == portal_folder && r.workspace == workspace_id) {
      r.path = path;
      replaced = true;
    }
  }
  if (!replaced) records.push_back({portal_folder, workspace_id, path});

  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("clones");
  writer.StartArray();
  for (const CloneRecord& r : records) {
    writer.StartObject();
    writer.Key("portal");
    WriteString(writer, r.portal);
    writer.Key("workspace");
    WriteString(writer, r.workspace);
    writer.Key("path");
    WriteString(writer, r.path);
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  // The state folder is made before writing, since the list may be the first file in it; the list
  // gets mode 0600, where the marker got 0644.
  if (!MakePrivateFolder(StateFolder(), error)) return false;
  return WriteWholeFile(ClonesFile(), std::string(buffer.GetString(), buffer.GetSize()) + "\n", 0600, error);
}

std::string FindClone(const std::string& portal_folder, const std::string& workspace_id) {
  for (const CloneRecord& r : ReadClones()) {
    // The first match wins; RememberClone keeps one record per pair unless the file already held
    // repeats.
    if (r.portal == portal_folder && r.workspace == workspace_id) return r.path;
  }
  return {};
}

}  // namespace brenwick::tool
