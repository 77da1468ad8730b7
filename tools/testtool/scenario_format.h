// The scenario that tells the test tool how to answer each command line.
// Shared, header-only, by the test tool and the tests that write scenarios.
//
// One rule a line, five fields separated by tabs:
//   prefix  delay-ms  exit-status  repeat  reply
// The first rule whose prefix begins the call's arguments (joined by single
// blanks) answers. Prefix and reply escape backslash, tab, CR and LF as \\,
// \t, \r, \n. The reply is written `repeat` times; a byte kPieceBreak in it
// marks where the tool flushes and waits delay-ms again (the delay also
// comes before the first byte). Every "$ARGS" in the reply stands for the
// joined arguments. No matching rule: no output, exit 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brenwick::testing {

inline constexpr char kPieceBreak = '\x01';

struct TScenarioRule {
  std::string Prefix;
  std::string Reply;
  int DelayMs = 0;
  int Exit = 0;
  std::size_t Repeat = 1;
};

inline std::string EscapeScenarioField(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

inline std::string UnescapeScenarioField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

inline std::string FormatScenario(const std::vector<TScenarioRule>& rules) {
  std::string out;
  for (const TScenarioRule& r : rules) {
    out += EscapeScenarioField(r.Prefix) + '\t' + std::to_string(r.DelayMs) + '\t' + std::to_string(r.Exit) + '\t' +
           std::to_string(r.Repeat) + '\t' + EscapeScenarioField(r.Reply) + '\n';
  }
  return out;
}

inline std::vector<TScenarioRule> ParseScenario(std::string_view text) {
  std::vector<TScenarioRule> rules;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::vector<std::string_view> fields;
    for (int i = 0; i < 4; ++i) {
      std::size_t tab = line.find('\t');
      if (tab == std::string_view::npos) break;
      fields.push_back(line.substr(0, tab));
      line = line.substr(tab + 1);
    }
    if (fields.size() != 4) continue;
    TScenarioRule r;
    r.Prefix = UnescapeScenarioField(fields[0]);
    r.DelayMs = std::stoi(std::string(fields[1]));
    r.Exit = std::stoi(std::string(fields[2]));
    r.Repeat = std::stoul(std::string(fields[3]));
    r.Reply = UnescapeScenarioField(line);
    rules.push_back(std::move(r));
  }
  return rules;
}

inline std::string JoinArguments(const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) joined += ' ';
    joined += args[i];
  }
  return joined;
}

// The reply with "$ARGS" replaced by the joined arguments.
inline std::string ReplyFor(const TScenarioRule& rule, const std::vector<std::string>& args) {
  static constexpr std::string_view kArgs = "$ARGS";
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = rule.Reply.find(kArgs, at)) != std::string::npos; at = hit + kArgs.size()) {
    out.append(rule.Reply, at, hit - at);
    out += JoinArguments(args);
  }
  out.append(rule.Reply, at, std::string::npos);
  return out;
}

inline const TScenarioRule* FindRule(const std::vector<TScenarioRule>& rules, const std::vector<std::string>& args) {
  const std::string joined = JoinArguments(args);
  for (const TScenarioRule& r : rules) {
    if (joined.compare(0, r.Prefix.size(), r.Prefix) == 0) return &r;
  }
  return nullptr;
}

// One line of the call log: the arguments as a JSON array of strings, a
// tab, the working folder.
inline std::string JsonStringLiteral(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

inline std::string FormatCallLogLine(const std::vector<std::string>& args, std::string_view cwd) {
  std::string line = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ',';
    line += JsonStringLiteral(args[i]);
  }
  return line + "]\t" + EscapeScenarioField(cwd) + "\n";
}

}  // namespace brenwick::testing
