// Message boxes and the default browser on GTK.
#include <gtk/gtk.h>

#include <cstdio>

#include "../shell.h"

namespace drevmoor {

constexpr int answerNo = 7, answerOK = 1;

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
  if (!gtk_init_check(nullptr, nullptr)) {
    // No display to show it on: the text still reaches whoever started us.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return 0;
  }
  bool yesNo = flags == boxYesNo;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, yesNo ? GTK_MESSAGE_WARNING : GTK_MESSAGE_ERROR,
                                          yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  gint response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
  if (response == GTK_RESPONSE_YES) return answerYes;
  return yesNo ? answerNo : answerOK;
}

void openURL(const std::string& url) { g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr); }

}  // namespace drevmoor
