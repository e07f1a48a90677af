// romweld: builds a flat 64 KiB ROM image from the raw binary files listed
// in "romweld.ini" in the current directory.
#pragma once

// How far a run got; the process exit status.
enum ExitStatus : int {
  kImageWritten = 0,       // the block pass ran; warnings may have been printed
  kUsageShown = 0,         // the usage text was asked for
  kNoOutputName = 1,       // "romweld.ini" unreadable, or no "OUTNAME:" entry
  kCannotCreateOutput = 2, // the output file could not be created
  kCannotReopenIni = 3,    // "romweld.ini" failed to open for the block pass
  kImageIncomplete = 4,    // the image is not what the configuration asks for
};

// One whole run: the passes over "romweld.ini" and the image. It resets
// all program state first, so it may be called many times in one process
// (tests, fuzzing); it never exits. Messages go to standard output.
ExitStatus RunRomweld();
