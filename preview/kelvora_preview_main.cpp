// kelvora-preview: the browser behind the editor's preview pages. One runs per editor run,
// started by the editor with its end of the channel (--channel-fd=N). Each view is a
// WebKitGTK web view in a GtkPlug embedded into the editor's window given by its id (or an
// off-screen window when the id is 0); what the view does comes back as events. The
// program ends when the channel closes, which is also what happens when the editor dies.
// Alone (--load-alone=URL), it times loads of one page for the benchmark.
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "preview/PreviewProtocol.h"

namespace {

using klv::preview::TPreviewKind;
using klv::preview::TPreviewMessage;

int gFd = -1;

// Events go out whole or the helper ends: a half-written frame would break the channel,
// and an editor that no longer reads is gone.
void SendEvent(const TPreviewMessage& M) {
  const std::string Bytes = klv::preview::EncodePreviewMessage(M);
  size_t At = 0;
  while (At < Bytes.size()) {
    const ssize_t N = send(gFd, Bytes.data() + At, Bytes.size() - At, MSG_NOSIGNAL);
    if (N < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (N <= 0) std::_Exit(0);
    At += static_cast<size_t>(N);
  }
}

void SendSimple(TPreviewKind Kind, int32_t View, std::string Text = {}) {
  TPreviewMessage M;
  M.Kind = Kind;
  M.View = View;
  M.Text = std::move(Text);
  SendEvent(M);
}

struct TView {
  int32_t Id = 0;
  GtkWidget* Top = nullptr;  // the plug, or an off-screen window
  WebKitWebView* Web = nullptr;
  int LastProgress = -1;
  std::string LastStatus;
  bool Closing = false;
  bool Committed = false;      // the current load has its address
  Window Host = 0;             // the editor's window the plug is in (0: off screen)
  std::string BrowserCharset;  // the view's own default encoding, before any navigation set one
};

std::map<int32_t, TView*> gViews;

TView* ViewOf(int32_t Id) {
  const auto It = gViews.find(Id);
  return It == gViews.end() ? nullptr : It->second;
}

const char* UriOf(TView* V) {
  const char* Uri = webkit_web_view_get_uri(V->Web);
  return Uri ? Uri : "";
}

// --- What a view reports -------------------------------------------------------------

void OnEmbedded(GtkPlug*, gpointer Data) { SendSimple(TPreviewKind::evPlugReady, static_cast<TView*>(Data)->Id); }

// The address is known for sure once the load is committed: at its start a followed link
// still shows the page it left. A load that fails before committing is reported with the
// address that failed, so the page's history and address box follow it too.
void OnLoadChanged(WebKitWebView*, WebKitLoadEvent Event, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  if (Event == WEBKIT_LOAD_STARTED) {
    V->LastProgress = -1;
    V->Committed = false;
  } else if (Event == WEBKIT_LOAD_COMMITTED) {
    V->Committed = true;
    SendSimple(TPreviewKind::evNavigating, V->Id, UriOf(V));
  } else if (Event == WEBKIT_LOAD_FINISHED) {
    TPreviewMessage M;
    M.Kind = TPreviewKind::evProgress, M.View = V->Id, M.Position = 100, M.Maximum = 100;
    SendEvent(M);
    SendSimple(TPreviewKind::evLoadFinished, V->Id, UriOf(V));
  }
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* FailingUri, GError*, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  if (!V->Committed && FailingUri) SendSimple(TPreviewKind::evNavigating, V->Id, FailingUri);
  return FALSE;  // the engine shows its error page
}

// A move inside the page (an anchor, history.pushState) changes the address without a
// load: it is a navigation that finishes at once.
void OnUriChanged(WebKitWebView* Web, GParamSpec*, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  if (webkit_web_view_is_loading(Web)) return;
  SendSimple(TPreviewKind::evNavigating, V->Id, UriOf(V));
  SendSimple(TPreviewKind::evLoadFinished, V->Id, UriOf(V));
}

void OnProgress(WebKitWebView* Web, GParamSpec*, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  const int Position = static_cast<int>(webkit_web_view_get_estimated_load_progress(Web) * 100 + 0.5);
  if (Position == V->LastProgress) return;
  V->LastProgress = Position;
  TPreviewMessage M;
  M.Kind = TPreviewKind::evProgress, M.View = V->Id, M.Position = Position, M.Maximum = 100;
  SendEvent(M);
}

void OnMouseTarget(WebKitWebView*, WebKitHitTestResult* Hit, guint, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  const char* Link = webkit_hit_test_result_context_is_link(Hit) ? webkit_hit_test_result_get_link_uri(Hit) : nullptr;
  std::string Text = Link ? Link : "";
  if (Text == V->LastStatus) return;
  V->LastStatus = Text;
  SendSimple(TPreviewKind::evStatusText, V->Id, std::move(Text));
}

// The Latin key of E whatever the keyboard layout (Ctrl+S on a Russian layout is still
// Ctrl+S), in lower case; its own key when the first layout has none.
guint LatinKey(const GdkEventKey* E) {
  guint K = E->keyval;
  GdkKeymap* Map = gdk_keymap_get_for_display(gdk_display_get_default());
  guint First = 0;
  if (gdk_keymap_translate_keyboard_state(Map, E->hardware_keycode, static_cast<GdkModifierType>(0), 0, &First, nullptr,
                                          nullptr, nullptr))
    K = First;
  return gdk_keyval_to_lower(K);
}

// Ctrl with a character key is the editor's command (save, print, open, find ...), except
// the keys by which the page's text and fields are copied, cut, pasted, selected whole and
// undone: those stay the page's own.
bool IsEditorCtrlKey(const GdkEventKey* E) {
  if ((E->state & GDK_CONTROL_MASK) == 0) return false;
  const guint K = LatinKey(E);
  if (K < 0x20 || K > 0x7E) return false;  // Ctrl with arrows, Home, Insert ...: the page's
  switch (K) {
    case GDK_KEY_a:
    case GDK_KEY_c:
    case GDK_KEY_v:
    case GDK_KEY_x:
    case GDK_KEY_y:
    case GDK_KEY_z: return false;
    default: return true;
  }
}

// The keys the editor's window owns: its commands' function keys, its Ctrl shortcuts, Alt
// with anything (Alt+Left is "back", Alt alone the menu), Esc, Ctrl+Tab, and the modifiers
// themselves so that the editor knows them held. The page has the X keyboard focus, yet
// F9 must still take the user back to the editor page and Ctrl+S save the document.
bool IsEditorKey(const GdkEventKey* E) {
  const guint K = E->keyval;
  if (K >= GDK_KEY_F1 && K <= GDK_KEY_F35) return true;
  if (IsEditorCtrlKey(E)) return true;
  switch (K) {
    case GDK_KEY_Escape:
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R: return true;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return (E->state & GDK_CONTROL_MASK) != 0;
    default: return (E->state & GDK_MOD1_MASK) != 0;
  }
}

// Such a key goes to the editor's host window as the X key event it was; the page never
// sees it.
gboolean OnKey(GtkWidget*, GdkEventKey* E, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  if (V->Host == 0 || !IsEditorKey(E)) return FALSE;
  GdkDisplay* Gdk = gdk_display_get_default();
  ::Display* D = gdk_x11_display_get_xdisplay(Gdk);
  XEvent X{};
  X.xkey.type = E->type == GDK_KEY_PRESS ? KeyPress : KeyRelease;
  X.xkey.display = D;
  X.xkey.window = V->Host;
  X.xkey.root = DefaultRootWindow(D);
  X.xkey.time = E->time;
  X.xkey.state = (E->state & 0xFF) | (static_cast<unsigned>(E->group & 3) << 13);
  X.xkey.keycode = E->hardware_keycode;
  X.xkey.same_screen = True;
  gdk_x11_display_error_trap_push(Gdk);
  XSendEvent(D, V->Host, False, NoEventMask, &X);
  XFlush(D);
  gdk_x11_display_error_trap_pop_ignored(Gdk);
  return TRUE;
}

// Links that ask for a new window open in the same view: the preview page has one view.
gboolean OnDecidePolicy(WebKitWebView* Web, WebKitPolicyDecision* Decision, WebKitPolicyDecisionType Type, gpointer) {
  if (Type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  auto* Navigation = WEBKIT_NAVIGATION_POLICY_DECISION(Decision);
  WebKitNavigationAction* Action = webkit_navigation_policy_decision_get_navigation_action(Navigation);
  WebKitURIRequest* Request = webkit_navigation_action_get_request(Action);
  const char* Uri = Request ? webkit_uri_request_get_uri(Request) : nullptr;
  webkit_policy_decision_ignore(Decision);
  if (Uri) webkit_web_view_load_uri(Web, Uri);
  return TRUE;
}

void DestroyView(TView* V);

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  SendSimple(TPreviewKind::evViewLost, V->Id);
  DestroyView(V);
}

// The editor's window went away under the plug (or GTK closed it): the view is gone.
void OnWindowDestroyed(GtkWidget*, gpointer Data) {
  TView* V = static_cast<TView*>(Data);
  V->Top = nullptr;
  if (V->Closing) return;
  g_signal_handlers_disconnect_by_data(V->Web, V);
  SendSimple(TPreviewKind::evViewLost, V->Id);
  gViews.erase(V->Id);
  delete V;
}

// --- Commands --------------------------------------------------------------------------

WebKitSettings* SharedSettings() {
  static WebKitSettings* Settings = [] {
    WebKitSettings* S = webkit_settings_new();
    // No GPU on a virtual display: draw in software, without compositing.
    webkit_settings_set_hardware_acceleration_policy(S, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return S;
  }();
  return Settings;
}

void CreateView(const TPreviewMessage& C) {
  if (ViewOf(C.View)) return;
  if (C.Host != 0) {
    // No such window to embed into (gone already, or never was): the view cannot be shown.
    GdkDisplay* Display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(Display);
    XWindowAttributes Attributes;
    const int Found =
        XGetWindowAttributes(gdk_x11_display_get_xdisplay(Display), static_cast<Window>(C.Host), &Attributes);
    if (gdk_x11_display_error_trap_pop(Display) != 0 || !Found) {
      SendSimple(TPreviewKind::evViewLost, C.View);
      return;
    }
  }
  auto* V = new TView;
  V->Id = C.View;
  V->Web = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(SharedSettings()));
  bool Ready = false;
  if (C.Host != 0) {
    V->Top = gtk_plug_new(static_cast<Window>(C.Host));
    g_signal_connect(V->Top, "embedded", G_CALLBACK(OnEmbedded), V);
    V->Host = static_cast<Window>(C.Host);
    g_signal_connect(V->Top, "key-press-event", G_CALLBACK(OnKey), V);
    g_signal_connect(V->Top, "key-release-event", G_CALLBACK(OnKey), V);
    Ready = gtk_plug_get_embedded(GTK_PLUG(V->Top));
  } else {
    V->Top = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(V->Top), 800, 600);
    Ready = true;
  }
  gtk_container_add(GTK_CONTAINER(V->Top), GTK_WIDGET(V->Web));
  g_signal_connect(V->Top, "destroy", G_CALLBACK(OnWindowDestroyed), V);
  g_signal_connect(V->Web, "load-changed", G_CALLBACK(OnLoadChanged), V);
  g_signal_connect(V->Web, "load-failed", G_CALLBACK(OnLoadFailed), V);
  g_signal_connect(V->Web, "notify::uri", G_CALLBACK(OnUriChanged), V);
  g_signal_connect(V->Web, "notify::estimated-load-progress", G_CALLBACK(OnProgress), V);
  g_signal_connect(V->Web, "mouse-target-changed", G_CALLBACK(OnMouseTarget), V);
  g_signal_connect(V->Web, "decide-policy", G_CALLBACK(OnDecidePolicy), V);
  g_signal_connect(V->Web, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), V);
  gtk_widget_show_all(V->Top);
  // The page is the plug's focus widget from the start: when the editor gives the plug the
  // keys, they land in the page, not nowhere.
  gtk_widget_set_can_focus(GTK_WIDGET(V->Web), TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(V->Web));
  gViews[V->Id] = V;
  if (Ready) SendSimple(TPreviewKind::evPlugReady, V->Id);
}

