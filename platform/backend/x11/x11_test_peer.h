// Another X program for the x11 tests: a clipboard owner on a connection of its own,
// honest or hostile, serving requests on its own thread.
#pragma once

#include <poll.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace klv::platform::xtest {

// Another program holding the CLIPBOARD on a connection of its own, answering requests
// for UTF8_STRING on its own thread as its kind says: at once with bytes (in one property,
// or in pieces of 64 KB), never, in pieces without end, in a few pieces and then no more,
// or late (each request is answered only when the next one comes, first with "stale").
class PeerOwner {
 public:
  enum Kind { kAtOnce, kInPieces, kNever, kEndless, kStops, kLate };
  PeerOwner(const std::string& display, Kind kind, std::string bytes = {}) : kind_(kind), bytes_(std::move(bytes)) {
    d_ = XOpenDisplay(display.c_str());
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False), w_, CurrentTime);
    XSync(d_, False);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PeerOwner() {
    stop_.store(true);
    thread_.join();
    XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }
  int Requests() const { return requests_.load(); }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  void Notify(const XSelectionRequestEvent& rq, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = rq.requestor;
    reply.xselection.selection = rq.selection;
    reply.xselection.target = rq.target;
    reply.xselection.time = rq.time;
    reply.xselection.property = property;
    XSendEvent(d_, rq.requestor, False, 0, &reply);
  }
  void Put(const XSelectionRequestEvent& rq, const std::string& data) {
    XChangeProperty(d_, rq.requestor, rq.property, XInternAtom(d_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  }
  void Serve() {
    const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False), incr = XInternAtom(d_, "INCR", False);
    std::vector<XSelectionRequestEvent> unanswered;
    Window pieceWin = 0;
    Atom pieceProp = 0;
    size_t sent = 0, piecesSent = 0;
    while (!stop_.load()) {
      if (!XPending(d_)) {
        pollfd fd{ConnectionNumber(d_), POLLIN, 0};
        poll(&fd, 1, 10);
        continue;
      }
      XEvent ev;
      XNextEvent(d_, &ev);
      if (ev.type == SelectionRequest) {
        const XSelectionRequestEvent rq = ev.xselectionrequest;
        ++requests_;
        if (rq.target != utf8) {
          Notify(rq, 0);
        } else if (kind_ == kAtOnce) {
          Put(rq, bytes_);
          Notify(rq, rq.property);
        } else if (kind_ == kLate) {
          for (const auto& old : unanswered) {
            Put(old, "stale");
            Notify(old, old.property);
          }
          unanswered.clear();
          if (requests_ > 1) {
            Put(rq, "fresh");
            Notify(rq, rq.property);
          } else {
            unanswered.push_back(rq);
          }
        } else if (kind_ != kNever) {
          XSelectInput(d_, rq.requestor, PropertyChangeMask);
          long size = kind_ == kInPieces ? long(bytes_.size()) : 0;
          XChangeProperty(d_, rq.requestor, rq.property, incr, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), 1);
          Notify(rq, rq.property);
          pieceWin = rq.requestor;
          pieceProp = rq.property;
        }
      } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete && ev.xproperty.window == pieceWin &&
                 ev.xproperty.atom == pieceProp) {
        if (kind_ == kStops && piecesSent == 3) continue;
        std::string piece = kind_ == kInPieces ? bytes_.substr(sent, kPiece) : std::string(kPiece, 'x');
        XChangeProperty(d_, pieceWin, pieceProp, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(piece.data()), int(piece.size()));
        sent += piece.size();
        ++piecesSent;
      }
      XFlush(d_);
    }
  }
  Kind kind_;
  std::string bytes_;
  Display* d_ = nullptr;
  Window w_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

}  // namespace klv::platform::xtest
