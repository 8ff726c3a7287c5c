// The arguments of the method calls an IBus engine object receives.
#include "platform/gtk/ibus_arguments.h"

#include <glib.h>

#include <cstring>

namespace vorn::app::platform {

namespace {

// A serialised object of `typeName` with an empty attachment table and the
// fields of `tail` after it: (s a{sv} <tail>), the whole type `type`.
bool isSerialized(GVariant* value, const char* type, const char* typeName) {
  // The type check comes first, so the child reads below are valid. Child 0 must be the expected
  // type name and child 1, the attachment table, must be empty.
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE(type))) return false;
  GVariant* name = g_variant_get_child_value(value, 0);
  const bool nameOk = std::strcmp(g_variant_get_string(name, nullptr), typeName) == 0;
  g_variant_unref(name);
  GVariant* attachments = g_variant_get_child_value(value, 1);
  const bool attachmentsOk = g_variant_n_children(attachments) == 0;
  g_variant_unref(attachments);
  return nameOk && attachmentsOk;
}

// Returns the value inside the variant at `index` with its own reference, which the caller drops.
// The box's reference is released here.
GVariant* unboxedChild(GVariant* value, gsize index) {
  GVariant* boxed = g_variant_get_child_value(value, index);
  GVariant* inner = g_variant_get_variant(boxed);
  g_variant_unref(boxed);
  return inner;
}

// Every element of the av must itself be a serialised attribute. The loop stops at the first that
// is not, and an empty list passes.
bool isSerializedAttributeList(GVariant* value) {
  if (!isSerialized(value, "(sa{sv}av)", "IBusAttrList")) return false;
  GVariant* attributes = g_variant_get_child_value(value, 2);
  bool ok = true;
  const gsize n = g_variant_n_children(attributes);
  for (gsize i = 0; ok && i < n; ++i) {
    GVariant* attribute = unboxedChild(attributes, i);
    ok = isSerialized(attribute, "(sa{sv}uuuu)", "IBusAttribute");
    g_variant_unref(attribute);
  }
  g_variant_unref(attributes);
  return ok;
}

}  // namespace

// Child 3 holds the boxed attribute list, which must pass its own check. Child 2, the text string,
// needs nothing beyond the type check.
bool isSerializedIBusText(GVariant* value) {
  if (!isSerialized(value, "(sa{sv}sv)", "IBusText")) return false;
  GVariant* attributes = unboxedChild(value, 3);
  const bool ok = isSerializedAttributeList(attributes);
  g_variant_unref(attributes);
  return ok;
}

// Method names not listed here pass unchecked. A SetSurroundingText call with null or differently
// typed parameters is refused.
bool engineCallArgumentsAcceptable(std::string_view method, GVariant* parameters) {
  if (method == "SetSurroundingText") {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(vuu)"))) return false;
    GVariant* text = unboxedChild(parameters, 0);
    const bool ok = isSerializedIBusText(text);
    g_variant_unref(text);
    return ok;
  }
  if (method == "PanelExtensionReceived" || method == "PanelExtensionRegisterKeys") return false;
  return true;
}

// A null or empty sender counts as the daemon. An empty `daemonName` matches no sender.
bool engineCallFromDaemon(const char* sender, std::string_view daemonName) {
  if (sender == nullptr || *sender == '\0') return true;
  const std::string_view s(sender);
  return s == "org.freedesktop.DBus" || s == "org.freedesktop.IBus" || (!daemonName.empty() && s == daemonName);
}

}  // namespace vorn::app::platform
