#pragma once

#include "shell/classMemoLog.h"

#include <QString>

class TPayload;
class TIdiomaCaptions;

// The objects the main window owns and every window shares: the activity log, the payload
// builder and the caption translator. The main window registers them when it is built and
// withdraws them when it goes; windows reach them here, never through the main window. A
// window that runs on its own (as in tests) finds no log and a payload builder of its own.
namespace servicos {

void registrar(TMemoLog *log, TPayload *payload, TIdiomaCaptions *captions);
void retirar();

TMemoLog *gLog();
// Never null: the class holds no state, so a local instance answers the same.
TPayload &gPayLoad();
TIdiomaCaptions *gC();

// One time-stamped line in the activity log (registro::logAdd), shown when a log control
// subscribes.
void logAdd(TLogColor cor, const QString &texto);

} // namespace servicos