void DestroyView(TView* V) {
  gViews.erase(V->Id);
  V->Closing = true;
  if (V->Top) {
    g_signal_handlers_disconnect_by_data(V->Web, V);
    gtk_widget_destroy(V->Top);
  }
  delete V;
}

void Navigate(TView* V, const TPreviewMessage& C) {
  // A page that names no encoding is read in the one the editor read its file in; other
  // addresses get the browser's own default back.
  WebKitSettings* Settings = webkit_web_view_get_settings(V->Web);
  if (V->BrowserCharset.empty()) {
    const gchar* Own = webkit_settings_get_default_charset(Settings);
    V->BrowserCharset = Own ? Own : "iso-8859-1";
  }
  webkit_settings_set_default_charset(Settings, C.Text2.empty() ? V->BrowserCharset.c_str() : C.Text2.c_str());
  if (C.BypassCache && C.Text == UriOf(V)) {
    webkit_web_view_reload_bypass_cache(V->Web);
    return;
  }
  WebKitURIRequest* Request = webkit_uri_request_new(C.Text.c_str());
  if (C.BypassCache) {
    // Neither take the page from the cache nor keep it there.
    if (SoupMessageHeaders* Headers = webkit_uri_request_get_http_headers(Request)) {
      soup_message_headers_replace(Headers, "Cache-Control", "no-cache, no-store");
      soup_message_headers_replace(Headers, "Pragma", "no-cache");
    }
  }
  webkit_web_view_load_request(V->Web, Request);
  g_object_unref(Request);
}

