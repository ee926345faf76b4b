#pragma once
// A write past the file-size limit (ulimit -f) raises SIGXFSZ, which ends
// the process on the spot: no message, and a half temporary file left beside
// the target. Ignored, the write fails with EFBIG instead, and every writer
// reports that and removes its temporary file as for a full disk.
namespace sorvex {

// Called once at the start of each program, before anything is written.
void IgnoreFileSizeSignal();

}  // namespace sorvex
