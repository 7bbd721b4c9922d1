// Borderless full screen for a GTK window: the frame taken away and the window
// stretched over its whole monitor, then the saved frame and rectangle put back.
#include <gtk/gtk.h>

#include "../fullscreen.h"

namespace drevmoor {

void fullscreen::set(void* handle, bool full) {
  if (full == on) return;
  GtkWindow* window = GTK_WINDOW(handle);
  if (full) {
    style = gtk_window_get_decorated(window);
    int x, y, width, height;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &width, &height);
    r = {x, y, x + width, y + height};

    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(display, surface)
                                  : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, width, height};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_move(window, area.x, area.y);
    gtk_window_resize(window, area.width, area.height);
    // Under a window manager this also lifts the window above panels.
    gtk_window_fullscreen(window);
  } else {
    gtk_window_unfullscreen(window);
    gtk_window_set_decorated(window, style != 0);
    gtk_window_move(window, r.L, r.T);
    gtk_window_resize(window, r.R - r.L, r.B - r.T);
  }
  on = full;
}

}  // namespace drevmoor
