// vorn-desktop-probe: the other side of the desktop tests.
//   entry RESULT-FILE   a window titled "vorn-entry" with one text entry using
//                       the session's input-method module; the entry's text
//                       goes to RESULT-FILE on every change; prints READY
//   capture PNG         saves the whole X screen as PNG
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void writeResult(GtkEditable* entry, gpointer file) {
  const char* path = static_cast<const char*>(file);
  const std::string tmp = std::string(path) + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fputs(gtk_entry_get_text(GTK_ENTRY(entry)), f);
    std::fclose(f);
    std::rename(tmp.c_str(), path);
  }
}

int entry(const char* resultFile) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "vorn-entry");
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 40);
  gtk_window_move(GTK_WINDOW(window), 200, 200);
  GtkWidget* e = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), e);
  g_signal_connect(e, "changed", G_CALLBACK(writeResult), const_cast<char*>(resultFile));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  writeResult(GTK_EDITABLE(e), const_cast<char*>(resultFile));
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  std::printf("READY\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}

int capture(const char* png) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!shot) return 1;
  const bool ok = gdk_pixbuf_save(shot, png, "png", nullptr, nullptr) != FALSE;
  g_object_unref(shot);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "vorn-desktop-probe: no display\n");
    return 2;
  }
  if (argc == 3 && std::strcmp(argv[1], "entry") == 0) return entry(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "capture") == 0) return capture(argv[2]);
  std::fprintf(stderr, "usage: vorn-desktop-probe entry RESULT-FILE | capture PNG\n");
  return 2;
}