void Find(TView* V, const TPreviewMessage& C) {
  WebKitFindController* Finder = webkit_web_view_get_find_controller(V->Web);
  if (C.Text.empty()) {
    webkit_find_controller_search_finish(Finder);
    return;
  }
  const char* Current = webkit_find_controller_get_search_text(Finder);
  guint32 Options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (!C.MatchCase) Options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
  if (!C.Forward) Options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
  // The same text with the same options again: the next match from the current one.
  if (Current && C.Text == Current && webkit_find_controller_get_options(Finder) == Options) {
    if (C.Forward)
      webkit_find_controller_search_next(Finder);
    else
      webkit_find_controller_search_previous(Finder);
    return;
  }
  webkit_find_controller_search(Finder, C.Text.c_str(), Options, G_MAXUINT);
}

struct TPageBytesRequest {
  int32_t View, Request;
};

void OnPageData(GObject* Source, GAsyncResult* Result, gpointer Data) {
  auto* R = static_cast<TPageBytesRequest*>(Data);
  gsize Length = 0;
  guchar* Bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(Source), Result, &Length, nullptr);
  TPreviewMessage M;
  M.Kind = TPreviewKind::evPageBytes, M.View = R->View, M.Request = R->Request;
  if (Bytes) M.Text.assign(reinterpret_cast<const char*>(Bytes), Length);
  g_free(Bytes);
  SendEvent(M);
  delete R;
}

