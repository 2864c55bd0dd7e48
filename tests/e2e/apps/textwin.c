/* A small GTK 3 window with one multi-line editable text view, driven by the end-to-end tests.
 *
 *   e2e_textwin [--title T] [--text T] [--select START:END] [--wm-class C] [--dump FILE]
 *               [--uri-list PATH]... [--copied-files FILE]
 *
 *   --title T          window title
 *   --text T           initial content of the text view
 *   --select S:E       select the characters S..E (character offsets, not bytes) on start
 *   --wm-class C       program name and window class, so a test can pose as another program
 *   --dump FILE        whenever the content changes (and once on start), write the whole text to
 *                      FILE atomically, so a test can wait for a content with a deadline
 *   --uri-list PATH    (repeatable) the copy shortcut offers these paths as text/uri-list and
 *                      x-special/gnome-copied-files instead of text: a file-manager stand-in
 *   --copied-files FILE  the copy shortcut offers FILE's bytes as they are, as
 *                      x-special/gnome-copied-files only: a file manager that writes the list
 *                      its own way
 *   --clipboard-peer DIR  on SIGUSR2 the window acts on the clipboard as the request in
 *                      DIR/request asks, as any GTK program would, and answers in DIR/reply
 *                      (written atomically; DIR/reply.none when there is nothing to answer):
 *                        targets      the types offered, one a line
 *                        read TYPE    the bytes of TYPE
 *                        copy         takes the clipboard with the text in DIR/copy
 *                        snapshot FILE  saves what the window shows as a PNG (a screenshot
 *                                     where the compositor offers ordinary clients none)
 *                      On a compositor that tells only the focused client about the clipboard
 *                      (mutter), the window under test is the one reader that needs no focus
 *                      of its own.
 *
 * Prints "ready" on stdout once the window is mapped and has the keyboard focus. NO_AT_BRIDGE=1
 * (read by GTK itself) starts it without the accessibility bridge. SIGUSR1 puts the initial
 * text and selection back, so a test can run many rounds against one window. */
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  gchar* title;
  gchar* text;
  gchar* select;
  gchar* wm_class;
  gchar* dump;
  gchar** uri_list;
  gchar* copied_files;
  gchar* clipboard_peer;
} Options;

typedef struct {
  Options options;
  GtkWidget* window;
  GtkWidget* view;
  gboolean mapped;
  gboolean ready_printed;
  gchar* copied_files; /* the bytes of --copied-files */
  gsize copied_files_length;
} App;

enum { TARGET_URI_LIST, TARGET_GNOME_COPIED_FILES };

/* Options are taken as raw bytes (FILENAME), not converted from the locale's charset: tests run
 * in whatever locale, and the text is UTF-8 whatever the locale says. */
static gboolean parse_options(int* argc, char*** argv, Options* options) {
  GOptionEntry entries[] = {
      {"title", 0, 0, G_OPTION_ARG_FILENAME, &options->title, "Window title", "T"},
      {"text", 0, 0, G_OPTION_ARG_FILENAME, &options->text, "Initial content", "T"},
      {"select", 0, 0, G_OPTION_ARG_FILENAME, &options->select, "Character range to select",
       "START:END"},
      {"wm-class", 0, 0, G_OPTION_ARG_FILENAME, &options->wm_class, "Program name and class", "C"},
      {"dump", 0, 0, G_OPTION_ARG_FILENAME, &options->dump, "File that mirrors the content",
       "FILE"},
      {"uri-list", 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &options->uri_list,
       "Path the copy shortcut offers as a file (repeatable)", "PATH"},
      {"copied-files", 0, 0, G_OPTION_ARG_FILENAME, &options->copied_files,
       "File whose bytes the copy shortcut offers as x-special/gnome-copied-files", "FILE"},
      {"clipboard-peer", 0, 0, G_OPTION_ARG_FILENAME, &options->clipboard_peer,
       "Directory of clipboard requests answered on SIGUSR2", "DIR"},
      {NULL, 0, 0, G_OPTION_ARG_NONE, NULL, NULL, NULL}};
  GOptionContext* context = g_option_context_new("- end-to-end test text window");
  g_option_context_add_main_entries(context, entries, NULL);
  GError* error = NULL;
  gboolean ok = g_option_context_parse(context, argc, argv, &error);
  if (!ok) {
    fprintf(stderr, "e2e_textwin: %s\n", error->message);
    g_error_free(error);
  }
  g_option_context_free(context);
  if (ok && options->text != NULL && !g_utf8_validate(options->text, -1, NULL)) {
    fprintf(stderr, "e2e_textwin: --text is not UTF-8\n");
    ok = FALSE;
  }
  return ok;
}

static void dump_content(App* app) {
  if (app->options.dump == NULL) return;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(app->view));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  GError* error = NULL;
  /* g_file_set_contents writes a temporary file and renames it: readers never see half. */
  if (!g_file_set_contents(app->options.dump, text, -1, &error)) {
    fprintf(stderr, "e2e_textwin: cannot write %s: %s\n", app->options.dump, error->message);
    g_error_free(error);
  }
  g_free(text);
}

