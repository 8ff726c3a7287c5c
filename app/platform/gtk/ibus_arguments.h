// The arguments of the method calls an IBus engine object receives, checked
// before libibus reads them. Any process that can reach the IBus bus may
// call an engine, and libibus aborts the process on some malformed
// serialised objects (a text whose attribute list holds something other
// than attributes, for one): such calls are refused instead.
#pragma once

#include <string_view>

typedef struct _GVariant GVariant;

namespace vorn::app::platform {

// A serialised IBusText as libibus writes it: ("IBusText", {}, text,
// <("IBusAttrList", {}, [<("IBusAttribute", {}, type, value, start, end)>...])>).
bool isSerializedIBusText(GVariant* value);

// Whether libibus may read the parameters of the engine method `method`:
// SetSurroundingText carries a well-formed text; the panel-extension
// calls, which this engine does not take part in, are refused; the other
// methods carry only numbers and strings, whose types D-Bus has already
// checked against the interface.
bool engineCallArgumentsAcceptable(std::string_view method, GVariant* parameters);

// Whether a call on an engine object comes from the IBus daemon itself.
// The daemon is the bus: it stamps every message it forwards with the
// unique name (":1.N") of the client that sent it, so no client can pass
// for the daemon, whose own calls carry the bus's name
// ("org.freedesktop.DBus"), the IBus name or its owner as the bus gives it
// (`daemonName`), or no sender at all on a direct connection.
bool engineCallFromDaemon(const char* sender, std::string_view daemonName);

}  // namespace vorn::app::platform
