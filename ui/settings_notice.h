#pragma once

class QObject;

// Names the settings of settings.ini that were refused, once the event loop
// runs and while `context` lives.
void tell_refused_settings(QObject* context);
