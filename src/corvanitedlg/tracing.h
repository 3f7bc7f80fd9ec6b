// The debug trace of engine events: off by default; shown with
// QT_LOGGING_RULES="corvanite.engine.trace.debug=true".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngineTrace)

// The playback processes' lives: each start, each end with its exit status
// or signal, each kill for not answering. Off by default; shown with
// QT_LOGGING_RULES="corvanite.engine.players.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcEnginePlayers)
