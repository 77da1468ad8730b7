// Parsing tool and page JSON, and reading one member of an object as text or
// as a truth value. Numbers keep their text exactly as written.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace brenwick {

using JsonValue = rapidjson::Value;
using JsonDocument = rapidjson::Document;

// Parses `text` into `doc` only when the whole text, white space around it
// aside, is exactly one JSON value. Deep nesting does not recurse.
bool ParseJson(std::string_view text, JsonDocument& doc);

// Whether the whole text is exactly one JSON value, without building a tree.
bool IsJsonValue(std::string_view text);

// The member `name` of the object `value` read as text: a string's content, a
// number as written, "true"/"false", null as "". False with "" for an object,
// an array, an absent member, or a `value` that is not an object.
bool JsonTryGetString(const JsonValue& value, std::string_view name, std::string& out);

// The member `name` read as a truth value: true/false; a number, or a string
// that reads as a decimal number, is true unless zero; other strings "true" or
// "false" in any letter case. Anything else gives false with `out` false.
bool JsonTryGetBool(const JsonValue& value, std::string_view name, bool& out);

// The first member named `name` of `value` when it is an object, else null.
const JsonValue* JsonFindMember(const JsonValue& value, std::string_view name);

}  // namespace brenwick
