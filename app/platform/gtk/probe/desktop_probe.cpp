// vorn-desktop-probe: the other side of the desktop tests.
//   entry RESULT-FILE [EVENT-LOG]
//                       a window titled "vorn-entry" with one text entry using
//                       the session's input-method module; the entry's text
//                       goes to RESULT-FILE on every change; prints READY.
//                       With EVENT-LOG, each change appends "C TIME TEXT" to
//                       it and each Return "E TIME TEXT" (TIME: microseconds
//                       of the real-time clock), and Return clears the entry;
//                       each key press reaching the window from the X server
//                       appends "K TIME KEYNAME", each change of the input
//                       method's preedit "P TIME PREEDIT"
//   fields TITLE X Y RESULT-A RESULT-B
//                       a window titled TITLE at (X, Y) with two text entries,
//                       A above B, each keeping its text in its RESULT file and
//                       its input method's preedit in RESULT.preedit; prints
//                       READY. SIGUSR1 closes the window as its close button
//                       would (the probe then ends)
//   capture PNG         saves the whole X screen as PNG
//   pattern X Y W H     an undecorated window at (X, Y) whose pixel at
//                       (x, y) of the window is red x mod 256, green y mod
//                       256, blue 0x80; prints READY once drawn
//   pixels PNG X Y ...  prints the PNG's size, then the pixel at each X Y
//                       as RRGGBB, one a line
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Replaces the file's content at once (readers never see half of it).
void writeFile(const std::string& path, const char* text) {
  const std::string tmp = path + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fputs(text, f);
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
  }
}

void writeResult(GtkEditable* entry, gpointer file) {
  writeFile(static_cast<const char*>(file), gtk_entry_get_text(GTK_ENTRY(entry)));
}

std::FILE* eventLog = nullptr;

void logEvent(char kind, GtkEntry* entry) {
  if (!eventLog) return;
  std::fprintf(eventLog, "%c %lld %s\n", kind, static_cast<long long>(g_get_real_time()), gtk_entry_get_text(entry));
  std::fflush(eventLog);
}

// Shows the window, says READY and runs until it is destroyed.
int runWindow(GtkWidget* window) {
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  std::printf("READY\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}

int entry(const char* resultFile, const char* eventLogFile) {
  if (eventLogFile && !(eventLog = std::fopen(eventLogFile, "a"))) {
    std::perror(eventLogFile);
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "vorn-entry");
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 40);
  gtk_window_move(GTK_WINDOW(window), 200, 200);
  GtkWidget* e = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), e);
  g_signal_connect(e, "changed", G_CALLBACK(writeResult), const_cast<char*>(resultFile));
  if (eventLog) {
    // Before GTK and its input method see them: the key presses from
    // the X server (those the input method hands back carry a bit beyond
    // GDK's modifiers).
    gdk_event_handler_set(
        +[](GdkEvent* event, gpointer) {
          if (event->type == GDK_KEY_PRESS && (event->key.state & ~GDK_MODIFIER_MASK) == 0) {
            const char* name = gdk_keyval_name(event->key.keyval);
            std::fprintf(eventLog, "K %lld %s\n", static_cast<long long>(g_get_real_time()), name ? name : "?");
            std::fflush(eventLog);
          }
          gtk_main_do_event(event);
        },
        nullptr, nullptr);
    g_signal_connect(e, "changed", G_CALLBACK(+[](GtkEditable* editable, gpointer) { logEvent('C', GTK_ENTRY(editable)); }),
                     nullptr);
    g_signal_connect(e, "preedit-changed", G_CALLBACK(+[](GtkEntry*, const char* preedit, gpointer) {
                       std::fprintf(eventLog, "P %lld %s\n", static_cast<long long>(g_get_real_time()), preedit ? preedit : "");
                       std::fflush(eventLog);
                     }),
                     nullptr);
    g_signal_connect(e, "activate", G_CALLBACK(+[](GtkEntry* entry, gpointer) {
                       logEvent('E', entry);
                       gtk_entry_set_text(entry, "");
                     }),
                     nullptr);
  }
  writeResult(GTK_EDITABLE(e), const_cast<char*>(resultFile));
  return runWindow(window);
}

