// Tests of the arguments of the method calls an IBus engine object receives.
#include "platform/gtk/ibus_arguments.h"

#include <gtest/gtest.h>
#include <ibus.h>

#include <string>

namespace vorn::app::platform {
namespace {

// A variant from its text form (owned, floating reference sunk).
GVariant* parsed(const std::string& text) {
  GError* error = nullptr;
  GVariant* v = g_variant_parse(nullptr, text.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "") << " in " << text;
  if (error) g_error_free(error);
  return v ? g_variant_ref_sink(v) : nullptr;
}

TEST(IBusArguments, TextsAsLibibusWritesThemAreAccepted) {
  IBusText* text = ibus_text_new_from_string("你好 world");
  ibus_text_append_attribute(text, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0, 2);
  ibus_text_append_attribute(text, IBUS_ATTR_TYPE_FOREGROUND, 0xff0000, 3, 8);
  GVariant* serialized = g_variant_ref_sink(ibus_serializable_serialize(IBUS_SERIALIZABLE(text)));
  EXPECT_TRUE(isSerializedIBusText(serialized));
  GVariant* call = g_variant_ref_sink(g_variant_new("(vuu)", serialized, 1u, 1u));
  EXPECT_TRUE(engineCallArgumentsAcceptable("SetSurroundingText", call));
  g_variant_unref(call);
  g_variant_unref(serialized);
  g_object_unref(g_object_ref_sink(text));

  GVariant* plain = g_variant_ref_sink(ibus_serializable_serialize(IBUS_SERIALIZABLE(ibus_text_new_from_string(""))));
  EXPECT_TRUE(isSerializedIBusText(plain));
  g_variant_unref(plain);
}

TEST(IBusArguments, MalformedTextsAreRefused) {
  const std::string attribute = "<('IBusAttribute', @a{sv} {}, uint32 1, uint32 1, uint32 0, uint32 1)>";
  const std::string textInList =
      "('IBusText', @a{sv} {}, 'ab', <('IBusAttrList', @a{sv} {}, [<('IBusText', @a{sv} {}, 'x', <('IBusAttrList', "
      "@a{sv} {}, @av [])>)>])>)";
  const std::string cases[] = {
      // the attribute list holds a text instead of an attribute
      textInList,
      // the attribute list holds a bare number
      "('IBusText', @a{sv} {}, 'ab', <('IBusAttrList', @a{sv} {}, [<uint32 7>])>)",
      // the attribute list is a string
      "('IBusText', @a{sv} {}, 'ab', <'IBusAttrList'>)",
      // a list of another type name
      "('IBusText', @a{sv} {}, 'ab', <('IBusText', @a{sv} {}, @av [])>)",
      // a text under another name
      "('GObject', @a{sv} {}, 'ab', <('IBusAttrList', @a{sv} {}, @av [])>)",
      // attachments
      "('IBusText', {'x': <1>}, 'ab', <('IBusAttrList', @a{sv} {}, @av [])>)",
      // not an object at all
      "'ab'",
      "('IBusText', @a{sv} {}, 'ab')",
  };
  for (const std::string& c : cases) {
    GVariant* v = parsed(c);
    ASSERT_NE(v, nullptr) << c;
    EXPECT_FALSE(isSerializedIBusText(v)) << c;
    GVariant* call = g_variant_ref_sink(g_variant_new("(vuu)", v, 0u, 0u));
    EXPECT_FALSE(engineCallArgumentsAcceptable("SetSurroundingText", call)) << c;
    g_variant_unref(call);
    g_variant_unref(v);
  }
  GVariant* good = parsed("('IBusText', @a{sv} {}, 'ab', <('IBusAttrList', @a{sv} {}, [" + attribute + "])>)");
  EXPECT_TRUE(isSerializedIBusText(good));
  g_variant_unref(good);
}

TEST(IBusArguments, OtherCallsPassAndPanelExtensionsAreRefused) {
  GVariant* keys = g_variant_ref_sink(g_variant_new("(uuu)", 97u, 30u, 0u));
  EXPECT_TRUE(engineCallArgumentsAcceptable("ProcessKeyEvent", keys));
  EXPECT_TRUE(engineCallArgumentsAcceptable("FocusIn", nullptr));
  EXPECT_FALSE(engineCallArgumentsAcceptable("SetSurroundingText", keys));
  EXPECT_FALSE(engineCallArgumentsAcceptable("SetSurroundingText", nullptr));
  EXPECT_FALSE(engineCallArgumentsAcceptable("PanelExtensionReceived", keys));
  g_variant_unref(keys);
}

TEST(IBusArguments, OnlyTheDaemonMayCallTheEngine) {
  const struct {
    const char* sender;
    const char* daemon;
    bool accepted;
  } cases[] = {
      {nullptr, ":1.0", true},                  // a direct connection: only the daemon is at the other end
      {"", ":1.0", true},
      {"org.freedesktop.DBus", ":1.0", true},   // the daemon's own calls: the bus's name
      {"org.freedesktop.IBus", ":1.0", true},   // the daemon's own name, which no client can send under
      {":1.0", ":1.0", true},                   // the daemon's unique name
      {":1.7", ":1.0", false},                  // any other client of the bus
      {":1.7", "", false},                      // the daemon's name unknown: still no client
      {"org.freedesktop.IBus.Panel", ":1.0", false},
      {":1.00", ":1.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender ? c.sender : "(null)");
    EXPECT_EQ(engineCallFromDaemon(c.sender, c.daemon), c.accepted);
  }
}

}  // namespace
}  // namespace vorn::app::platform
