// Stands in for a first program that is quitting as a second launch hands its
// files over: it owns the program's name on the session bus, prints "ready",
// and ends without answering the first CommandLine call it receives, so the
// caller gets the bus's NoReply error.
//
// usage: vanishing_primary <application id>
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char kInterface[] =
    "<node><interface name='org.gtk.Application'>"
    "<method name='CommandLine'><arg type='o' direction='in'/><arg type='aay' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='out'/></method>"
    "<method name='Activate'><arg type='a{sv}' direction='in'/></method>"
    "<method name='Open'><arg type='as' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/></method>"
    "</interface><interface name='org.gtk.Actions'>"
    "<method name='DescribeAll'><arg type='a{s(bgav)}' direction='out'/></method>"
    "</interface></node>";

static void on_call(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                    const char* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)parameters, (void)data;
  if (strcmp(interface, "org.gtk.Actions") == 0 && strcmp(method, "DescribeAll") == 0) {
    // A second launch lists the first program's actions while it registers.
    g_dbus_method_invocation_return_value(invocation, g_variant_new_parsed("(@a{s(bgav)} {},)"));
    return;
  }
  _exit(0);  // no reply: the bus tells the caller the recipient went away
}

static const GDBusInterfaceVTable kVTable = {on_call, NULL, NULL, {0}};

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  GError* error = NULL;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (bus == NULL) return fprintf(stderr, "%s\n", error->message), 1;

  char* path = g_strdup_printf("/%s", argv[1]);
  for (char* c = path; *c; ++c)
    if (*c == '.')
      *c = '/';
    else if (*c == '-')
      *c = '_';
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
  if (node == NULL) return fprintf(stderr, "%s\n", error->message), 1;
  for (int i = 0; node->interfaces[i] != NULL; ++i)
    if (!g_dbus_connection_register_object(bus, path, node->interfaces[i], &kVTable, NULL, NULL, &error))
      return fprintf(stderr, "%s\n", error->message), 1;

  GVariant* owned =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", argv[1], 4u /* do not queue */),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
  guint32 result = 0;
  if (owned == NULL) return fprintf(stderr, "%s\n", error->message), 1;
  g_variant_get(owned, "(u)", &result);
  if (result != 1) return fprintf(stderr, "the name %s is taken\n", argv[1]), 1;

  printf("ready\n");
  fflush(stdout);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
