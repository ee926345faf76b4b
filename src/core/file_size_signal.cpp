/*
 * Sets SIGXFSZ to ignored for the whole process, threads included.
 */
#include "core/file_size_signal.h"

#include <csignal>

namespace sorvex {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace sorvex