void PageBytes(TView* V, const TPreviewMessage& C) {
  WebKitWebResource* Resource = webkit_web_view_get_main_resource(V->Web);
  if (!Resource) {
    TPreviewMessage M;
    M.Kind = TPreviewKind::evPageBytes, M.View = C.View, M.Request = C.Request;
    SendEvent(M);
    return;
  }
  webkit_web_resource_get_data(Resource, nullptr, OnPageData, new TPageBytesRequest{C.View, C.Request});
}

// A print to a PDF file writes a temporary file beside it and renames it into place only
// when the print succeeded, so a failed print (a full disk) leaves no partial file.
struct TPrintJob {
  int32_t View, Request;
  std::string Target, Temporary;
  std::string Error;
};

void OnPrintFailed(WebKitPrintOperation*, GError* Error, gpointer Data) {
  auto* J = static_cast<TPrintJob*>(Data);
  if (J->Error.empty()) J->Error = Error && Error->message ? Error->message : "printing failed";
}

void OnPrintFinished(WebKitPrintOperation* Operation, gpointer Data) {
  auto* J = static_cast<TPrintJob*>(Data);
  if (!J->Temporary.empty()) {
    GStatBuf Stat;
    if (J->Error.empty() && (g_stat(J->Temporary.c_str(), &Stat) != 0 || Stat.st_size == 0))
      J->Error = "the PDF file was not written";
    if (J->Error.empty() && g_rename(J->Temporary.c_str(), J->Target.c_str()) != 0)
      J->Error = std::string("cannot write ") + J->Target + ": " + std::strerror(errno);
    if (!J->Error.empty()) g_unlink(J->Temporary.c_str());
  }
  TPreviewMessage M;
  M.Kind = TPreviewKind::evPrinted, M.View = J->View, M.Request = J->Request;
  M.Ok = J->Error.empty();
  M.Text = J->Error;
  SendEvent(M);
  delete J;
  g_object_unref(Operation);
}