static void on_buffer_changed(GtkTextBuffer* buffer, gpointer user_data) {
  (void)buffer;
  dump_content(user_data);
}

static gboolean apply_selection(App* app) {
  if (app->options.select == NULL) return TRUE;
  int start = 0, end = 0;
  char trailing = 0;
  if (sscanf(app->options.select, "%d:%d%c", &start, &end, &trailing) != 2 || start < 0 ||
      end < 0) {
    fprintf(stderr, "e2e_textwin: --select wants START:END, got %s\n", app->options.select);
    return FALSE;
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(app->view));
  GtkTextIter start_iter, end_iter;
  gtk_text_buffer_get_iter_at_offset(buffer, &start_iter, start);
  gtk_text_buffer_get_iter_at_offset(buffer, &end_iter, end);
  /* The insertion mark goes to the end, as after a drag from START to END. */
  gtk_text_buffer_select_range(buffer, &end_iter, &start_iter);
  return TRUE;
}

static gboolean on_reset_signal(gpointer user_data) {
  App* app = user_data;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(app->view));
  gtk_text_buffer_set_text(buffer, app->options.text != NULL ? app->options.text : "", -1);
  apply_selection(app);
  return G_SOURCE_CONTINUE;
}

static void print_ready_once(App* app) {
  if (app->ready_printed || !app->mapped) return;
  if (!gtk_window_is_active(GTK_WINDOW(app->window)) || !gtk_widget_has_focus(app->view)) return;
  app->ready_printed = TRUE;
  fputs("ready\n", stdout);
  fflush(stdout);
}

static void on_active_changed(GObject* object, GParamSpec* pspec, gpointer user_data) {
  (void)object;
  (void)pspec;
  print_ready_once(user_data);
}

static gboolean on_map_event(GtkWidget* widget, GdkEvent* event, gpointer user_data) {
  (void)event;
  App* app = user_data;
  app->mapped = TRUE;
  gtk_widget_grab_focus(app->view);
  /* Asks the window manager for the focus, or sets it directly when there is none. A Wayland
   * compositor focuses new windows itself (and presenting there asks for activation anew). */
  GdkWindow* window = gtk_widget_get_window(widget);
  if (GDK_IS_X11_WINDOW(window)) {
    gtk_window_present_with_time(GTK_WINDOW(widget), gdk_x11_get_server_time(window));
  }
  print_ready_once(app);
  return FALSE;
}

static void fill_file_targets(GtkClipboard* clipboard, GtkSelectionData* selection, guint target,
                              gpointer user_data) {
  (void)clipboard;
  App* app = user_data;
  GString* data = g_string_new(target == TARGET_GNOME_COPIED_FILES ? "copy" : "");
  for (gchar** path = app->options.uri_list; *path != NULL; path++) {
    gchar* absolute = g_canonicalize_filename(*path, NULL);
    gchar* uri = g_filename_to_uri(absolute, NULL, NULL);
    if (uri != NULL) {
      if (target == TARGET_GNOME_COPIED_FILES) {
        g_string_append_printf(data, "\n%s", uri);
      } else {
        g_string_append_printf(data, "%s\r\n", uri);
      }
    }
    g_free(uri);
    g_free(absolute);
  }
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         (const guchar*)data->str, (gint)data->len);
  g_string_free(data, TRUE);
}

static void on_copy_clipboard(GtkTextView* view, gpointer user_data) {
  App* app = user_data;
  static const GtkTargetEntry targets[] = {
      {"text/uri-list", 0, TARGET_URI_LIST},
      {"x-special/gnome-copied-files", 0, TARGET_GNOME_COPIED_FILES},
  };
  g_signal_stop_emission_by_name(view, "copy-clipboard");
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), fill_file_targets, NULL,
                              app);
}

static void fill_copied_files(GtkClipboard* clipboard, GtkSelectionData* selection, guint target,
                              gpointer user_data) {
  (void)clipboard;
  (void)target;
  App* app = user_data;
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         (const guchar*)app->copied_files, (gint)app->copied_files_length);
}

static void on_copy_copied_files(GtkTextView* view, gpointer user_data) {
  App* app = user_data;
  static const GtkTargetEntry targets[] = {
      {"x-special/gnome-copied-files", 0, TARGET_GNOME_COPIED_FILES},
  };
  g_signal_stop_emission_by_name(view, "copy-clipboard");
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), fill_copied_files, NULL,
                              app);
}


/* --- The clipboard peer (--clipboard-peer) --- */

static void peer_answer(App* app, const gchar* bytes, gsize length) {
  gchar* path = g_build_filename(app->options.clipboard_peer, bytes != NULL ? "reply" : "reply.none",
                                 NULL);
  GError* error = NULL;
  if (!g_file_set_contents(path, bytes != NULL ? bytes : "", bytes != NULL ? (gssize)length : 0,
                           &error)) {
    fprintf(stderr, "e2e_textwin: cannot answer in %s: %s\n", path, error->message);
    g_error_free(error);
  }
  g_free(path);
}

