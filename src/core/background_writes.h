#pragma once
// Work on another thread that writes a database file in the background (the
// analyses' index build after an import) installs a gate here. Every
// connection that opens a file for writing (db::Connection in any mode but
// ReadOnly) passes it first, and so does every copy of a file
// (SnapshotDatabase): the gate returns once no background work writes that
// file, so a change never fails on the work's lock and a copy never holds
// half of its pages. The work's own thread passes at once.
#include <filesystem>
#include <exception>
#include <functional>
#include <string>

#include "core/db.h"

namespace sorvex::db {

using BackgroundWriteGate = std::function<void(const std::filesystem::path& file)>;
void SetBackgroundWriteGate(BackgroundWriteGate gate);
void WaitForBackgroundWrites(const std::filesystem::path& file);

// The cause of a database failure in Dutch, for the user: what SQLite's
// code means ("de database is in gebruik..."), never its English text alone.
std::string UserCause(const Error& e);
// The same for a database failure; any other exception's own text.
std::string UserCause(const std::exception& e);

// True when the failure is another connection's lock (busy or locked).
bool IsBusy(const Error& e);

// How long the connection's statements wait for another connection's lock
// before they fail as busy (five seconds unless set).
void SetBusyTimeout(Connection& c, int milliseconds);

}  // namespace sorvex::db
