// TApplicationEvents: the application's events for any number of listeners.
//
// The application object has one handler per event. Each TApplicationEvents component
// (a form may drop one in) gets them all while it exists: the newest component first, each
// in turn until one calls CancelDispatch (for that one event) or, for OnMessage, sets
// Handled. A handler the application had before the first component came keeps running
// after the components'; it is put back when the last one goes. OnException goes to the
// newest component that has a handler; with none, to the earlier handler or the standard
// error box.
#pragma once

#include "classlib/Component.h"
#include "classlib/Forms.h"

class TApplicationEvents : public TComponent {
  KLV_CLASS(TApplicationEvents, TComponent)
 public:
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;

  // Stops the event being dispatched from reaching the components after this one (and the
  // application's earlier handler).
  void CancelDispatch();
  // Makes this component the first to get events.
  void Activate();

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TNotifyEvent OnHint;
};