static void on_peer_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer data) {
  (void)clipboard;
  GString* lines = g_string_new("");
  for (gint i = 0; i < count; i++) {
    gchar* name = gdk_atom_name(atoms[i]);
    g_string_append_printf(lines, "%s\n", name);
    g_free(name);
  }
  peer_answer(data, lines->str, lines->len);
  g_string_free(lines, TRUE);
}

static void on_peer_contents(GtkClipboard* clipboard, GtkSelectionData* selection, gpointer data) {
  (void)clipboard;
  gint length = gtk_selection_data_get_length(selection);
  const guchar* bytes = gtk_selection_data_get_data(selection);
  if (length < 0 || bytes == NULL) {
    peer_answer(data, NULL, 0);
  } else {
    peer_answer(data, (const gchar*)bytes, (gsize)length);
  }
}

static gboolean on_peer_signal(gpointer user_data) {
  App* app = user_data;
  gchar* request_path = g_build_filename(app->options.clipboard_peer, "request", NULL);
  gchar* request = NULL;
  GtkClipboard* clipboard = gtk_widget_get_clipboard(app->view, GDK_SELECTION_CLIPBOARD);
  if (!g_file_get_contents(request_path, &request, NULL, NULL)) {
    peer_answer(app, NULL, 0);
  } else if (g_str_has_prefix(request, "targets")) {
    gtk_clipboard_request_targets(clipboard, on_peer_targets, app);
  } else if (g_str_has_prefix(request, "read ")) {
    gchar* type = g_strstrip(g_strdup(request + 5));
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern(type, FALSE), on_peer_contents, app);
    g_free(type);
  } else if (g_str_has_prefix(request, "snapshot ")) {
    gchar* path = g_strstrip(g_strdup(request + 9));
    GtkAllocation size;
    gtk_widget_get_allocation(app->window, &size);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width,
                                                          size.height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(app->window, cr);
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS) {
      peer_answer(app, path, strlen(path));
    } else {
      peer_answer(app, NULL, 0);
    }
    cairo_surface_destroy(surface);
    g_free(path);
  } else if (g_str_has_prefix(request, "copy")) {
    gchar* copy_path = g_build_filename(app->options.clipboard_peer, "copy", NULL);
    gchar* text = NULL;
    gsize length = 0;
    if (g_file_get_contents(copy_path, &text, &length, NULL)) {
      gtk_clipboard_set_text(clipboard, text, (gint)length);
      peer_answer(app, "copied", 6);
    } else {
      peer_answer(app, NULL, 0);
    }
    g_free(text);
    g_free(copy_path);
  } else {
    peer_answer(app, NULL, 0);
  }
  g_free(request);
  g_free(request_path);
  return G_SOURCE_CONTINUE;
}

static void build_window(App* app) {
  app->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(app->window),
                       app->options.title != NULL ? app->options.title : "e2e_textwin");
  gtk_window_set_default_size(GTK_WINDOW(app->window), 480, 320);
  app->view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(app->view), TRUE);
  gtk_container_add(GTK_CONTAINER(app->window), app->view);

  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(app->view));
  if (app->options.text != NULL) gtk_text_buffer_set_text(buffer, app->options.text, -1);
  g_signal_connect(buffer, "changed", G_CALLBACK(on_buffer_changed), app);
  if (app->copied_files != NULL) {
    g_signal_connect(app->view, "copy-clipboard", G_CALLBACK(on_copy_copied_files), app);
  } else if (app->options.uri_list != NULL && app->options.uri_list[0] != NULL) {
    g_signal_connect(app->view, "copy-clipboard", G_CALLBACK(on_copy_clipboard), app);
  }
  g_signal_connect(app->window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(app->window, "map-event", G_CALLBACK(on_map_event), app);
  g_signal_connect(app->window, "notify::is-active", G_CALLBACK(on_active_changed), app);
  g_signal_connect(app->view, "notify::has-focus", G_CALLBACK(on_active_changed), app);
}

int main(int argc, char** argv) {
  App app = {0};
  if (!parse_options(&argc, &argv, &app.options)) return 2;
  if (app.options.copied_files != NULL &&
      !g_file_get_contents(app.options.copied_files, &app.copied_files, &app.copied_files_length,
                           NULL)) {
    fprintf(stderr, "e2e_textwin: cannot read %s\n", app.options.copied_files);
    return 2;
  }
  if (app.options.wm_class != NULL) {
    g_set_prgname(app.options.wm_class);
    gdk_set_program_class(app.options.wm_class);
  }
  /* X11 unless a test asks for another backend (GDK_BACKEND=wayland for native Wayland). */
  if (g_getenv("GDK_BACKEND") == NULL) gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "e2e_textwin: cannot open the display\n");
    return 1;
  }
  build_window(&app);
  if (!apply_selection(&app)) return 2;
  gtk_widget_grab_focus(app.view);
  dump_content(&app);
  g_unix_signal_add(SIGUSR1, on_reset_signal, &app);
  if (app.options.clipboard_peer != NULL) g_unix_signal_add(SIGUSR2, on_peer_signal, &app);
  gtk_widget_show_all(app.window);
  gtk_main();
  return 0;
}
