// The input method as IBus knows it.
#include "platform/gtk/ibus_component.h"

#include <ibus.h>

#include "platform/files.h"

namespace vorn::app::platform {

namespace {

// Replaces each of the five XML special characters with its entity, byte by byte; all other bytes,
// UTF-8 sequences included, are copied unchanged, so "a<b & c" becomes "a&lt;b &amp; c".
std::string xmlEscaped(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Appends one line of the form indent<name>value</name> with the value escaped; the tag name is
// written as given, so callers pass only literal names.
void element(std::string& out, const char* indent, const char* name, const std::string& value) {
  out += indent;
  out += '<';
  out += name;
  out += '>';
  out += xmlEscaped(value);
  out += "</";
  out += name;
  out += ">\n";
}

}  // namespace

// The launch and settings command lines share the same quoted executable and differ only in the
// trailing switch: "/opt/my app/vorn" gives "'/opt/my app/vorn' --ibus" and "'/opt/my app/vorn'
// --preferences".
IBusEngineInfo vornEngineInfo(const std::string& componentName, const std::filesystem::path& executable,
                              const std::string& icon) {
  IBusEngineInfo info;
  info.componentName = componentName;
  info.engineName = "vorn";
  info.longName = "Vorn输入法";
  info.description = "Vorn 拼音输入法: Chinese pinyin input";
  info.language = "zh_CN";
  info.iconName = icon;
  info.symbol = "中";
  info.exec = shellQuoted(executable.string()) + " " + kIBusLaunchSwitch;
  info.setup = shellQuoted(executable.string()) + " " + kIBusSetupSwitch;
  return info;
}

std::string shellQuoted(const std::string& argument) {
  // An empty argument is never plain, so it becomes '' and still counts as one word instead of
  // vanishing from the command line.
  const bool plain = !argument.empty() && argument.find_first_not_of(
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "/._-+=,:@%") == std::string::npos;
  if (plain) return argument;
  std::string out = "'";
  for (char c : argument) {
    // A single quote cannot appear inside single quotes, so it closes the quoting, adds an escaped
    // quote and reopens: it's becomes 'it'\''s'.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The component-level fields come first, then the one engine; description, license and author are
// written at both levels from the same values.
std::string componentXml(const IBusEngineInfo& info) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<component>\n";
  element(out, "  ", "name", info.componentName);
  element(out, "  ", "description", info.description);
  element(out, "  ", "exec", info.exec);
  element(out, "  ", "version", info.version);
  element(out, "  ", "author", info.author);
  element(out, "  ", "license", info.license);
  element(out, "  ", "homepage", info.homepage);
  element(out, "  ", "textdomain", info.textdomain);
  out += "  <engines>\n    <engine>\n";
  element(out, "      ", "name", info.engineName);
  element(out, "      ", "language", info.language);
  element(out, "      ", "license", info.license);
  element(out, "      ", "author", info.author);
  element(out, "      ", "icon", info.iconName);
  element(out, "      ", "layout", info.layout);
  element(out, "      ", "longname", info.longName);
  element(out, "      ", "description", info.description);
  element(out, "      ", "symbol", info.symbol);
  element(out, "      ", "setup", info.setup);
  // Keep this rank in step with the 50u given to the engine description in newIBusComponent, so
  // the file and the run-time registration agree.
  element(out, "      ", "rank", "50");
  out += "    </engine>\n  </engines>\n</component>\n";
  return out;
}

std::filesystem::path userComponentDirectory(const std::filesystem::path& userDataDirectory) {
  return userDataDirectory / "ibus" / "component";
}

// The file is named after the engine name, not the component name, so "vorn" gives
// directory/vorn.xml.
std::filesystem::path componentFilePath(const std::filesystem::path& directory, const IBusEngineInfo& info) {
  return directory / (info.engineName + ".xml");
}

// The directory is created before the write; the first error is returned, and nothing after it is
// attempted.
std::error_code installComponentFile(Files& files, const std::filesystem::path& directory, const IBusEngineInfo& info,
                                     std::filesystem::path* written) {
  if (std::error_code ec = files.createDirectories(directory)) return ec;
  const std::filesystem::path path = componentFilePath(directory, info);
  if (std::error_code ec = files.writeFileAtomically(path, componentXml(info))) return ec;
  // `written` is set only on success and left untouched when either step fails.
  if (written) *written = path;
  return {};
}

IBusComponent* newIBusComponent(const IBusEngineInfo& info) {
  // Each varargs list is property-name/value pairs ending in nullptr; the fields match
  // componentXml so both ways of registering describe the same engine.
  IBusComponent* component = ibus_component_new_varargs(
      "name", info.componentName.c_str(), "description", info.description.c_str(), "version", info.version.c_str(),
      "license", info.license.c_str(), "author", info.author.c_str(), "homepage", info.homepage.c_str(), "command-line",
      info.exec.c_str(), "textdomain", info.textdomain.c_str(), nullptr);
  IBusEngineDesc* engine = ibus_engine_desc_new_varargs(
      "name", info.engineName.c_str(), "longname", info.longName.c_str(), "description", info.description.c_str(),
      "language", info.language.c_str(), "license", info.license.c_str(), "author", info.author.c_str(), "icon",
      info.iconName.c_str(), "layout", info.layout.c_str(), "symbol", info.symbol.c_str(), "setup", info.setup.c_str(), "rank", 50u, nullptr);
  ibus_component_add_engine(component, engine);
  return component;
}

}  // namespace vorn::app::platform