void Print(TView* V, const TPreviewMessage& C) {
  auto* J = new TPrintJob{C.View, C.Request, {}, {}, {}};
  GtkPrintSettings* Settings = gtk_print_settings_new();
  if (!C.Text.empty()) {
    gtk_print_settings_set_printer(Settings, C.Text.c_str());
  } else if (!C.Text2.empty()) {
    J->Target = C.Text2;
    gchar* Folder = g_path_get_dirname(C.Text2.c_str());
    gchar* Name = g_path_get_basename(C.Text2.c_str());
    J->Temporary =
        std::string(Folder) + "/." + Name + ".part-" + std::to_string(getpid()) + "-" + std::to_string(C.Request);
    g_free(Folder);
    g_free(Name);
    gchar* Uri = g_filename_to_uri(J->Temporary.c_str(), nullptr, nullptr);
    // GTK's file printer, under the name it has in the user's language.
    gtk_print_settings_set_printer(Settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(Settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    if (Uri) gtk_print_settings_set(Settings, GTK_PRINT_SETTINGS_OUTPUT_URI, Uri);
    g_free(Uri);
  } else {
    J->Error = "no printer and no file to print to";
    TPreviewMessage M;
    M.Kind = TPreviewKind::evPrinted, M.View = J->View, M.Request = J->Request, M.Text = J->Error;
    SendEvent(M);
    delete J;
    g_object_unref(Settings);
    return;
  }
  WebKitPrintOperation* Operation = webkit_print_operation_new(V->Web);
  webkit_print_operation_set_print_settings(Operation, Settings);
  g_object_unref(Settings);
  g_signal_connect(Operation, "failed", G_CALLBACK(OnPrintFailed), J);
  g_signal_connect(Operation, "finished", G_CALLBACK(OnPrintFinished), J);
  webkit_print_operation_print(Operation);
}

void Handle(const TPreviewMessage& C) {
  if (C.Kind == TPreviewKind::pkCreate) {
    CreateView(C);
    return;
  }
  if (C.Kind == TPreviewKind::pkPing) {
    TPreviewMessage M;
    M.Kind = TPreviewKind::evPong, M.Request = C.Request;
    SendEvent(M);
    return;
  }
  TView* V = ViewOf(C.View);
  if (!V) {
    // A view that is gone (its browser died, or its window): answer what waits for an answer.
    TPreviewMessage M;
    M.View = C.View, M.Request = C.Request;
    if (C.Kind == TPreviewKind::pkPageBytes) M.Kind = TPreviewKind::evPageBytes, SendEvent(M);
    if (C.Kind == TPreviewKind::pkPrint) M.Kind = TPreviewKind::evPrinted, M.Text = "the view is gone", SendEvent(M);
    return;
  }
  switch (C.Kind) {
    case TPreviewKind::pkNavigate: Navigate(V, C); break;
    case TPreviewKind::pkLoadHtml: webkit_web_view_load_html(V->Web, C.Text.c_str(), C.Text2.c_str()); break;
    case TPreviewKind::pkStop: webkit_web_view_stop_loading(V->Web); break;
    case TPreviewKind::pkReload: webkit_web_view_reload(V->Web); break;
    case TPreviewKind::pkFind: Find(V, C); break;
    case TPreviewKind::pkPageBytes: PageBytes(V, C); break;
    case TPreviewKind::pkPrint: Print(V, C); break;
    case TPreviewKind::pkDestroy: DestroyView(V); break;
    default: break;
  }
}

klv::preview::TPreviewReader* gReader = nullptr;

gboolean OnChannel(gint Fd, GIOCondition, gpointer) {
  char Buffer[64 * 1024];
  const ssize_t N = recv(Fd, Buffer, sizeof Buffer, MSG_DONTWAIT);
  if (N < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (N <= 0) {
    gtk_main_quit();  // the editor closed the channel or died
    return G_SOURCE_REMOVE;
  }
  gReader->Feed(Buffer, static_cast<size_t>(N));
  TPreviewMessage M;
  klv::preview::TPreviewReader::TResult R;
  while ((R = gReader->Next(M)) == klv::preview::TPreviewReader::TResult::rrMessage) Handle(M);
  if (R == klv::preview::TPreviewReader::TResult::rrError) {
    g_printerr("kelvora-preview: %s\n", gReader->Error().c_str());
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// For the benchmark: the helper alone loads Url Count times in an off-screen view (each
// time as a new address, Url?n=I), after one load that warms it, and prints the median
// time from the load's start to its end, to set beside the same loads through the editor.
struct TLoadAlone {
  std::string Url;
  int Count = 0, Done = -1;
  gint64 Started = 0;
  std::vector<double> Ms;
  WebKitWebView* Web = nullptr;
  void Next() {
    Started = g_get_monotonic_time();
    webkit_web_view_load_uri(Web, (Url + "?n=" + std::to_string(Done + 1)).c_str());
  }
};

void OnAloneLoadChanged(WebKitWebView*, WebKitLoadEvent Event, gpointer Data) {
  auto* A = static_cast<TLoadAlone*>(Data);
  if (Event != WEBKIT_LOAD_FINISHED) return;
  if (A->Done >= 0) A->Ms.push_back((g_get_monotonic_time() - A->Started) / 1000.0);
  if (++A->Done >= A->Count) {
    gtk_main_quit();
    return;
  }
  A->Next();
}

int LoadAlone(const std::string& Url, int Count) {
  TLoadAlone A;
  A.Url = Url;
  A.Count = Count < 1 ? 1 : Count;
  GtkWidget* Top = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(Top), 800, 600);
  A.Web = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(SharedSettings()));
  gtk_container_add(GTK_CONTAINER(Top), GTK_WIDGET(A.Web));
  g_signal_connect(A.Web, "load-changed", G_CALLBACK(OnAloneLoadChanged), &A);
  gtk_widget_show_all(Top);
  A.Next();
  gtk_main();
  std::sort(A.Ms.begin(), A.Ms.end());
  std::printf("loads=%zu load_ms=%.2f\n", A.Ms.size(), A.Ms.empty() ? 0.0 : A.Ms[A.Ms.size() / 2]);
  gtk_widget_destroy(Top);
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  std::string Alone;
  int Count = 20;
  for (int I = 1; I < Argc; ++I) {
    if (std::strncmp(Argv[I], "--channel-fd=", 13) == 0) gFd = std::atoi(Argv[I] + 13);
    if (std::strncmp(Argv[I], "--load-alone=", 13) == 0) Alone = Argv[I] + 13;
    if (std::strncmp(Argv[I], "--count=", 8) == 0) Count = std::atoi(Argv[I] + 8);
  }
  if (gFd < 0 && Alone.empty()) {
    g_printerr("kelvora-preview: started by the editor only (--channel-fd=N missing)\n");
    return 2;
  }
  // The plugs are X windows (XEmbed): GTK must talk X even where Wayland is offered. A
  // virtual display has no GPU: WebKit draws without compositing or GPU buffers.
  g_setenv("GDK_BACKEND", "x11", TRUE);
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(&Argc, &Argv)) {
    g_printerr("kelvora-preview: cannot open the X display\n");
    return 3;
  }
  // The windows the views live in belong to the editor and may go at any moment (a
  // document window closed before its view): the X errors that follow are those of a
  // view that is gone, not a reason to end every other view with the helper. GTK ends the
  // program on an X error outside a trap, so one trap stays open for the whole run.
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  if (!Alone.empty()) return LoadAlone(Alone, Count);
  klv::preview::TPreviewReader Reader(klv::preview::TPreviewSide::psHelper);
  gReader = &Reader;
  g_unix_fd_add(gFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnChannel, nullptr);
  gtk_main();
  while (!gViews.empty()) DestroyView(gViews.begin()->second);
  return 0;
}
