#include "view/json_members.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "text/text.h"

namespace brenwick {

namespace {

// Numbers keep their text as written; deep nesting parses without recursion;
// text that is not UTF-8 is not JSON.
constexpr unsigned kParseFlags =
    rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

// The reader takes a zero byte for the end of the input, so a text with one
// would pass with whatever follows it. JSON has no place for a raw zero byte.
bool HasZeroByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is a decimal number: [+-] digits [. digits] [e [+-] digits],
// with at least one digit before the exponent. `isZero` tells whether every
// digit of the mantissa is 0.
bool ReadsAsDecimal(std::string_view text, bool& isZero) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  isZero = true;
  for (bool seenPoint = false; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      ++digits;
      isZero = isZero && text[i] == '0';
    } else if (text[i] == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponentStart) return false;
  }
  return i == text.size();
}

std::string_view StringOf(const JsonValue& value) { return {value.GetString(), value.GetStringLength()}; }

}  // namespace

bool ParseJson(std::string_view text, JsonDocument& doc) {
  if (HasZeroByte(text)) return false;
  doc.Parse<kParseFlags>(text.data(), text.size());
  return !doc.HasParseError();
}

bool IsJsonValue(std::string_view text) {
  if (HasZeroByte(text)) return false;
  rapidjson::MemoryStream bytes(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
  rapidjson::BaseReaderHandler<> ignore;
  rapidjson::Reader reader;
  return !reader.Parse<kParseFlags>(input, ignore).IsError();
}

const JsonValue* JsonFindMember(const JsonValue& value, std::string_view name) {
  if (!value.IsObject()) return nullptr;
  const auto member = value.FindMember(rapidjson::StringRef(name.data(), name.size()));
  return member == value.MemberEnd() ? nullptr : &member->value;
}

bool JsonTryGetString(const JsonValue& value, std::string_view name, std::string& out) {
  out.clear();
  const JsonValue* member = JsonFindMember(value, name);
  if (member == nullptr) return false;
  if (member->IsString()) {
    out = StringOf(*member);
  } else if (member->IsBool()) {
    out = member->GetBool() ? "true" : "false";
  } else if (member->IsNumber()) {
    // Only for trees not parsed by ParseJson, which keeps numbers as text.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    member->Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
  } else if (!member->IsNull()) {
    return false;  // object or array
  }
  return true;
}

bool JsonTryGetBool(const JsonValue& value, std::string_view name, bool& out) {
  out = false;
  const JsonValue* member = JsonFindMember(value, name);
  if (member == nullptr) return false;
  if (member->IsBool()) {
    out = member->GetBool();
    return true;
  }
  if (member->IsNumber()) {
    out = member->GetDouble() != 0;
    return true;
  }
  if (!member->IsString()) return false;
  const std::string_view text = StringOf(*member);
  bool isZero = false;
  if (ReadsAsDecimal(text, isZero)) {
    out = !isZero;
    return true;
  }
  if (EqualsFolded(text, "true") || EqualsFolded(text, "false")) {
    out = EqualsFolded(text, "true");
    return true;
  }
  return false;
}

}  // namespace brenwick