// An entry that keeps its text in `resultFile` and its preedit in
// `resultFile`.preedit.
GtkWidget* watchedEntry(const char* resultFile) {
  GtkWidget* e = gtk_entry_new();
  gtk_widget_set_size_request(e, 300, 40);
  g_signal_connect(e, "changed", G_CALLBACK(writeResult), const_cast<char*>(resultFile));
  g_signal_connect(e, "preedit-changed", G_CALLBACK(+[](GtkEntry*, const char* preedit, gpointer file) {
                     writeFile(std::string(static_cast<const char*>(file)) + ".preedit", preedit ? preedit : "");
                   }),
                   const_cast<char*>(resultFile));
  writeResult(GTK_EDITABLE(e), const_cast<char*>(resultFile));
  writeFile(std::string(resultFile) + ".preedit", "");
  return e;
}

int fields(const char* title, int x, int y, const char* resultA, const char* resultB) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_move(GTK_WINDOW(window), x, y);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_box_pack_start(GTK_BOX(box), watchedEntry(resultA), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), watchedEntry(resultB), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_unix_signal_add(
      SIGUSR1,
      +[](gpointer w) -> gboolean {
        gtk_window_close(GTK_WINDOW(w));
        return G_SOURCE_REMOVE;
      },
      window);
  return runWindow(window);
}

int capture(const char* png) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!shot) return 1;
  const bool ok = gdk_pixbuf_save(shot, png, "png", nullptr, nullptr) != FALSE;
  g_object_unref(shot);
  return ok ? 0 : 1;
}

int pattern(int x, int y, int w, int h) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_title(GTK_WINDOW(window), "vorn-pattern");
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer) -> gboolean {
                     const int width = gtk_widget_get_allocated_width(widget);
                     const int height = gtk_widget_get_allocated_height(widget);
                     cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
                     unsigned char* data = cairo_image_surface_get_data(s);
                     const int stride = cairo_image_surface_get_stride(s);
                     for (int row = 0; row < height; ++row) {
                       auto* line = reinterpret_cast<guint32*>(data + row * stride);
                       for (int col = 0; col < width; ++col) {
                         line[col] = (guint32(col % 256) << 16) | (guint32(row % 256) << 8) | 0x80u;
                       }
                     }
                     cairo_surface_mark_dirty(s);
                     cairo_set_source_surface(cr, s, 0, 0);
                     cairo_paint(cr);
                     cairo_surface_destroy(s);
                     static bool told = false;
                     if (!told) {
                       told = true;
                       std::printf("READY\n");
                       std::fflush(stdout);
                     }
                     return TRUE;
                   }),
                   nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

int pixels(int argc, char** argv) {
  GError* error = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(argv[2], &error);
  if (!pb) {
    std::fprintf(stderr, "%s\n", error ? error->message : "unreadable");
    return 1;
  }
  const int w = gdk_pixbuf_get_width(pb);
  const int h = gdk_pixbuf_get_height(pb);
  std::printf("%dx%d\n", w, h);
  const int n = gdk_pixbuf_get_n_channels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* data = gdk_pixbuf_get_pixels(pb);
  for (int i = 3; i + 1 < argc; i += 2) {
    const int x = std::atoi(argv[i]);
    const int y = std::atoi(argv[i + 1]);
    if (x < 0 || y < 0 || x >= w || y >= h) {
      std::printf("outside\n");
      continue;
    }
    const guchar* p = data + y * stride + x * n;
    std::printf("%02X%02X%02X\n", p[0], p[1], p[2]);
  }
  g_object_unref(pb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "vorn-desktop-probe: no display\n");
    return 2;
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "entry") == 0) return entry(argv[2], argc == 4 ? argv[3] : nullptr);
  if (argc == 7 && std::strcmp(argv[1], "fields") == 0) {
    return fields(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5], argv[6]);
  }
  if (argc == 3 && std::strcmp(argv[1], "capture") == 0) return capture(argv[2]);
  if (argc == 6 && std::strcmp(argv[1], "pattern") == 0) {
    return pattern(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (argc >= 3 && std::strcmp(argv[1], "pixels") == 0) return pixels(argc, argv);
  std::fprintf(stderr, "usage: vorn-desktop-probe entry RESULT-FILE [EVENT-LOG] | fields TITLE X Y RESULT-A RESULT-B | capture PNG | pattern X Y W H | pixels PNG X Y...\n");
  return 2;
}
