/*
 * Defines both categories at info level, which leaves debug messages disabled.
 */
#include "tracing.h"

Q_LOGGING_CATEGORY(lcEngineTrace, "corvanite.engine.trace", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEnginePlayers, "corvanite.engine.players", QtInfoMsg)
